#include "SimClockFleet.h"
#include "TestSupport.h"
#include "platform/TextCodec.h"
#include "snmp/SnmpGetValue.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer's allocator interface; GCC ships the library but not its header.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

#if defined(__SANITIZE_ADDRESS__)
// Freed blocks wait in the address sanitizer's quarantine, which makes resident memory grow by itself;
// the heap that is still allocated is what a leak would grow.
const char *const MemoryMeasure = "allocated heap";

long MemoryKiB()
{
    return static_cast<long>(__sanitizer_get_current_allocated_bytes() / 1024);
}
#else
const char *const MemoryMeasure = "resident memory";

long MemoryKiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    ADD_FAILURE() << "no VmRSS in /proc/self/status";
    return 0;
}
#endif

struct Read
{
    const char *Name;
    std::string ObjectId;
    std::optional<std::string> Value; // nothing: the read fails
};

} // namespace

// Every way a read can end, again and again: a text, a number, an address, a type that is not shown,
// an object the clock lacks, an identifier that does not parse.
TEST(ReaderSoakTest, TenThousandReadsKeepDescriptorsAndMemoryFlat)
{
    SimClockFleet fleet;
    const std::string peer = fleet.Start(StandardClockValues(3));
    const Read reads[] = {
        {"GBK text", ClockOid(1), Utf8ToClockText("一号楼大厅时钟3")},
        {"integer", ClockOid(21), "3"},
        {"address", ClockOid(8), "198.51.100.1"},
        {"counter", ClockOid(30), std::nullopt},
        {"missing object", ClockOid(99), std::nullopt},
        {"unparsable identifier", ".1.3.6.x.1", std::nullopt},
    };
    constexpr int Total = 10000;
    constexpr int WarmUp = 500;

    int wrong = 0;
    int descriptorsAfterWarmUp = 0;
    long memoryAfterWarmUp = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < Total; ++i) {
        if (i == WarmUp) {
            descriptorsAfterWarmUp = CountOpenDescriptors();
            memoryAfterWarmUp = MemoryKiB();
        }
        const Read &read = reads[i % std::size(reads)];
        char value[SnmpValueBufferSize] = {};
        const bool ok = SnmpGetValue(peer.c_str(), read.ObjectId.c_str(), value);
        const bool right = read.Value ? ok && value == *read.Value : !ok && value[0] == '\0';
        if (!right && wrong++ < 5)
            ADD_FAILURE() << read.Name << ", read " << i << ": " << (ok ? value : "(failed)");
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const int descriptorsAtEnd = CountOpenDescriptors();
    const long memoryAtEnd = MemoryKiB();

    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(descriptorsAtEnd, descriptorsAfterWarmUp);
    EXPECT_LT(memoryAtEnd - memoryAfterWarmUp, 2048);
    std::printf("reads: %d in %.1f s (%d kinds of answer), wrong results: %d, open descriptors after %d reads / at the "
                "end: %d / %d, %s after %d reads / at the end: %ld / %ld KiB (growth %ld KiB)\n",
                Total, seconds, static_cast<int>(std::size(reads)), wrong, WarmUp, descriptorsAfterWarmUp,
                descriptorsAtEnd, MemoryMeasure, WarmUp, memoryAfterWarmUp, memoryAtEnd, memoryAtEnd - memoryAfterWarmUp);
}
