/*
 * Takes text datagrams from this computer and sends answers back to whoever sent them. Open turns
 * "ADDRESS:PORT" into a bound, non-blocking UDP socket; Receive then hands out one datagram at a
 * time with its sender, and Reply needs that sender to address the answer. The object owns the
 * socket until it is destroyed.
 */
#include "ControlPort.h"

#include <arpa/inet.h>
#include <charconv>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool IsLoopback(const in_addr &address)
{
    return (ntohl(address.s_addr) >> 24) == 127;
}

} // namespace

ControlPort::~ControlPort()
{
    if (m_socket >= 0)
        close(m_socket);
}

bool ControlPort::Open(const std::string &endpoint, std::string &error)
{
    const size_t colon = endpoint.rfind(':');
    const std::string host = endpoint.substr(0, colon == std::string::npos ? 0 : colon);
    const std::string portText = colon == std::string::npos ? "" : endpoint.substr(colon + 1);
    int port = -1;
    const char *end = portText.data() + portText.size();
    const auto [stop, failure] = std::from_chars(portText.data(), end, port);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Comparing stop with end refuses trailing text such as "80x", and the range check makes the
    // later cast to 16 bits lossless.
    if (portText.empty() || failure != std::errc() || stop != end || port < 0 || port > 65535
        || inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) {
        error = "the control port is ADDRESS:PORT with an IPv4 address: " + endpoint;
        return false;
    }
    if (!IsLoopback(address.sin_addr)) {
        error = "the control port listens on the loopback range 127.0.0.0/8 only: " + endpoint;
        return false;
    }
    address.sin_port = htons(static_cast<uint16_t>(port));
    m_socket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    socklen_t length = sizeof m_address;
    // With port 0 the system chooses one in bind, so getsockname must follow it for Endpoint to
    // report the real port.
    if (m_socket < 0 || bind(m_socket, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
        || getsockname(m_socket, reinterpret_cast<sockaddr *>(&m_address), &length) != 0) {
        error = "cannot listen for control on " + endpoint;
        return false;
    }
    return true;
}

std::string ControlPort::Endpoint() const
{
    char host[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &m_address.sin_addr, host, sizeof host);
    return std::string(host) + ":" + std::to_string(ntohs(m_address.sin_port));
}

bool ControlPort::Receive(std::string &text, sockaddr_in &sender)
{
    char buffer[65536]; // the largest UDP datagram, so that none is cut short
    // A dropped datagram must not hide one queued behind it, so the loop goes on until one passes
    // or the non-blocking socket has none left. An empty datagram counts as received, with empty
    // text.
    for (;;) {
        socklen_t length = sizeof sender;
        const ssize_t size = recvfrom(m_socket, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr *>(&sender),
                                      &length);
        if (size < 0)
            return false;
        if (sender.sin_family == AF_INET && IsLoopback(sender.sin_addr)) {
            text.assign(buffer, static_cast<size_t>(size));
            return true;
        }
    }
}

void ControlPort::Reply(const sockaddr_in &sender, const std::string &text)
{
    sendto(m_socket, text.data(), text.size(), 0, reinterpret_cast<const sockaddr *>(&sender), sizeof sender);
}
