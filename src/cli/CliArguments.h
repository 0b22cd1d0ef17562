#pragma once

#include <stdexcept>
#include <string>
#include <vector>

// A command line that cannot be used: unknown command or option, a missing or bad value.
class CUsageError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Takes the option name at arguments[i] with its value, written "--name VALUE" or "--name=VALUE", and
// moves i past it. False when arguments[i] is not that option; throws CUsageError when the value is
// missing.
bool TakeOption(const std::vector<std::string> &arguments, size_t &i, const std::string &name, std::string &value);

// Throws CUsageError for any argument: for commands that take none.
void ExpectNoArguments(const std::vector<std::string> &arguments);

// True for "--help" and "-h".
bool IsHelpOption(const std::string &argument);

// A whole number from minimum to maximum, or CUsageError naming the option.
int WholeNumberOption(const std::string &name, const std::string &value, int minimum, int maximum);

// A file name given on the command line, made absolute against the folder the program was started in,
// so that it still names the same file once the program works in the site folder. "-" stays "-".
std::string CallerPath(const std::string &path);
