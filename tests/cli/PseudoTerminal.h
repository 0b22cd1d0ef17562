#pragma once

#include <string>

// A terminal for a child's output: a pseudo-terminal in raw mode (line feeds stay line feeds), whose
// device the child opens by Device(); TakeUntil() gives what reached the terminal.
class PseudoTerminal
{
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    const std::string &Device() const { return m_device; }
    // What reached the terminal, up to and with the first text that holds part (or all that came within
    // a generous deadline, when part never comes).
    std::string TakeUntil(const std::string &part);

private:
    int m_master = -1;
    // Held open, so that what was written stays readable after the child has gone.
    int m_terminal = -1;
    std::string m_device;
};
