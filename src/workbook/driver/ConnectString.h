#pragma once

#include <initializer_list>
#include <map>
#include <string>

// The attributes of a connection string such as "DRIVER={...};DSN='''';DBQ=path".
// Keys are compared without regard to case. A value in braces, double or single quotes may hold ';'
// (a doubled closing character stands for itself); any other value runs to the next ';' or the
// end, blanks included.
struct ConnectionAttributes
{
    std::map<std::string, std::string> Values; // key in upper case -> value without its braces or quotes

    bool Has(const std::string &key) const;
    std::string Get(const std::string &key) const;
    // password= or PWD=.
    std::string Password() const;
};

ConnectionAttributes ParseConnectString(const std::string &text);

// Puts the arguments, in order, in place of the form's %s. An ordinary argument goes in as it is;
// in one holding a character that would end its field early (the closing brace or quote of its
// field) that character is doubled, and an unquoted field that holds ';' or begins with a brace or
// quote is put in braces. So no argument can add or change an attribute.
std::string FormatConnectString(const char *form, std::initializer_list<std::string> arguments);

// The connection forms: the driver name takes the first %s and the workbook's file name the second;
// the password, from the setting ConfigWorkbookPassword, the third.
inline constexpr const char *PasswordReadForm = "ODBC;DRIVER={%s};DSN='''';DBQ=%s;password='%s'";
inline constexpr const char *ReadForm = "ODBC;DRIVER={%s};DSN='''';DBQ=%s";
inline constexpr const char *CreateForm =
    "DRIVER={%s};DSN='''';FIRSTROWHASNAMES=1;READONLY=FALSE;CREATE_DB=\"%s\";DBQ=%s";
inline constexpr const char *CreateDriverName = "MICROSOFT EXCEL DRIVER (*.XLS)";
