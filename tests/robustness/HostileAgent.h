#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// What the agent understood of one request datagram.
struct AgentRequest
{
    std::string Bytes;         // the datagram as it came
    bool Parsed = false;       // an SNMP message with a PDU whose request id could be found
    std::string Community;
    unsigned char PduTag = 0;
    std::string RequestId;     // the request id's content bytes, to be echoed exactly
    std::string ObjectIdTlv;   // the first binding's object identifier, tag and length included
};

// The datagrams to send back for one request, in order; none for silence. Only requests that parsed
// are handed to it; any other datagram goes unanswered.
using AgentAnswer = std::function<std::vector<std::string>(const AgentRequest &)>;

// A misbehaving SNMP agent: a UDP socket on 127.0.0.1 with a free port and a thread that answers
// each request as the answer function says, optionally only after a delay.
class HostileAgent
{
public:
    explicit HostileAgent(AgentAnswer answer, std::chrono::milliseconds delay = std::chrono::milliseconds(0));
    ~HostileAgent();
    HostileAgent(const HostileAgent &) = delete;
    HostileAgent &operator=(const HostileAgent &) = delete;

    // "127.0.0.1:PORT", as a session's peer name.
    std::string Peer() const;
    int RequestCount() const;
    // Waits until at least count requests have arrived; false when the deadline passed first.
    bool WaitForRequests(int count, std::chrono::milliseconds deadline) const;

private:
    struct PendingAnswer
    {
        std::chrono::steady_clock::time_point Due;
        std::string To; // the sender's address, as bytes of a sockaddr_in
        std::string Bytes;
    };
    void Run();
    void Receive();
    void SendDue();

    AgentAnswer m_answer;
    std::chrono::milliseconds m_delay;
    int m_socket = -1;
    int m_wake = -1;
    int m_port = 0;
    std::vector<PendingAnswer> m_pending;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_arrived;
    int m_requests = 0;
    std::thread m_thread;
};
