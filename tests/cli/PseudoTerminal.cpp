/*
 * Gives tests a raw-mode pseudo-terminal that a child can write to and the test can read back. The
 * constructor opens both sides, and TakeUntil() polls the master side until the awaited text or
 * the deadline comes.
 */
#include "PseudoTerminal.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

PseudoTerminal::PseudoTerminal()
{
    // O_NOCTTY keeps the terminal from becoming the test's controlling terminal, and O_CLOEXEC
    // keeps this descriptor out of the child.
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0 || !ptsname(m_master))
        throw std::runtime_error("cannot open a pseudo-terminal");
    m_device = ptsname(m_master);
    m_terminal = open(m_device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios mode{};
    if (m_terminal < 0 || tcgetattr(m_terminal, &mode) != 0)
        throw std::runtime_error("cannot open " + m_device);
    cfmakeraw(&mode);
    tcsetattr(m_terminal, TCSANOW, &mode);
}

PseudoTerminal::~PseudoTerminal()
{
    close(m_terminal);
    close(m_master);
}

std::string PseudoTerminal::TakeUntil(const std::string &part)
{
    // The terminal hands written bytes on to its other side a moment later, not within the write.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::string text;
    while (text.find(part) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd ready{m_master, POLLIN, 0};
        // The 100 ms limit brings the loop back to its deadline check while the terminal is quiet;
        // reading without input would block past the deadline.
        if (poll(&ready, 1, 100) <= 0 || !(ready.revents & POLLIN))
            continue;
        char buffer[4096];
        const ssize_t got = read(m_master, buffer, sizeof buffer);
        if (got > 0)
            text.append(buffer, static_cast<size_t>(got));
    }
    return text;
}
