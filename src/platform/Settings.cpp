#include "platform/Settings.h"

#include <fstream>

ClockAdminSettings Settings;

namespace {

std::string Trimmed(const std::string &text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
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
            settings.WriteCommunity = value;
        else if (key == "ConfigWorkbookPassword")
            settings.ConfigWorkbookPassword = value;
        else if (key == "ClockEncoding")
            settings.ClockEncoding = value;
    }
    return settings;
}
