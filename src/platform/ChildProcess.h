#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// Where a child's standard output or standard error goes, when not to a descriptor of this process.
inline constexpr int DiscardStream = -1; // /dev/null
inline constexpr int InheritStream = -2; // this process's own

struct ChildStart
{
    std::string Program;                                 // a path, or a name looked up in PATH
    std::vector<std::string> Arguments;                  // after the program's name
    std::optional<std::vector<std::string>> Environment; // "NAME=value" each; unset: this process's own
    int Output = DiscardStream;                          // or a descriptor, such as a pipe's write end
    int Errors = InheritStream;
    bool OwnProcessGroup = false; // a Ctrl-C for this process does not reach it; its group can be ended whole
};

// Starts a program with its standard input from /dev/null. The program is started afresh, never forked
// off this process, so that no lock another thread holds here can reach it. Returns its process id, or -1
// with error set to the system's error number.
pid_t StartChild(const ChildStart &start, int &error);
