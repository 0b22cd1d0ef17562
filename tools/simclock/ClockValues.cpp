#include "ClockValues.h"

#include <sstream>

bool ParseClockValues(const std::string &text, std::vector<ClockObject> &objects, std::string &error)
{
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        ClockObject object;
        std::string type, access;
        fields >> object.Oid >> type >> access;
        if (object.Oid.empty() || type.size() != 1 || (access != "rw" && access != "ro")
            || std::string("iasxcgto").find(type[0]) == std::string::npos) {
            error = "line " + std::to_string(number) + ": expected OID TYPE rw|ro VALUE";
            return false;
        }
        if (object.Oid[0] == '.')
            object.Oid.erase(0, 1);
        object.Type = type[0];
        object.Writable = access == "rw";
        std::getline(fields >> std::ws, object.Value);
        objects.push_back(object);
    }
    return true;
}
