/*
 * Runs a loopback UDP agent on a thread of its own, which answers each parsed request with
 * whatever datagrams the answer function returns. Run polls the socket together with an eventfd;
 * Receive parses a datagram and queues its answers with a due time, and SendDue sends those whose
 * time has come. The queue belongs to that thread alone and needs no lock, while the request count
 * is shared with callers under m_mutex. The destructor wakes the thread through the eventfd and
 * joins it before closing either descriptor.
 */
#include "HostileAgent.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Reads one TLV at pos; the whole TLV (tag and length included) and its content come back.
bool ReadTlv(const std::string &data, size_t &pos, unsigned char &tag, std::string &content, std::string *whole = nullptr)
{
    const size_t start = pos;
    if (pos + 2 > data.size())
        return false;
    tag = static_cast<unsigned char>(data[pos++]);
    size_t length = static_cast<unsigned char>(data[pos++]);
    // In the long form the low seven bits count the length bytes that follow, so 82 01 00 means
    // 256. The indefinite form (80) and more than four length bytes are refused.
    if (length & 0x80) {
        const size_t bytes = length & 0x7F;
        if (bytes == 0 || bytes > 4 || pos + bytes > data.size())
            return false;
        length = 0;
        for (size_t i = 0; i < bytes; ++i)
            length = length << 8 | static_cast<unsigned char>(data[pos++]);
    }
    // pos is at most data.size() here, so the subtraction cannot wrap, however large the claimed
    // length is.
    if (length > data.size() - pos)
        return false;
    content = data.substr(pos, length);
    pos += length;
    if (whole)
        *whole = data.substr(start, pos - start);
    return true;
}

// Unwraps the message layer by layer and stops at the first field that does not fit, returning
// what was filled in so far with Parsed still false.
AgentRequest ParseRequest(const std::string &datagram)
{
    AgentRequest request;
    request.Bytes = datagram;
    unsigned char tag = 0;
    std::string message, field, pdu;
    size_t pos = 0;
    if (!ReadTlv(datagram, pos, tag, message) || tag != 0x30)
        return request;
    // The position starts over because the next reads index the extracted content, not the
    // datagram.
    pos = 0;
    if (!ReadTlv(message, pos, tag, field) || tag != 0x02)   // version
        return request;
    if (!ReadTlv(message, pos, tag, request.Community) || tag != 0x04)
        return request;
    if (!ReadTlv(message, pos, request.PduTag, pdu))
        return request;
    pos = 0;
    if (!ReadTlv(pdu, pos, tag, request.RequestId) || tag != 0x02)
        return request;
    // Set before the bindings are tried, so a request without a readable binding is still
    // answered, with ObjectIdTlv left empty.
    request.Parsed = true;
    std::string bindings, binding;
    if (ReadTlv(pdu, pos, tag, field) && ReadTlv(pdu, pos, tag, field) && ReadTlv(pdu, pos, tag, bindings)) {
        size_t at = 0;
        if (ReadTlv(bindings, at, tag, binding)) {
            at = 0;
            ReadTlv(binding, at, tag, field, &request.ObjectIdTlv);
        }
    }
    return request;
}

} // namespace

HostileAgent::HostileAgent(AgentAnswer answer, std::chrono::milliseconds delay)
    : m_answer(std::move(answer))
    , m_delay(delay)
{
    m_socket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    m_wake = eventfd(0, EFD_CLOEXEC);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t size = sizeof address;
    if (m_socket < 0 || m_wake < 0 || bind(m_socket, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || getsockname(m_socket, reinterpret_cast<sockaddr *>(&address), &size) != 0) {
        // The destructor does not run when the constructor throws, so whatever was opened is
        // closed here.
        if (m_socket >= 0)
            close(m_socket);
        if (m_wake >= 0)
            close(m_wake);
        throw std::runtime_error("cannot open the hostile agent's socket");
    }
    m_port = ntohs(address.sin_port);
    // Started last, because Run uses the descriptors and the answer function at once.
    m_thread = std::thread([this] { Run(); });
}

HostileAgent::~HostileAgent()
{
    const uint64_t one = 1;
    // The eventfd stays readable once written, so the wake-up is not lost if the thread is outside
    // poll at this moment.
    [[maybe_unused]] const ssize_t written = write(m_wake, &one, sizeof one);
    m_thread.join();
    close(m_socket);
    close(m_wake);
}

std::string HostileAgent::Peer() const
{
    return "127.0.0.1:" + std::to_string(m_port);
}

int HostileAgent::RequestCount() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

// The count includes datagrams that did not parse. If enough have already arrived, this returns at
// once.
bool HostileAgent::WaitForRequests(int count, std::chrono::milliseconds deadline) const
{
    std::unique_lock lock(m_mutex);
    return m_arrived.wait_for(lock, deadline, [&] { return m_requests >= count; });
}

void HostileAgent::Run()
{
    for (;;) {
        int timeout = -1;
        if (!m_pending.empty()) {
            auto first = m_pending.front().Due;
            for (const PendingAnswer &answer : m_pending)
                first = std::min(first, answer.Due);
            // Rounded up, because 0.4 ms cut down to 0 would make the loop spin until the answer
            // is due. An overdue answer gives 0, since poll takes a negative timeout as no limit.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(first - std::chrono::steady_clock::now());
            timeout = static_cast<int>(std::max<int64_t>(0, left.count()));
        }
        pollfd fds[2] = {{m_socket, POLLIN, 0}, {m_wake, POLLIN, 0}};
        const int ready = poll(fds, 2, timeout);
        if (ready < 0 && errno != EINTR)
            return;
        if (fds[1].revents) {
            // Answers still pending are dropped: their sessions are long gone. They are freed here,
            // on the thread that made them, so that no freed block lingers in another thread's cache
            // and looks like memory in use to a test that measures the heap.
            std::vector<PendingAnswer>().swap(m_pending);
            return;
        }
        if (fds[0].revents & POLLIN)
            Receive();
        SendDue();
    }
}

void HostileAgent::Receive()
{
    // Larger than any UDP payload over IPv4, so no datagram is cut short.
    char buffer[65536];
    sockaddr_in from{};
    socklen_t size = sizeof from;
    const ssize_t n = recvfrom(m_socket, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr *>(&from), &size);
    if (n < 0)
        return;
    const AgentRequest request = ParseRequest(std::string(buffer, static_cast<size_t>(n)));
    const auto due = std::chrono::steady_clock::now() + m_delay;
    if (request.Parsed) {
        for (std::string &bytes : m_answer(request))
            m_pending.push_back({due, std::string(reinterpret_cast<const char *>(&from), size), std::move(bytes)});
    }
    {
        // Counted only after the answers are queued, and outside the Parsed check. The answer
        // function has already run by now, without the lock.
        std::lock_guard lock(m_mutex);
        ++m_requests;
    }
    m_arrived.notify_all();
}

void HostileAgent::SendDue()
{
    const auto now = std::chrono::steady_clock::now();
    // Sent in the order they were queued, so that a sequence of answers arrives as written.
    std::vector<PendingAnswer> later;
    for (PendingAnswer &answer : m_pending) {
        if (answer.Due > now) {
            later.push_back(std::move(answer));
            continue;
        }
        sendto(m_socket, answer.Bytes.data(), answer.Bytes.size(), 0, reinterpret_cast<const sockaddr *>(answer.To.data()),
               static_cast<socklen_t>(answer.To.size()));
    }
    m_pending = std::move(later);
}
