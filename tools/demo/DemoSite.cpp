/*
 * Writes a folder with everything a demonstration needs: a configuration workbook, an inventory
 * workbook, a settings file and one values file per simulated clock. WriteDemoSite checks its
 * arguments, prepares the folder, writes the shared files and then the clock files, and hands back
 * an endpoint for each clock. A clock's index in the Clocks table ties its port, its file names
 * and its inventory row together, so these must be derived from the same order. FindFreeBasePort
 * can supply the base port beforehand.
 */
#include "DemoSite.h"

#include "workbook/driver/biff8/Biff8Writer.h"

#include <arpa/inet.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <random>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// ObjectId adds the number and the instance suffix ".0", so object 10 ends in "2.10.0".
const std::string ObjectPrefix = "1.3.6.1.4.1.12.807.3.1.1.2.";

std::string ObjectId(int n)
{
    return ObjectPrefix + std::to_string(n) + ".0";
}

// Shared by the catalogue, the values files and the change script, which must all name the same
// object for a loss of synchronisation to show.
constexpr int SyncStateObject = 10;

struct CatalogueItem
{
    const char *Name;
    int Object;
    bool Shown;
    // The shown items add up to 50: 14 + 6 + 7 + 7 + 5 + 5 + 6. The hidden subnet mask's 8 is
    // outside that sum, so showing it or widening an item means taking width from another.
    int WidthPercent;
    const char *Rule; // 告警条件: when the watch counts the clock's value as healthy
};

// The inventory columns take half of the grid; the shown items share the other half. Every clock that
// keeps its time and its synchronisation keeps the rules.
const CatalogueItem Catalogue[] = {
    {"时钟时间", 1, true, 14, "时差±2"},
    {"同步状态", SyncStateObject, true, 6, "=已同步|同步中"},
    {"主服务器", 8, true, 7, ""},
    {"备服务器", 9, true, 7, ""},
    {"子网掩码", 3, false, 8, ""},
    {"同步周期", 18, true, 5, ""},
    {"亮度等级", 21, true, 5, "0..20"},
    {"固件版本", 11, true, 6, ""},
};

struct CommandButton
{
    const char *Caption;
    int Object; // 0: the command text is Value alone
    // Follows the object identifier in the command as a type letter and a value: object 21 with "i
    // 20" becomes the identifier, a space and "i 20".
    const char *Value;
};

// Objects 25, 26 and 27 are the clocks' restart, test-pattern and synchronise-now switches.
const CommandButton Buttons[] = {
    {"重启时钟", 25, "i 1"},     {"测试图案", 26, "i 1"},      {"退出测试", 26, "i 0"},
    {"立即校时", 27, "i 1"},     {"最高亮度", 21, "i 20"},     {"标准亮度", 21, "i 10"},
    {"夜间亮度", 21, "i 2"},     {"版面居中", 19, "s \"50 30\""}, {"同步周期60秒", 18, "i 60"},
    {"备用", 0, "1"}, // too short a command: the console disables the button
};

struct DemoClock
{
    const char *Number, *Location, *Floor, *Description, *Type, *SwitchNumber;
    // Third and fourth number of the address the clock reports about itself: 11 and 21 give
    // 10.20.11.21. The inventory lists a loopback address and port instead, because that is where
    // the simulated clock is reached.
    int Subnet, Host;
    int TimeOffset; // seconds ahead of this computer's time
    const char *SyncState, *Firmware, *MainServer, *Countdown;
    int Brightness, SyncPeriod;
    // Adds a change script to the clock's files and start options; SyncState is still what it
    // reports at first.
    bool LosesSync; // at DemoFleetTiming::SyncLossAfterSeconds
};

// 2201 follows a server of its own that is 90 s late, and says it is synchronised all the same; 3101 loses
// its synchronisation a while after the start; 2202 is never started (run-console.sh).
const DemoClock Clocks[] = {
    {"1101", "一号楼大厅", "1层", "正门上方", "双面数显", "SW-A1", 11, 21,
     0, "已同步", "V2.4.1", "10.20.0.1", "", 15, 60, false},
    {"1102", "一号楼会议室", "2层", "会议室后墙", "单面数显", "SW-A1", 11, 22,
     0, "已同步", "V2.4.1", "10.20.0.1", "2025-06-18 14:00:00", 8, 60, false},
    {"1301", "一号楼走廊", "3层", "电梯口", "单面数显", "SW-A3", 13, 21,
     -1, "已同步", "V2.3.7", "10.20.0.1", "", 10, 120, false},
    {"1501", "一号楼调度室", "5层", "调度大屏右侧", "双面数显", "SW-A5", 15, 21,
     0, "已同步", "V2.4.1", "10.20.0.1", "", 20, 60, false},
    {"2101", "二号楼门厅", "1层", "服务台上方", "双面数显", "SW-B1", 21, 21,
     0, "同步中", "V2.4.1", "10.20.0.1", "", 12, 64, false},
    {"2201", "二号楼办公区", "2层", "办公区东侧", "单面数显", "SW-B2", 22, 21,
     -90, "已同步", "V2.3.7", "10.20.9.1", "", 6, 60, false},
    {"2202", "二号楼机房", "2层", "机房入口", "单面数显", "SW-B2", 22, 22,
     0, "已同步", "V2.4.1", "10.20.0.1", "", 10, 60, false},
    {"2401", "二号楼培训室", "4层", "讲台对面", "指针式", "SW-B4", 24, 21,
     1, "已同步", "V1.9.2", "10.20.0.1", "", 0, 180, false},
    {"3101", "三号楼餐厅", "1层", "餐厅出口", "双面数显", "SW-C1", 31, 21,
     0, "已同步", "V2.4.1", "10.20.0.1", "2025-06-18 11:30:00", 18, 60, true},
    {"3102", "三号楼值班室", "1层", "值班台", "单面数显", "SW-C1", 31, 22,
     0, "已同步", "V2.4.1", "10.20.0.1", "", 4, 60, false},
    {"3301", "三号楼档案室", "3层", "档案室门口", "单面数显", "SW-C3", 33, 21,
     0, "已同步", "V2.3.7", "10.20.0.1", "", 10, 120, false},
    {"3302", "三号楼阅览室", "3层", "阅览室北墙", "指针式", "SW-C3", 33, 22,
     -1, "同步中", "V1.9.2", "10.20.0.1", "", 3, 180, false},
};

// Texts, not numbers: a time before 10:00 keeps its leading zero only in a text cell.
const char *const ScheduleTimes[] = {"083000", "120000", "173000"};

// Builds the text of one values file: a comment line naming the clock, then a line for each
// object.
std::string ClockValues(const DemoClock &clock)
{
    const std::string own = "10.20." + std::to_string(clock.Subnet) + ".";
    // Value is a std::string because several entries are built from temporaries, which a plain
    // pointer would outlive.
    const struct
    {
        int Object;
        const char *Type, *Access;
        std::string Value;
    } objects[] = {
        {1, "d", "ro", ""}, // the clock's own time, running with its offset
        {2, "a", "rw", own + std::to_string(clock.Host)},
        {3, "a", "rw", "255.255.255.0"},
        {4, "a", "rw", own + "1"},
        {6, "a", "rw", "10.20.0.5"},
        {8, "a", "rw", clock.MainServer},
        {9, "a", "rw", "10.20.0.2"},
        {SyncStateObject, "s", "ro", clock.SyncState},
        {11, "s", "ro", clock.Firmware},
        {18, "i", "rw", std::to_string(clock.SyncPeriod)},
        {19, "s", "rw", "50 30"},
        {20, "s", "rw", clock.Countdown},
        {21, "i", "rw", std::to_string(clock.Brightness)},
        {24, "i", "rw", "0"},
        {25, "i", "rw", "0"},
        {26, "i", "rw", "0"},
        {27, "i", "rw", "0"},
    };
    std::string text = std::string("# ") + clock.Number + " " + clock.Location + " " + clock.Description + "\n";
    // A line is identifier, type, access and value, so a period of 60 gives the identifier of
    // object 18 followed by "i rw 60". With an empty value the separating space is dropped as well
    // and the line ends after the access.
    for (const auto &object : objects)
        text += ObjectId(object.Object) + " " + object.Type + " " + object.Access
            + (object.Value.empty() ? "" : " " + object.Value) + "\n";
    return text;
}

std::vector<WorksheetData> ConfigurationSheets()
{
    WorksheetData catalogue{"Sheet1", {{"序号", "项目", "oid全", "显示", "显示宽度", "告警条件"}}};
    // A double, since that is how cells hold numbers. It counts from 1, below the heading row.
    double row = 1;
    // An item without a rule gets an empty cell, not a text cell of length zero.
    for (const CatalogueItem &item : Catalogue)
        catalogue.Rows.push_back({row++, item.Name, ObjectId(item.Object), item.Shown ? 1.0 : 0.0,
                                  static_cast<double>(item.WidthPercent),
                                  *item.Rule ? WorkbookCell(item.Rule) : WorkbookCell()});

    WorksheetData buttons{"Sheet2", {{"序号", "项目", "OID", "显示"}}};
    row = 1;
    for (const CommandButton &button : Buttons) {
        // Object 0 is no object at all: the command is then Value with no identifier in front.
        const std::string command = button.Object ? ObjectId(button.Object) + " " + button.Value : button.Value;
        buttons.Rows.push_back({row++, button.Caption, command, 1.0});
    }
    return {catalogue, buttons};
}

std::vector<WorksheetData> InventorySheets(int basePort, const std::string &exportFolder)
{
    WorksheetData clocks{"Sheet1", {{"序号", "ip地址", "编号", "位置", "楼层", "时钟描述", "类型", "交换机编号"}}};
    int index = 0;
    for (const DemoClock &clock : Clocks) {
        // Uses the index before the row below increments it, so the first clock gets basePort
        // itself and sequence number 1. The port must equal the basePort + i that WriteDemoSite
        // puts in the endpoint, or the console would ask the wrong clock.
        const std::string peer = "127.0.0.1:" + std::to_string(basePort + index);
        clocks.Rows.push_back({static_cast<double>(++index), peer, clock.Number, clock.Location, clock.Floor,
                               clock.Description, clock.Type, clock.SwitchNumber});
    }

    WorksheetData schedule{"Sheet2", {{"序号", "时间", "路径"}}};
    double row = 1;
    // Every schedule row points to the same export folder; only the time differs.
    for (const char *time : ScheduleTimes)
        schedule.Rows.push_back({row++, time, exportFolder});
    return {clocks, schedule};
}

// "clock-03.values" for clock 2 (from 0).
std::string ClockFileName(int index, const char *kind)
{
    // Two digits keep the names in table order when sorted, and snprintf would cut an overlong
    // name instead of writing past the buffer.
    char name[32];
    std::snprintf(name, sizeof name, "clock-%02d.%s", index + 1, kind);
    return name;
}

bool WriteText(const fs::path &path, const std::string &text, std::string &error)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    // Closing flushes the buffer, so a full disk may only show now. The stream also remembers a
    // failed open or write, which lets the one test below cover all three.
    file.close();
    if (!file) {
        error = "cannot write " + path.string();
        return false;
    }
    return true;
}

// The settings hold the write community: readable by the owner alone.
bool WriteSettingsOnce(const fs::path &path, std::string &error)
{
    // An existing settings file is left alone, contents and permissions alike, so changes made at
    // the site survive another run.
    if (fs::exists(path))
        return true;
    // With this mask a new file gets mode 0600 from the moment it is created, which a later chmod
    // could not achieve. The mask belongs to the whole process, so it is put back right after the
    // write.
    const mode_t previous = umask(077);
    const bool written = WriteText(path,
                                   "; Settings of the console at this site; a missing key keeps its default.\n"
                                   "ReadCommunity=quorna\n"
                                   "WriteCommunity=vendrix\n"
                                   "ConfigWorkbookPassword=tusk\n"
                                   "ClockEncoding=GBK\n",
                                   error);
    umask(previous);
    return written;
}

bool PrepareFolder(const fs::path &folder, std::string &error)
{
    std::error_code failure;
    if (fs::exists(folder, failure)) {
        if (!fs::is_directory(folder, failure)) {
            error = folder.string() + " is not a folder";
            return false;
        }
        // A folder is accepted if it is empty or carries the marker of an earlier run. Anything
        // else is refused before a file is written, so a mistyped path cannot overwrite someone's
        // files.
        if (!fs::is_empty(folder, failure) && !fs::exists(folder / DemoSiteMarker, failure)) {
            error = folder.string() + " already holds files that this program did not make;"
                                      " choose another folder";
            return false;
        }
    }
    // Also makes the folder itself and missing parents; folders that already exist are no error.
    fs::create_directories(folder / "records", failure);
    if (failure) {
        error = "cannot make " + (folder / "records").string() + ": " + failure.message();
        return false;
    }
    // The marker goes in ahead of the workbooks and clock files, so a run that breaks off later
    // can be repeated in the same folder.
    return WriteText(folder / DemoSiteMarker, "", error);
}

} // namespace

int DemoClockCount()
{
    return static_cast<int>(std::size(Clocks));
}

// Returns false with the reason in error at the first step that fails; files written up to then
// stay. The arguments are checked before the disk is touched, and clocks keeps its old contents
// until the shared files are done, after which a failure can leave it partly filled.
bool WriteDemoSite(const std::string &folderText, int basePort, std::vector<DemoClockEndpoint> &clocks,
                   std::string &error, const DemoFleetTiming &timing)
{
    if (timing.SyncLossAfterSeconds < 0) {
        error = "the synchronisation is lost 0 or more seconds after the start";
        return false;
    }
    // The last clock's port counts, not just the first: with 12 clocks 65524 is accepted, as 65524
    // + 11 is 65535, and 65525 is refused.
    if (basePort < 1 || basePort + DemoClockCount() - 1 > 65535) {
        error = "the base port must leave room for " + std::to_string(DemoClockCount()) + " ports below 65536";
        return false;
    }
    std::error_code failure;
    // The folder need not exist yet, which is why the weak form is used. The path has to be
    // absolute because the schedule sheet stores it, and a relative one would depend on where its
    // reader runs.
    const fs::path folder = fs::weakly_canonical(fs::absolute(folderText), failure);
    if (failure) {
        error = "cannot resolve " + folderText + ": " + failure.message();
        return false;
    }
    if (!PrepareFolder(folder, error))
        return false;
    if (!WriteBiff8Workbook((folder / "ZZ.dat").string(), ConfigurationSheets(), error)
        || !WriteBiff8Workbook((folder / "基表.xls").string(), InventorySheets(basePort, (folder / "records").string()),
                               error)
        || !WriteSettingsOnce(folder / "clockadmin.ini", error))
        return false;

    clocks.clear();
    for (int i = 0; i < DemoClockCount(); ++i) {
        const DemoClock &clock = Clocks[i];
        const std::string name = ClockFileName(i, "values");
        // The reference is good until the next emplace_back, so it must not be kept beyond this
        // round of the loop.
        DemoClockEndpoint &endpoint = clocks.emplace_back(DemoClockEndpoint{name, basePort + i, {}});
        if (!WriteText(folder / name, ClockValues(clock), error))
            return false;
        // Clock 2201 gets "--time-offset" and "-90"; a clock without an offset gets no option.
        if (clock.TimeOffset != 0)
            endpoint.Options.insert(endpoint.Options.end(), {"--time-offset", std::to_string(clock.TimeOffset)});
        if (clock.LosesSync) {
            const std::string changes = ClockFileName(i, "changes");
            // The script is a comment line and one instruction: after the given seconds, set the
            // synchronisation state to 未同步. That no longer matches the catalogue's rule, which
            // lists 已同步 and 同步中.
            const std::string text = "# " + std::string(clock.Number) + " loses its synchronisation\nafter "
                + std::to_string(timing.SyncLossAfterSeconds) + " set " + ObjectId(SyncStateObject) + " 未同步\n";
            if (!WriteText(folder / changes, text, error))
                return false;
            // Script and values file are named without the folder, so whoever starts the clocks
            // has to resolve them against it.
            endpoint.Options.insert(endpoint.Options.end(), {"--changes", changes});
        }
    }
    return true;
}

namespace {

// Tests the range by binding each port on the loopback address, stopping at the first that is
// taken. The ports are released again at the end, so a true answer holds for that moment only.
bool UdpPortsFree(int first, int count)
{
    std::vector<int> sockets;
    bool free = true;
    for (int port = first; free && port < first + count; ++port) {
        const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        sockets.push_back(fd);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        free = bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    }
    for (int fd : sockets)
        close(fd);
    return free;
}

} // namespace

// Below Linux's ephemeral range, so that no client socket takes a port before its clock does.
int FindFreeBasePort(int count)
{
    std::mt19937 random(std::random_device{}());
    // Both bounds are included: with 12 clocks the highest port is 32011, still below 32768, where
    // Linux's default ephemeral range starts. Random bases make it unlikely that two runs at once
    // try the same ports.
    std::uniform_int_distribution<int> base(20000, 32000);
    for (int attempt = 0; attempt < 200; ++attempt) {
        const int first = base(random);
        if (UdpPortsFree(first, count))
            return first;
    }
    // No free range in 200 attempts. WriteDemoSite refuses 0 as a base port, so a caller that
    // passes it on unchecked gets an error.
    return 0;
}

