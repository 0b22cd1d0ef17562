/*
 * Writes the services' lines through one helper that adds the time, escapes the text and flushes.
 */
#include "cli/ServiceOutput.h"

#include "cli/TerminalText.h"
#include "platform/Clock.h"
#include "platform/SiteLog.h"

#include <cstdio>

namespace {

void PrintTo(FILE *stream, const std::string &text)
{
    std::fprintf(stream, "%s %s\n", FormatLocalTime(Clock::Current().Now(), "%Y-%m-%d %H:%M:%S").c_str(),
                 TerminalText(text).c_str());
    // Standard output is block-buffered on a pipe, so an unflushed line could stay unseen for
    // hours.
    std::fflush(stream);
}

} // namespace

void ServiceOutput::Print(const std::string &text)
{
    PrintTo(stdout, text);
}

void ServiceOutput::Report(const std::string &text)
{
    // The log is given the text itself; only the stream's copy is escaped.
    SiteLog::Write(text);
    PrintTo(stdout, text);
}

void ServiceOutput::ReportProblem(const std::string &text)
{
    SiteLog::Write(text);
    PrintTo(stderr, text);
}
