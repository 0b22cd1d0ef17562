#include "platform/Settings.h"

#include "platform/SiteLog.h"
#include "platform/TextCodec.h"

#include <charconv>
#include <fstream>

namespace {

std::string Trimmed(const std::string &text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// The value must be a number from its first character to its last: from_chars takes no leading
// blank or '+', and the comparison with the end refuses "64x". A number too large for int comes
// back as an error, so it is refused as well. With ReadRetries=11 and a maximum of 10, target
// stays 5 and the problem names 0 to 10 and that 5.
void ReadWholeNumber(const std::string &key, const std::string &value, int minimum, int maximum, int &target,
                     std::vector<std::string> &problems)
{
    int number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (error == std::errc() && end == value.data() + value.size() && number >= minimum && number <= maximum) {
        target = number;
        return;
    }
    problems.push_back(std::string(SettingsFileName) + ": " + key + "=" + value + " 不可用（应为 " + std::to_string(minimum)
                       + " 到 " + std::to_string(maximum) + " 的整数），取默认值 " + std::to_string(target));
}

// Taken as written, quotes, '#' and ';' included; an empty one stays empty, so that writes are refused
// rather than sent with a community the operator took out.
void ReadWriteCommunity(const std::string &value, ClockAdminSettings &settings)
{
    settings.WriteCommunity = value;
    if (value.empty())
        settings.Problems.push_back(std::string(SettingsFileName) + ": WriteCommunity 为空，不能向时钟写入");
}

// An encoding that iconv does not know would send the texts unconverted.
void ReadClockEncoding(const std::string &value, ClockAdminSettings &settings)
{
    if (IsUsableEncoding(value)) {
        settings.ClockEncoding = value;
        return;
    }
    settings.Problems.push_back(std::string(SettingsFileName) + ": ClockEncoding=" + value
                                + " 不可用（不认识的编码），取默认值 " + settings.ClockEncoding);
}

void ReadRecordFormat(const std::string &value, ClockAdminSettings &settings)
{
    if (value == "xls" || value == "xlsx") {
        settings.RecordFormat = value == "xls" ? RecordFileFormat::Xls : RecordFileFormat::Xlsx;
        return;
    }
    settings.Problems.push_back(std::string(SettingsFileName) + ": RecordFormat=" + value
                                + " 不可用（应为 xls 或 xlsx），取默认值 "
                                + (settings.RecordFormat == RecordFileFormat::Xls ? "xls" : "xlsx"));
}

} // namespace

ClockAdminSettings LoadSettings(const std::string &path)
{
    ClockAdminSettings settings;
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        line = Trimmed(line);
        if (line.empty() || line[0] == ';' || line[0] == '#' || line[0] == '[')
            continue;
        const auto equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = Trimmed(line.substr(0, equals));
        const std::string value = Trimmed(line.substr(equals + 1));
        if (key == "ReadCommunity")
            settings.ReadCommunity = value;
        else if (key == "WriteCommunity")
            ReadWriteCommunity(value, settings);
        else if (key == "ConfigWorkbookPassword")
            settings.ConfigWorkbookPassword = value;
        else if (key == "ClockEncoding")
            ReadClockEncoding(value, settings);
        else if (key == "ReadingConcurrency")
            ReadWholeNumber(key, value, 1, MaxReadingConcurrency, settings.ReadingConcurrency, settings.Problems);
        else if (key == "ReadTimeoutMs")
            ReadWholeNumber(key, value, 1, MaxReadTimeoutMs, settings.ReadTimeoutMs, settings.Problems);
        else if (key == "ReadRetries")
            ReadWholeNumber(key, value, 0, MaxReadRetries, settings.ReadRetries, settings.Problems);
        else if (key == "LostAfterReadings")
            ReadWholeNumber(key, value, 1, MaxLostAfterReadings, settings.LostAfterReadings, settings.Problems);
        else if (key == "WatchIntervalSeconds")
            ReadWholeNumber(key, value, MinWatchIntervalSeconds, MaxWatchIntervalSeconds, settings.WatchIntervalSeconds,
                            settings.Problems);
        else if (key == "HistoryDays")
            ReadWholeNumber(key, value, 1, MaxHistoryDays, settings.HistoryDays, settings.Problems);
        else if (key == "RecordFormat")
            ReadRecordFormat(value, settings);
        else if (key == "SiteName")
            settings.SiteName = value;
    }
    for (const std::string &problem : settings.Problems)
        SiteLog::Write(problem);
    return settings;
}
