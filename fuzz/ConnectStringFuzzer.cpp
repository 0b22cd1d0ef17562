// Connection strings: parsing any text, and the forms filled with any arguments.
// Input: the whole input is parsed as a connection string; its first three lines (separated by '\n')
// are the arguments put into the forms.

#include "workbook/driver/ConnectString.h"
#include "site/ReadWorkbookSheet.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

void Check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

// The cast matters: std::tolower is undefined for a negative char, and bytes above 0x7F can occur
// in a key.
std::string Lower(std::string text)
{
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

void CheckParsed(const std::string &text)
{
    const ConnectionAttributes attributes = ParseConnectString(text);
    for (const auto &[key, value] : attributes.Values) {
        // Comes first because front() and back() on an empty key would be undefined.
        Check(!key.empty(), "no empty key");
        Check(key.front() != ' ' && key.front() != '\t' && key.back() != ' ' && key.back() != '\t', "keys are trimmed");
        // Only ASCII letters are tested, so other bytes in a key may stay as they are.
        for (const char c : key)
            Check(!(c >= 'a' && c <= 'z'), "keys are kept in upper case");
        Check(key.find_first_of("=;") == std::string::npos, "a key holds no '=' or ';'");
        // Keys are stored in upper case, so asking in lower case proves that the lookup folds its
        // argument.
        Check(attributes.Has(Lower(key)) && attributes.Get(Lower(key)) == value, "keys are found in any letter case");
    }
    // Presence decides, not content: a PASSWORD attribute with an empty value still wins over PWD.
    Check(attributes.Password() == (attributes.Has("PASSWORD") ? attributes.Get("PASSWORD") : attributes.Get("PWD")),
          "the password is password=, else PWD=");
}

// Comparing whole key sets shows a missing attribute as well as one added by an argument.
std::set<std::string> Keys(const ConnectionAttributes &attributes)
{
    std::set<std::string> keys;
    for (const auto &entry : attributes.Values)
        keys.insert(entry.first);
    return keys;
}

// No argument can add, drop or change an attribute of a form.
void CheckForms(const std::string &first, const std::string &second, const std::string &third)
{
    {
        // An argument such as x;DBQ=y must come back whole as DRIVER and leave DBQ alone. The
        // third argument is passed but not compared here.
        const ConnectionAttributes read = ParseConnectString(FormatConnectString(ReadForm, {first, second, third}));
        Check(Keys(read) == std::set<std::string>{"DRIVER", "DSN", "DBQ"}, "the read form has its three attributes");
        Check(read.Get("DRIVER") == first && read.Get("DBQ") == second, "driver and workbook come back whole");
    }
    {
        const ConnectionAttributes read = ParseConnectString(FormatConnectString(PasswordReadForm, {first, second, third}));
        Check(Keys(read) == std::set<std::string>{"DRIVER", "DSN", "DBQ", "PASSWORD"}, "the password form has its four attributes");
        Check(read.Get("DRIVER") == first && read.Get("DBQ") == second && read.Password() == third,
              "driver, workbook and password come back whole");
    }
    {
        // The order differs from the read forms: here the second argument is the CREATE_DB path
        // and the third is DBQ.
        const ConnectionAttributes create = ParseConnectString(FormatConnectString(CreateForm, {first, second, third}));
        Check(Keys(create) == std::set<std::string>{"DRIVER", "DSN", "FIRSTROWHASNAMES", "READONLY", "CREATE_DB", "DBQ"},
              "the creation form has its six attributes");
        Check(create.Get("DRIVER") == first && create.Get("CREATE_DB") == second && create.Get("DBQ") == third,
              "driver and both paths come back whole");
        Check(create.Get("FIRSTROWHASNAMES") == "1" && create.Get("READONLY") == "FALSE", "the fixed attributes stay");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string input(reinterpret_cast<const char *>(data), size);
    CheckParsed(input);
    std::vector<std::string> arguments;
    size_t start = 0;
    // Fills exactly three arguments, padding with empty ones. Once no '\n' is left, start goes to
    // size + 1, which substr would reject by throwing, hence the test. For "a\nb", size 3, start
    // goes 0, 2, 4 and the third argument is empty.
    while (arguments.size() < 3) {
        const size_t end = input.find('\n', start);
        arguments.push_back(start <= input.size() ? input.substr(start, end == std::string::npos ? std::string::npos : end - start) : std::string());
        start = end == std::string::npos ? input.size() + 1 : end + 1;
    }
    CheckForms(arguments[0], arguments[1], arguments[2]);
    return 0;
}
