/*
 * Splits a connection string into attributes and builds one from a form with %s places. Both
 * directions share one quoting rule, in which a closing character inside an enclosed value is
 * written twice, so what FormatConnectString doubles ReadEnclosed turns back. Keys are put in
 * upper case both when stored and when looked up, which is what makes the lookup ignore case.
 */
#include "workbook/driver/ConnectString.h"

#include <cctype>

namespace {

std::string Upper(std::string text)
{
    for (char &c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string Trimmed(const std::string &text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

bool IsOpening(char c)
{
    return c == '{' || c == '"' || c == '\'';
}

char Closing(char opening)
{
    return opening == '{' ? '}' : opening;
}

// Reads a value that starts with an opening brace or quote at pos; a doubled closing character
// stands for itself. Returns the position after the closing character (or the end).
size_t ReadEnclosed(const std::string &text, size_t pos, std::string &value)
{
    const char close = Closing(text[pos]);
    ++pos;
    while (pos < text.size()) {
        if (text[pos] == close) {
            // The doubled character must be tested before the close. In '''' the first quote
            // opens, the next two give one apostrophe and the fourth closes, so the value is a
            // single apostrophe.
            if (pos + 1 < text.size() && text[pos + 1] == close) {
                value += close;
                pos += 2;
                continue;
            }
            return pos + 1;
        }
        value += text[pos++];
    }
    return pos;
}

std::string Doubled(const std::string &value, char special)
{
    std::string text;
    for (char c : value) {
        text += c;
        if (c == special)
            text += c;
    }
    return text;
}

} // namespace

bool ConnectionAttributes::Has(const std::string &key) const
{
    return Values.count(Upper(key)) != 0;
}

std::string ConnectionAttributes::Get(const std::string &key) const
{
    // A missing key and an empty value both give an empty string; Has tells them apart.
    const auto it = Values.find(Upper(key));
    return it == Values.end() ? std::string() : it->second;
}

std::string ConnectionAttributes::Password() const
{
    // PASSWORD wins over PWD whenever it is present, even with an empty value.
    return Has("PASSWORD") ? Get("PASSWORD") : Get("PWD");
}

ConnectionAttributes ParseConnectString(const std::string &text)
{
    ConnectionAttributes attributes;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t keyEnd = text.find_first_of("=;", pos);
        if (keyEnd == std::string::npos || text[keyEnd] == ';') {
            // An attribute without a value, such as the leading "ODBC": nothing to keep.
            pos = keyEnd == std::string::npos ? text.size() : keyEnd + 1;
            continue;
        }
        const std::string key = Upper(Trimmed(text.substr(pos, keyEnd - pos)));
        pos = keyEnd + 1;
        std::string value;
        // Only a brace or quote directly after '=' encloses; after a blank it is an ordinary
        // character of the value.
        const bool enclosed = pos < text.size() && IsOpening(text[pos]);
        if (enclosed)
            pos = ReadEnclosed(text, pos, value);
        // Whatever follows a closing brace or quote up to the next ';' is dropped.
        const size_t next = text.find(';', pos);
        if (!enclosed)
            value = text.substr(pos, next == std::string::npos ? std::string::npos : next - pos);
        pos = next == std::string::npos ? text.size() : next + 1;
        // When a key is repeated, the last value stays.
        if (!key.empty())
            attributes.Values[key] = value;
    }
    return attributes;
}

std::string FormatConnectString(const char *form, std::initializer_list<std::string> arguments)
{
    std::string text;
    auto argument = arguments.begin();
    for (const char *p = form; *p; ++p) {
        if (p[0] != '%' || p[1] != 's') {
            text += *p;
            continue;
        }
        ++p;
        // With too few arguments the remaining %s places become empty.
        if (argument == arguments.end())
            continue;
        const std::string &value = *argument++;
        // The form's character just before %s tells whether the field is enclosed: a'b in
        // password='%s' becomes password='a''b'. In a plain field a;b} becomes {a;b}}}.
        if (!text.empty() && IsOpening(text.back()))
            text += Doubled(value, Closing(text.back()));
        else if (value.find(';') != std::string::npos || (!value.empty() && IsOpening(value.front())))
            text += '{' + Doubled(value, '}') + '}';
        else
            text += value;
    }
    return text;
}
