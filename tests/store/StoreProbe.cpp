// A second process for the store's tests: opens a store, lists its alarms or holds its watch lock, and
// says on standard output what came of it.
//   store_probe [--as-nobody] open STORE          "opened" or "error\t<text>"
//   store_probe [--as-nobody] list STORE          "listed <count>" or "error\t<text>"
//   store_probe hold-lock STORE PROGRAM           "taken", then waits to be killed; or "refused\t<text>"
//   store_probe write-readings STORE              records readings of 200 clocks, "recorded <id>" after each,
//                                                 until it is killed
// --as-nobody gives up root first, so that a folder's mode keeps this process out.
#include "HistoryTestSite.h"
#include "store/AlarmRecords.h"
#include "store/HistoryStore.h"
#include "store/ReadingHistory.h"
#include "store/WatchLock.h"

#include <cstdio>
#include <grp.h>
#include <string>
#include <unistd.h>

namespace {

constexpr uid_t Nobody = 65534;

int Say(const std::string &line, int code)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    return code;
}

// Every reading changes a tenth of the clocks, so that each writes a batch of rows.
int WriteReadings(const std::string &path)
{
    CHistoryStore store;
    std::string error;
    if (!store.Open(path, HistoryAccess::ReadWrite, error))
        return Say("error\t" + error, 1);
    const Site site = HistorySite(200);
    CReadingHistory history(store);
    for (int n = 0;; ++n) {
        const auto now = std::chrono::system_clock::now();
        SiteReading reading{now, {}};
        for (size_t i = 0; i < site.DeviceInventory.size(); ++i)
            reading.Clocks.push_back(AnsweredClock(now, std::to_string((n + i) / 10 % 20), "已同步", n % 7));
        RecordedReading recorded;
        if (!history.Record(site, reading, {ReadingProgram::Cli, ReadingPurpose::Watch, ReadingOutcome::Complete, now},
                            recorded, error))
            return Say("error\t" + error, 1);
        Say("recorded " + std::to_string(recorded.ReadingId), 0);
    }
}

} // namespace

int main(int argc, char **argv)
{
    int first = 1;
    if (argc > first && std::string(argv[first]) == "--as-nobody") {
        ++first;
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(Nobody) != 0 || setuid(Nobody) != 0))
            return Say("error\tcannot become nobody", 2);
    }
    if (argc - first < 2)
        return Say("error\tusage: store_probe [--as-nobody] open|list|hold-lock STORE [PROGRAM]", 2);
    const std::string command = argv[first], store = argv[first + 1];
    std::string error;
    if (command == "open" || command == "list") {
        CHistoryStore history;
        const HistoryAccess access = command == "open" ? HistoryAccess::ReadWrite : HistoryAccess::ReadOnly;
        if (!history.Open(store, access, error))
            return Say("error\t" + error, 1);
        if (command == "open")
            return Say("opened", 0);
        std::vector<StoredAlarm> alarms;
        if (!ListAlarms(history, AlarmListing::All, alarms, error))
            return Say("error\t" + error, 1);
        return Say("listed " + std::to_string(alarms.size()), 0);
    }
    if (command == "hold-lock" && argc - first == 3) {
        CWatchLock lock;
        WatchLockHolder holder;
        if (lock.Take(store, argv[first + 2], holder, error) != CWatchLock::Outcome::Taken)
            return Say("refused\t" + error, 3);
        Say("taken", 0);
        for (;;)
            pause();
    }
    if (command == "write-readings")
        return WriteReadings(store);
    return Say("error\tunknown command " + command, 2);
}
