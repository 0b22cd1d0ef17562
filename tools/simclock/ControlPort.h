#pragma once

#include <netinet/in.h>
#include <string>

// The UDP port on which a simulated clock takes changes while it runs: one change a datagram (see
// ClockChange), answered with "ok" or "error: " and the reason. It listens on the loopback range only,
// and drops a datagram that comes from anywhere else.
class ControlPort
{
public:
    ControlPort() = default;
    ~ControlPort();
    ControlPort(const ControlPort &) = delete;
    ControlPort &operator=(const ControlPort &) = delete;

    // Listens on "ADDRESS:PORT", ADDRESS an IPv4 address of 127.0.0.0/8 and PORT 0 for any free port.
    bool Open(const std::string &endpoint, std::string &error);
    // -1 while not open.
    int Descriptor() const { return m_socket; }
    // Where it listens, with the port it got: "127.0.0.1:40123".
    std::string Endpoint() const;

    // Takes the next datagram waiting, if any; one from outside the loopback range is dropped.
    bool Receive(std::string &text, sockaddr_in &sender);
    void Reply(const sockaddr_in &sender, const std::string &text);

private:
    int m_socket = -1;
    sockaddr_in m_address{};
};
