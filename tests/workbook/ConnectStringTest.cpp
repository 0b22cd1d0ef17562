/*
 * Checks both directions of the driver's connect strings: ParseConnectString splits one into
 * attributes, and FormatConnectString fills one of three forms with arguments. A table of cases
 * fixes the quoting rules of the parser, and separate tests cover passwords and parts that are no
 * attributes. The round trip then joins the two: an argument put into a form must come back
 * unchanged from the parser, even if it holds separators or quotes.
 */
#include "workbook/driver/ConnectString.h"

#include <gtest/gtest.h>

namespace {

// Expected may leave attributes out, and those are not checked: the case "read form" says nothing
// of DSN, for example.
struct ParseCase
{
    const char *Name;
    std::string Text;
    std::vector<std::pair<std::string, std::string>> Expected; // key, value
};

// Test names and failure reports show the case's name rather than its bytes.
void PrintTo(const ParseCase &c, std::ostream *out)
{
    *out << c.Name;
}

// A value in braces, single or double quotes runs to its closing mark, and that mark doubled
// stands for itself: '''' is one quote and {a}}b} is a}b. An unquoted value runs to the next
// semicolon or the end, so blanks and a quote in the middle of a path belong to it.
const ParseCase ParseCases[] = {
    {"read form with password", "ODBC;DRIVER={Microsoft Excel Driver (*.xls)};DSN='''';DBQ=ZZ.dat;password='tusk'",
     {{"DRIVER", "Microsoft Excel Driver (*.xls)"}, {"DSN", "'"}, {"DBQ", "ZZ.dat"}, {"PASSWORD", "tusk"}}},
    {"read form", "ODBC;DRIVER={Microsoft Excel Driver (*.xls)};DSN='''';DBQ=基表.xls",
     {{"DRIVER", "Microsoft Excel Driver (*.xls)"}, {"DBQ", "基表.xls"}}},
    {"creation form",
     "DRIVER={MICROSOFT EXCEL DRIVER (*.XLS)};DSN='''';FIRSTROWHASNAMES=1;READONLY=FALSE;CREATE_DB=\"/srv/记录 1/a.xls\";DBQ=/srv/记录 1/a.xls",
     {{"DRIVER", "MICROSOFT EXCEL DRIVER (*.XLS)"}, {"FIRSTROWHASNAMES", "1"}, {"READONLY", "FALSE"},
      {"CREATE_DB", "/srv/记录 1/a.xls"}, {"DBQ", "/srv/记录 1/a.xls"}}},
    {"blanks in an unquoted path", "DRIVER={x};DBQ=/home/op/my books/ZZ.dat", {{"DBQ", "/home/op/my books/ZZ.dat"}}},
    {"path at the end without a semicolon", "DBQ=a b", {{"DBQ", "a b"}}},
    {"semicolon inside braces and quotes", "DRIVER={a;b};CREATE_DB=\"c;d\";PWD='e;f';DBQ=g",
     {{"DRIVER", "a;b"}, {"CREATE_DB", "c;d"}, {"PWD", "e;f"}, {"DBQ", "g"}}},
    {"quote inside a path", "DBQ=/home/o'brien/ZZ.dat", {{"DBQ", "/home/o'brien/ZZ.dat"}}},
    {"doubled closing brace", "DRIVER={a}}b}", {{"DRIVER", "a}b"}}},
    {"keys in any case with blanks around", " dbq =x; Driver={y}", {{"DBQ", "x"}, {"DRIVER", "y"}}},
    {"empty value", "DBQ=;DRIVER={}", {{"DBQ", ""}, {"DRIVER", ""}}},
    {"later attribute wins", "DBQ=a;DBQ=b", {{"DBQ", "b"}}},
    {"unclosed brace runs to the end", "DRIVER={abc", {{"DRIVER", "abc"}}},
};

class ConnectStringParsing : public testing::TestWithParam<ParseCase>
{
};

TEST_P(ConnectStringParsing, GivesEachAttributeItsValue)
{
    const ConnectionAttributes attributes = ParseConnectString(GetParam().Text);
    for (const auto &[key, value] : GetParam().Expected) {
        // Has is asked as well as Get, so that an attribute given with an empty value, as in
        // "DBQ=", is told from one that is missing.
        EXPECT_TRUE(attributes.Has(key)) << key;
        EXPECT_EQ(attributes.Get(key), value) << key;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ConnectStringParsing, testing::ValuesIn(ParseCases),
                         [](const auto &info) {
                             // GoogleTest wants names of letters, digits and underscores, so "read
                             // form" becomes read_form. Two case names must still differ after
                             // this replacement. The cast is needed because isalnum is undefined
                             // for negative char values.
                             std::string name;
                             for (const char *p = info.param.Name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST(ConnectString, LeadingOdbcAndValuelessAttributesAreIgnored)
{
    // Three parts: ODBC has no equals sign, the second is empty, and only DBQ=a counts. It is then
    // found under a lower-case key.
    const ConnectionAttributes attributes = ParseConnectString("ODBC;;DBQ=a");
    EXPECT_EQ(attributes.Values.size(), 1u);
    EXPECT_EQ(attributes.Get("dbq"), "a");
    EXPECT_FALSE(attributes.Has("ODBC"));
    EXPECT_TRUE(ParseConnectString("").Values.empty());
}

TEST(ConnectString, PasswordLosesItsSingleQuotes)
{
    EXPECT_EQ(ParseConnectString("password='tusk'").Password(), "tusk");
    // Either key, password or PWD, supplies the password. Inside the quotes '' stands for one
    // quote, and without any password the result is an empty string.
    EXPECT_EQ(ParseConnectString("PWD='it''s'").Password(), "it's");
    EXPECT_EQ(ParseConnectString("PWD=plain").Password(), "plain");
    EXPECT_EQ(ParseConnectString("DBQ=a").Password(), "");
}

// Whatever a file name or password holds, it comes back out of the string as the one value it was.
TEST(ConnectString, ArgumentsCannotAddOrChangeAttributes)
{
    // Each entry tries to end its value early. Written bare, "a;DBQ=/etc/passwd" would end at the
    // semicolon and its second half would replace DBQ, as the later attribute wins. "}{" does the
    // same to the braces around the driver, and the empty string must stay empty.
    const std::vector<std::string> awkward = {
        "a;DBQ=/etc/passwd", "x'; DBQ=/etc/passwd; password='", "}{", "\"quoted\"", "'start", "{brace}", "plain",
        "/srv/记录 1/20120120190000.xls", "",
    };
    for (const std::string &value : awkward) {
        for (const char *form : {PasswordReadForm, ReadForm, CreateForm}) {
            // The same value fills every place of the form, so each kind of quoting meets each
            // awkward text.
            const ConnectionAttributes attributes = ParseConnectString(FormatConnectString(form, {value, value, value}));
            EXPECT_EQ(attributes.Get("DRIVER"), value) << form << " " << value;
            EXPECT_EQ(attributes.Get("DBQ"), value) << form << " " << value;
            // Only this form carries a password. The comparison is of pointers, not of text.
            if (form == PasswordReadForm) {
                EXPECT_EQ(attributes.Password(), value) << value;
            }
            if (form == CreateForm) {
                EXPECT_EQ(attributes.Get("CREATE_DB"), value) << value;
            }
        }
    }
}

TEST(ConnectString, FormsTakeTheirArgumentsInOrderUnquoted)
{
    EXPECT_EQ(FormatConnectString(PasswordReadForm, {"Microsoft Excel Driver (*.xls)", "ZZ.dat", "tusk"}),
              "ODBC;DRIVER={Microsoft Excel Driver (*.xls)};DSN='''';DBQ=ZZ.dat;password='tusk'");
    // ReadForm has two places, and the third argument is dropped without an error. The blank in
    // the file name needs no quotes.
    EXPECT_EQ(FormatConnectString(ReadForm, {"D", "my book.xls", "unused"}), "ODBC;DRIVER={D};DSN='''';DBQ=my book.xls");
    EXPECT_EQ(FormatConnectString(CreateForm, {CreateDriverName, "/a b/c.xls", "/a b/c.xls"}),
              "DRIVER={MICROSOFT EXCEL DRIVER (*.XLS)};DSN='''';FIRSTROWHASNAMES=1;READONLY=FALSE;"
              "CREATE_DB=\"/a b/c.xls\";DBQ=/a b/c.xls");
}

} // namespace
