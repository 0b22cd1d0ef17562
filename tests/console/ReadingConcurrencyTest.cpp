#include "GuiWait.h"
#include "ProgramConsole.h"
#include "SimClockFleet.h"
#include "TestSupport.h"
#include "XlsFixtures.h"
#include "console/ClockAdminDlg.h"
#include "controls/ColorListCtrl.h"
#include "controls/MessageBox.h"
#include "platform/Settings.h"
#include "reading/ReadingController.h"
#include "site/Site.h"

#include <QAbstractButton>
#include <QApplication>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int ClockCount = 7;
// Long enough that the requests of clocks read together overlap whatever the machine's load.
constexpr int AnswerDelayMs = 200;

// One request as a clock held it: when it came and when its answer was about to go, in nanoseconds of
// the monotonic clock that every process shares.
struct HeldRequest
{
    long long Arrived = 0;
    long long Answered = 0;
};

std::vector<HeldRequest> HeldRequests(const std::string &logPath)
{
    std::vector<HeldRequest> requests;
    std::ifstream log(logPath);
    for (HeldRequest request; log >> request.Arrived >> request.Answered;)
        requests.push_back(request);
    return requests;
}

// The most requests that the clocks held at the same moment. Each interval lies inside the time its
// request was under way, so this never counts more than the reading really had in flight.
int MostHeldAtOnce(const std::vector<HeldRequest> &requests)
{
    std::vector<std::pair<long long, int>> changes;
    for (const HeldRequest &request : requests) {
        changes.emplace_back(request.Arrived, +1);
        changes.emplace_back(request.Answered, -1);
    }
    std::sort(changes.begin(), changes.end()); // at the same moment an answer goes before an arrival
    int held = 0, most = 0;
    for (const auto &change : changes)
        most = std::max(most, held += change.second);
    return most;
}

// The two workbooks of a site with these clocks and two shown items, in the current folder.
void WriteSite(const std::vector<std::string> &peers)
{
    XlsSheet catalogue{"Sheet1", {{"序号", "项目", "oid全", "显示", "显示宽度"}}};
    catalogue.Rows.push_back({1, "亮度等级", "1.3.6.1.4.1.12.807.3.1.1.2.21.0", 1, 10});
    catalogue.Rows.push_back({2, "主服务器", "1.3.6.1.4.1.12.807.3.1.1.2.8.0", 1, 12});
    XlsSheet buttons{"Sheet2", {{"序号", "项目", "OID", "显示"}}};
    WriteXls("ZZ.dat", {catalogue, buttons});
    WriteInventoryWorkbook(peers);
}

// The console remembers its site folder in the user's configuration folder: a private one here.
class PrivateConfigurationFolder
{
public:
    PrivateConfigurationFolder()
    {
        const char *previous = std::getenv("XDG_CONFIG_HOME");
        m_had = previous != nullptr;
        m_previous = previous ? previous : "";
        setenv("XDG_CONFIG_HOME", m_folder.Path().c_str(), 1);
    }
    ~PrivateConfigurationFolder()
    {
        if (m_had)
            setenv("XDG_CONFIG_HOME", m_previous.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }

private:
    TemporaryFolder m_folder;
    bool m_had = false;
    std::string m_previous;
};

struct ConcurrencyCase
{
    const char *Name;
    const char *SettingLine; // the ReadingConcurrency line of "clockadmin.ini"; empty: none
    int ClocksAtOnce;        // what the clocks must have seen at most, and at some moment
};

void PrintTo(const ConcurrencyCase &c, std::ostream *os)
{
    *os << c.Name;
}

class ReadingConcurrencyTest : public testing::TestWithParam<ConcurrencyCase>
{
};

// What the console showed once its reading had ended.
struct ReadingSeen
{
    bool Started = false;
    bool Ended = false;
    std::vector<std::vector<std::string>> Values; // per grid row, the two item cells
    ClockAdminSettings Used;                       // the settings of the site it read
};

// Runs the console as the program does (site folder, settings, modal dialog) and, once it shows, presses
// "读  取", waits for the reading to end, notes the grid and closes the console with "退出软件".
ReadingSeen ReadOnceWithTheConsole()
{
    ReadingSeen seen;
    RunConsoleAsTheProgram([&seen](CClockAdminDlg &console) {
        qobject_cast<QAbstractButton *>(console.Control(1017))->click();
        seen.Started = console.Reading().IsRunning();
        seen.Used = console.CurrentSite()->Settings;
        seen.Ended = WaitUntil([&console] { return !console.Reading().IsRunning(); });
        const CColorListCtrl &grid = console.Grid();
        for (int row = 0; row < grid.RowCount(); ++row)
            seen.Values.push_back({grid.GetItemText(row, 7).toStdString(), grid.GetItemText(row, 8).toStdString()});
        qobject_cast<QAbstractButton *>(console.Control(1013))->click();
    });
    return seen;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Site, ReadingConcurrencyTest,
                         testing::Values(ConcurrencyCase{"three", "ReadingConcurrency=3", 3},
                                         ConcurrencyCase{"one", "ReadingConcurrency=1", 1},
                                         // the default of 64 reads every clock of this site at once
                                         ConcurrencyCase{"unset", "", ClockCount}),
                         [](const testing::TestParamInfo<ConcurrencyCase> &info) {
                             return std::string(info.param.Name);
                         });

// The clocks answer late and note when each request came and when they answered it: laid side by side,
// their notes give the most clocks that the console's reading asked at once.
TEST_P(ReadingConcurrencyTest, TheSettingInTheSiteFolderIsHowManyClocksTheConsoleAsksAtOnce)
{
    const ConcurrencyCase &c = GetParam();
    TemporaryFolder notes;
    SimClockFleet fleet;
    std::vector<std::string> peers, logs;
    for (int i = 0; i < ClockCount; ++i) {
        logs.push_back(notes.File("clock" + std::to_string(i) + ".log"));
        peers.push_back(fleet.Start(StandardClockValues(i),
                                    {"--delay", std::to_string(AnswerDelayMs), "--request-log", logs.back()}));
        ASSERT_FALSE(peers.back().empty());
    }

    PrivateConfigurationFolder configuration;
    TemporaryFolder site;
    CurrentDirectory here(site.Path());
    WriteSite(peers);
    // Each try waits long enough for the late answer, so that no request is sent twice.
    std::ofstream("clockadmin.ini") << c.SettingLine << "\nReadTimeoutMs=2000\n";
    const ReadingSeen seen = [] {
        MessageBox::Recording boxes;
        return ReadOnceWithTheConsole();
    }();

    ASSERT_TRUE(seen.Started);
    ASSERT_TRUE(seen.Ended);
    EXPECT_EQ(seen.Used.ReadTimeoutMs, 2000);
    // Every clock was read whole, each of its two items once.
    ASSERT_EQ(seen.Values.size(), static_cast<size_t>(ClockCount));
    std::vector<HeldRequest> requests;
    for (int i = 0; i < ClockCount; ++i) {
        EXPECT_EQ(seen.Values[i], (std::vector<std::string>{std::to_string(i), "198.51.100.1"})) << "clock " << i;
        const std::vector<HeldRequest> ofClock = HeldRequests(logs[i]);
        EXPECT_EQ(ofClock.size(), 2u) << "clock " << i;
        requests.insert(requests.end(), ofClock.begin(), ofClock.end());
    }
    EXPECT_EQ(MostHeldAtOnce(requests), c.ClocksAtOnce);
}
