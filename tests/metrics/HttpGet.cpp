/*
 * Makes one blocking HTTP request to a server on this computer, reads until the connection closes,
 * and splits the answer into status, headers and body; a second helper escapes text for a query.
 */
#include "HttpGet.h"

#include <arpa/inet.h>
#include <cctype>
#include <cstdio>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// A failure to connect, send or parse yields a reply with status 0, and the socket is closed on
// every path that opened it.
HttpReply HttpGet(int port, const std::string &target, const std::string &headers)
{
    HttpReply reply;
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        if (fd >= 0)
            close(fd);
        return reply;
    }
    const std::string request = "GET " + target + " HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n"
        + headers + "\r\n";
    // send may take only part of the request, so the loop goes on from what was sent.
    for (size_t sent = 0; sent < request.size();) {
        // Without MSG_NOSIGNAL, a server that has closed the connection would end the program with
        // SIGPIPE instead of an error here.
        const ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            close(fd);
            return reply;
        }
        sent += static_cast<size_t>(n);
    }
    // HTTP/1.0: the server closes the connection after the answer.
    std::string answer;
    char buffer[65536];
    for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;)
        answer.append(buffer, static_cast<size_t>(n));
    close(fd);

    const size_t end = answer.find("\r\n\r\n");
    // The version numbers are read but not stored, so a match counts as 1: the status alone.
    if (end == std::string::npos || std::sscanf(answer.c_str(), "HTTP/%*d.%*d %d", &reply.Status) != 1)
        return {};
    // Starts behind the status line. The last header's line break is where the blank line was
    // found, so the next start is end + 2 and the loop stops.
    for (size_t line = answer.find("\r\n") + 2; line < end;) {
        const size_t next = answer.find("\r\n", line);
        const std::string header = answer.substr(line, next - line);
        const size_t colon = header.find(':');
        if (colon != std::string::npos) {
            std::string name = header.substr(0, colon);
            for (char &c : name)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            const size_t value = header.find_first_not_of(' ', colon + 1);
            // A header that is sent twice keeps its last value.
            reply.Headers[name] = value == std::string::npos ? std::string() : header.substr(value);
        }
        line = next + 2;
    }
    reply.Body = answer.substr(end + 4);
    return reply;
}

std::string UrlEncoded(const std::string &text)
{
    std::string encoded;
    for (const char c : text) {
        // isalnum needs a value in the range of unsigned char; bytes of UTF-8 text can be negative
        // as char.
        const unsigned char byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '-' || c == '_' || c == '.' || c == '~') {
            encoded += c;
        } else {
            // Room for the percent sign, two hex digits and the closing zero: a blank becomes %20.
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
            encoded += escaped;
        }
    }
    return encoded;
}
