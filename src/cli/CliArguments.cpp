/*
 * Helpers with which the commands read their arguments. Each returns a usable value or throws
 * CUsageError, which RunClockAdminCli turns into a message and the usage status.
 */
#include "cli/CliArguments.h"

#include <charconv>
#include <filesystem>

bool TakeOption(const std::vector<std::string> &arguments, size_t &i, const std::string &name, std::string &value)
{
    const std::string &argument = arguments[i];
    // Matching the name with its "=" keeps a longer option with the same beginning apart. Only the
    // first "=" divides: "--csv=a=b" gives "a=b", and "--csv=" gives an empty value.
    if (argument.starts_with(name + "=")) {
        value = argument.substr(name.size() + 1);
        ++i;
        return true;
    }
    if (argument != name)
        return false;
    if (i + 1 >= arguments.size())
        throw CUsageError(name + " 缺少值");
    // The next argument is the value whatever it looks like, even with a leading dash.
    value = arguments[i + 1];
    i += 2;
    return true;
}

void ExpectNoArguments(const std::vector<std::string> &arguments)
{
    if (!arguments.empty())
        throw CUsageError("不认识的参数: " + arguments.front());
}

bool IsHelpOption(const std::string &argument)
{
    return argument == "--help" || argument == "-h";
}

int WholeNumberOption(const std::string &name, const std::string &value, int minimum, int maximum)
{
    int number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    // The end check refuses trailing text: "12x" parses as 12 but stops before the x. A number too
    // large for int comes back as an error.
    if (error != std::errc() || end != value.data() + value.size() || number < minimum || number > maximum)
        throw CUsageError(name + " 应为 " + std::to_string(minimum) + " 到 " + std::to_string(maximum)
                          + " 的整数: " + value);
    return number;
}

std::string CallerPath(const std::string &path)
{
    if (path == "-")
        return path;
    if (path.empty())
        throw CUsageError("文件名为空");
    return std::filesystem::absolute(path).string();
}
