#pragma once

#include <string>
#include <vector>

// What one run of a program gave.
struct ToolRun
{
    int Status = -1;    // the exit status; -1 when it could not start or did not end normally
    std::string Output; // standard output and standard error together
};

// Runs program (a path, or a name looked up in PATH) with the arguments and input on its standard input,
// to its end.
ToolRun RunTool(const std::string &program, const std::vector<std::string> &arguments, const std::string &input = {});

// Prometheus's own checks: promtool check metrics on a scrape's text (its parser and its linter).
ToolRun CheckMetrics(const std::string &scrape);
