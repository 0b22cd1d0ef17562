/*
 * Writes small clockadmin.ini files, loads them with LoadSettings and checks the fields, the list
 * of Problems and the site log. A value that cannot be used leaves the default in place and gives
 * one problem and one log line, except for an empty WriteCommunity, which stays empty. Tests that
 * read the log first make their temporary folder the current directory, because the log is written
 * there. The tables use a fresh folder for each case, so a log line of one case cannot satisfy the
 * next.
 */
#include "TestSupport.h"
#include "platform/Settings.h"

#include <fstream>
#include <gtest/gtest.h>

TEST(Settings, MissingFileGivesEveryDefault)
{
    // The folder is new and empty, so LoadSettings finds no file at this path.
    TemporaryFolder folder;
    const ClockAdminSettings settings = LoadSettings(folder.File("clockadmin.ini"));
    EXPECT_EQ(settings.ReadCommunity, "quorna");
    EXPECT_EQ(settings.WriteCommunity, "vendrix");
    EXPECT_EQ(settings.ConfigWorkbookPassword, "tusk");
    EXPECT_EQ(settings.ClockEncoding, "GBK");
    EXPECT_EQ(settings.LostAfterReadings, 2);
    EXPECT_EQ(settings.WatchIntervalSeconds, 60);
    EXPECT_EQ(settings.HistoryDays, 400);
    EXPECT_EQ(settings.RecordFormat, RecordFileFormat::Xls);
    EXPECT_EQ(settings.SiteName, "");
}

TEST(Settings, FileOverridesOnlyTheKeysItHolds)
{
    TemporaryFolder folder;
    // Takes a key with blanks round the equals sign and a carriage return at the line end, and
    // expects plain "lobby". The section heading, the unknown key and the line without an equals
    // sign are passed over and do not stop the reading, as ClockEncoding on the last line is still
    // taken.
    std::ofstream(folder.File("clockadmin.ini")) << "; site settings\n"
                                                   "[General]\n"
                                                   "ReadCommunity = lobby \r\n"
                                                   "# WriteCommunity=ignored\n"
                                                   "UnknownKey=1\n"
                                                   "not a key line\n"
                                                   "ClockEncoding=GB18030\n";
    const ClockAdminSettings settings = LoadSettings(folder.File("clockadmin.ini"));
    EXPECT_EQ(settings.ReadCommunity, "lobby");
    // The line that would set this one begins with #, so the default stands.
    EXPECT_EQ(settings.WriteCommunity, "vendrix");
    EXPECT_EQ(settings.ConfigWorkbookPassword, "tusk");
    EXPECT_EQ(settings.ClockEncoding, "GB18030");
}

TEST(Settings, ValueMayContainEqualsSignsAndBeEmpty)
{
    TemporaryFolder folder;
    // Only the first equals sign divides key and value, so the value here is a=b. A key with
    // nothing after the sign is present all the same: its empty text replaces the default.
    std::ofstream(folder.File("clockadmin.ini")) << "WriteCommunity=a=b\nConfigWorkbookPassword=\n";
    const ClockAdminSettings settings = LoadSettings(folder.File("clockadmin.ini"));
    EXPECT_EQ(settings.WriteCommunity, "a=b");
    EXPECT_EQ(settings.ConfigWorkbookPassword, "");
}

TEST(Settings, ReadingConcurrencyTakesAWholeNumberOrKeepsItsDefaultWithALogLine)
{
    // The accepted range is 1 to 1000 and the default 64. 1000 is taken while 0 and 1001 are not,
    // and 12x is refused as a whole, not read as 12.
    const struct
    {
        const char *Value;
        int Expected;
        bool Problem;
    } cases[] = {
        {"8", 8, false},  {"1", 1, false},    {"500", 500, false}, {"1000", 1000, false}, {"0", 64, true},
        {"-3", 64, true}, {"1001", 64, true}, {"abc", 64, true},   {"12x", 64, true},     {"", 64, true},
    };
    for (const auto &c : cases) {
        TemporaryFolder folder;
        CurrentDirectory here(folder.Path()); // where the site log goes
        std::ofstream(folder.File("clockadmin.ini")) << "ReadingConcurrency=" << c.Value << "\n";
        const ClockAdminSettings settings = LoadSettings(folder.File("clockadmin.ini"));
        EXPECT_EQ(settings.ReadingConcurrency, c.Expected) << c.Value;
        EXPECT_EQ(settings.Problems.size(), c.Problem ? 1u : 0u) << c.Value;
        const std::string log = FileText(folder.File("clockadmin.log"));
        // Compares the presence of the line with Problem, so it also fails when a usable value is
        // logged as unusable.
        EXPECT_EQ(log.find("ReadingConcurrency=" + std::string(c.Value) + " 不可用") != std::string::npos, c.Problem) << log;
    }
    // A file that does not exist gives the same default as an unusable value.
    TemporaryFolder folder;
    EXPECT_EQ(LoadSettings(folder.File("clockadmin.ini")).ReadingConcurrency, 64);
}

TEST(Settings, CommunitiesAreTakenAsWrittenBetweenTheBlanksAtEitherEnd)
{
    // Quotes, backslashes, further equals signs and comment signs are part of the value, and only
    // the blanks at its ends are dropped. A # or ; makes a comment only at the start of a line, so
    // "semi;colon # not a comment" comes through whole.
    const struct
    {
        const char *Line;
        const char *Expected;
    } cases[] = {
        {"WriteCommunity=\"quoted\"", "\"quoted\""},
        {"WriteCommunity=#hash", "#hash"},
        {"WriteCommunity=semi;colon # not a comment", "semi;colon # not a comment"},
        {"WriteCommunity = 'single' ", "'single'"},
        {"WriteCommunity=back\\slash", "back\\slash"},
        {"WriteCommunity=a=b", "a=b"},
    };
    for (const auto &c : cases) {
        TemporaryFolder folder;
        CurrentDirectory here(folder.Path());
        std::ofstream(folder.File("clockadmin.ini")) << "# WriteCommunity=commented\n; WriteCommunity=too\n"
                                                     << c.Line << "\n";
        const ClockAdminSettings settings = LoadSettings(folder.File("clockadmin.ini"));
        EXPECT_EQ(settings.WriteCommunity, c.Expected) << c.Line;
        EXPECT_TRUE(settings.Problems.empty()) << c.Line;
    }
}

TEST(Settings, AnEmptyWriteCommunityIsAProblemAndStaysEmpty)
{
    TemporaryFolder folder;
    CurrentDirectory here(folder.Path());
    // The value is only blanks and becomes empty when they are dropped. The default must not step
    // in here, as it would for an empty ClockEncoding: the problem text says that clocks cannot be
    // written to.
    std::ofstream(folder.File("clockadmin.ini")) << "WriteCommunity=  \n";
    const ClockAdminSettings settings = LoadSettings(folder.File("clockadmin.ini"));
    EXPECT_EQ(settings.WriteCommunity, "");
    // An ASSERT, since the next line reads the first element.
    ASSERT_EQ(settings.Problems.size(), 1u);
    EXPECT_EQ(settings.Problems[0], "clockadmin.ini: WriteCommunity 为空，不能向时钟写入");
    EXPECT_NE(FileText(folder.File("clockadmin.log")).find(settings.Problems[0]), std::string::npos);
}

TEST(Settings, AnUnusableClockEncodingKeepsGbkWithALogLine)
{
    // A usable name is kept in the spelling of the file, so gbk stays in small letters. The iconv
    // suffixes //TRANSLIT and //IGNORE, which change what happens to characters that do not
    // convert, are refused even after a usable name.
    const struct
    {
        const char *Value;
        const char *Expected;
        bool Problem;
    } cases[] = {
        {"GB18030", "GB18030", false},  {"gbk", "gbk", false},        {"NOPE", "GBK", true}, {"", "GBK", true},
        {"GBK//TRANSLIT", "GBK", true}, {"GBK//IGNORE", "GBK", true},
    };
    for (const auto &c : cases) {
        TemporaryFolder folder;
        CurrentDirectory here(folder.Path());
        std::ofstream(folder.File("clockadmin.ini")) << "ClockEncoding=" << c.Value << "\n";
        const ClockAdminSettings settings = LoadSettings(folder.File("clockadmin.ini"));
        EXPECT_EQ(settings.ClockEncoding, c.Expected) << c.Value;
        EXPECT_EQ(settings.Problems.size(), c.Problem ? 1u : 0u) << c.Value;
        const std::string log = FileText(folder.File("clockadmin.log"));
        EXPECT_EQ(log.find("ClockEncoding=" + std::string(c.Value) + " 不可用") != std::string::npos, c.Problem) << log;
    }
}

TEST(Settings, WholeNumbersInTheirRangesAreTakenOthersKeepTheDefaultWithAProblemAndALogLine)
{
    // An object that no file has touched supplies the expected defaults, so the table does not
    // have to repeat them.
    const ClockAdminSettings defaults;
    using Field = int ClockAdminSettings::*;
    const struct
    {
        const char *Key;
        // A pointer to member lets one loop read any of the five settings from both the loaded and
        // the default object.
        Field Setting;
        const char *Range; // as the problem names it
    } keys[] = {
        {"ReadTimeoutMs", &ClockAdminSettings::ReadTimeoutMs, "1 到 60000"},
        {"ReadRetries", &ClockAdminSettings::ReadRetries, "0 到 10"},
        {"LostAfterReadings", &ClockAdminSettings::LostAfterReadings, "1 到 1000"},
        {"WatchIntervalSeconds", &ClockAdminSettings::WatchIntervalSeconds, "10 到 86400"},
        {"HistoryDays", &ClockAdminSettings::HistoryDays, "1 到 36500"},
    };
    // The accepted limits stand beside their nearest refused neighbours, such as HistoryDays with
    // 36500 taken and 36501 refused. Other rows have a unit, a fraction, a word or nothing at all
    // as the value. As no range reaches below 0, -1 is free to mark the default.
    const struct
    {
        const char *Key;
        const char *Value;
        int Expected; // -1: the default
    } cases[] = {
        {"ReadTimeoutMs", "50", 50},         {"ReadTimeoutMs", "1", 1},           {"ReadTimeoutMs", "60000", 60000},
        {"ReadTimeoutMs", "0", -1},          {"ReadTimeoutMs", "60001", -1},      {"ReadTimeoutMs", "-5", -1},
        {"ReadTimeoutMs", "10ms", -1},       {"ReadTimeoutMs", "", -1},           {"ReadRetries", "0", 0},
        {"ReadRetries", "3", 3},             {"ReadRetries", "10", 10},           {"ReadRetries", "11", -1},
        {"ReadRetries", "-1", -1},           {"ReadRetries", "many", -1},         {"LostAfterReadings", "1", 1},
        {"LostAfterReadings", "5", 5},       {"LostAfterReadings", "1000", 1000}, {"LostAfterReadings", "0", -1},
        {"LostAfterReadings", "1001", -1},   {"LostAfterReadings", "-2", -1},     {"LostAfterReadings", "two", -1},
        {"LostAfterReadings", "", -1},       {"WatchIntervalSeconds", "10", 10},  {"WatchIntervalSeconds", "300", 300},
        {"WatchIntervalSeconds", "86400", 86400}, {"WatchIntervalSeconds", "9", -1},
        {"WatchIntervalSeconds", "86401", -1},    {"WatchIntervalSeconds", "60s", -1},
        {"WatchIntervalSeconds", "1.5", -1},      {"HistoryDays", "1", 1},
        {"HistoryDays", "36500", 36500},          {"HistoryDays", "0", -1},
        {"HistoryDays", "36501", -1},             {"HistoryDays", "30d", -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Key) + "=" + c.Value);
        TemporaryFolder folder;
        CurrentDirectory here(folder.Path()); // where the site log goes
        std::ofstream(folder.File("clockadmin.ini")) << c.Key << "=" << c.Value << "\n";
        const ClockAdminSettings settings = LoadSettings(folder.File("clockadmin.ini"));
        // Looks at all five settings in each case, so a value that spills over into another key's
        // setting is noticed too.
        for (const auto &key : keys) {
            const int fallback = defaults.*key.Setting;
            // The std::string on the left makes this a comparison of text; two plain char pointers
            // would be compared by address.
            if (std::string(key.Key) != c.Key) {
                EXPECT_EQ(settings.*key.Setting, fallback) << key.Key;
                continue;
            }
            EXPECT_EQ(settings.*key.Setting, c.Expected < 0 ? fallback : c.Expected);
            // Stops the test before Problems[0] is read from an empty list.
            ASSERT_EQ(settings.Problems.size(), c.Expected < 0 ? 1u : 0u);
            if (c.Expected < 0) {
                // For ReadRetries=11 the text is "clockadmin.ini: ReadRetries=11 不可用（应为 0 到 10
                // 的整数），取默认值 " followed by the default.
                EXPECT_EQ(settings.Problems[0], "clockadmin.ini: " + std::string(c.Key) + "=" + c.Value + " 不可用（应为 "
                                                    + key.Range + " 的整数），取默认值 " + std::to_string(fallback));
            }
        }
        const std::string log = FileText(folder.File("clockadmin.log"));
        EXPECT_EQ(log.find(std::string(c.Key) + "=" + c.Value + " 不可用") != std::string::npos, c.Expected < 0) << log;
    }
}

TEST(Settings, RecordFormatIsXlsOrXlsxSiteNameIsTakenAsWritten)
{
    // The format must be written in small letters: XLSX is refused like csv and leaves Xls. The
    // site name loses the blanks at its ends but keeps its quotes and the blank in the middle.
    const struct
    {
        const char *Lines;
        RecordFileFormat Format;
        std::string SiteName;
        bool Problem;
    } cases[] = {
        {"RecordFormat=xlsx\n", RecordFileFormat::Xlsx, "", false},
        {"RecordFormat=xls\n", RecordFileFormat::Xls, "", false},
        {"RecordFormat=XLSX\n", RecordFileFormat::Xls, "", true},
        {"RecordFormat=csv\n", RecordFileFormat::Xls, "", true},
        {"SiteName= 一号站 \"东区\" \n", RecordFileFormat::Xls, "一号站 \"东区\"", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Lines);
        TemporaryFolder folder;
        CurrentDirectory here(folder.Path());
        std::ofstream(folder.File("clockadmin.ini")) << c.Lines;
        const ClockAdminSettings settings = LoadSettings(folder.File("clockadmin.ini"));
        EXPECT_EQ(settings.RecordFormat, c.Format);
        EXPECT_EQ(settings.SiteName, c.SiteName);
        ASSERT_EQ(settings.Problems.size(), c.Problem ? 1u : 0u);
        if (c.Problem) {
            // Only the part of the message after the value is looked for, as it is the same for
            // both refused formats.
            EXPECT_NE(settings.Problems[0].find("不可用（应为 xls 或 xlsx），取默认值 xls"), std::string::npos);
        }
    }
}
