#pragma once

#include <string>

// What the long-running commands (schedule, watch) say. Their standard output and error go to the
// service's journal: every line carries the time, as the site log's lines do, and is flushed at once.
// Every text is shown as TerminalText gives it, since a clock's values are among them.
namespace ServiceOutput {

// A line on standard output.
void Print(const std::string &text);
// A line in the site log and on standard output.
void Report(const std::string &text);
// A failure: a line in the site log and on standard error.
void ReportProblem(const std::string &text);

} // namespace ServiceOutput
