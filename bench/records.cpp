// Times the record saves of a site in both formats: S clocks x M items, every value a text of its own, in
// a temporary folder, R rounds each.
//
//   records [S] [M] [R]        default 5000 clocks, 10 items, 3 rounds

#include "platform/Settings.h"
#include "site/Reading.h"
#include "site/RecordExport.h"
#include "site/Site.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <vector>

// Fills one synthetic site and its reading in memory, then saves that same data again and again,
// first as .xls and then as .xlsx, so both formats are timed on equal input. The clock runs around
// the save alone, not around building the data. A failed save ends the rounds of its format, but
// the other format still gets its turn and the exit status becomes 1.
int main(int argc, char **argv)
{
    const int clocks = argc > 1 ? std::clamp(std::atoi(argv[1]), 1, RecordSheetClockCapacity) : 5000;
    const int items = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char folder[] = "/tmp/clockadmin-bench-XXXXXX";
    if (!mkdtemp(folder)) {
        std::perror("mkdtemp");
        return 1;
    }

    Site site;
    SiteReading reading;
    for (int item = 0; item < items; ++item)
        site.ColumnCatalogue.push_back({"项目" + std::to_string(item), "", "1.0", 8});
    for (int clock = 0; clock < clocks; ++clock) {
        site.DeviceInventory.push_back({"10.1." + std::to_string(clock / 250) + "." + std::to_string(clock % 250),
                                        std::to_string(clock + 1), "A座大厅" + std::to_string(clock),
                                        std::to_string(clock % 30) + "楼", "走廊数字时钟", "NTP-9",
                                        "SW" + std::to_string(clock % 16)});
        // The outer call adds an empty optional and the inner one puts a reading in it. The
        // reference holds only until the next clock is added, which may move the elements.
        ClockReading &found = reading.Clocks.emplace_back().emplace();
        for (int item = 0; item < items; ++item)
            found.Values.push_back("一号楼时钟" + std::to_string(clock) + "-" + std::to_string(item));
    }

    std::printf("record of %d clocks x %d items, %d rounds\n", clocks, items, rounds);
    bool ok = true;
    for (const char *suffix : {"xls", "xlsx"}) {
        const std::string path = std::string(folder) + "/record." + suffix;
        std::vector<double> ms;
        for (int round = 0; round < rounds; ++round) {
            std::string error;
            const auto start = std::chrono::steady_clock::now();
            if (!WriteRecordWorkbook(site, reading, path, error)) {
                std::fprintf(stderr, "%s\n", error.c_str());
                ok = false;
                break;
            }
            ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        // With no finished round, min_element and max_element would return the end iterator, which
        // must not be dereferenced.
        if (ms.empty())
            continue;
        // The peak so far: after the .xlsx, the higher of the two.
        rusage usage = {};
        getrusage(RUSAGE_SELF, &usage);
        std::printf(".%-5s %9.0f ms min %9.0f ms max   %10ju bytes   peak memory so far %.1f MiB\n", suffix,
                    *std::min_element(ms.begin(), ms.end()), *std::max_element(ms.begin(), ms.end()),
                    static_cast<uintmax_t>(std::filesystem::file_size(path)), usage.ru_maxrss / 1024.0);
    }
    std::filesystem::remove_all(folder);
    return ok ? 0 : 1;
}
