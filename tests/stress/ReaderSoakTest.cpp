#include "SimClockFleet.h"
#include "TestSupport.h"
#include "platform/TextCodec.h"
#include "snmp/ClockReader.h"
#include "snmp/SnmpGetValue.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

// Reads every one of these items once from the clock at peer, in order, and gives what each read gave
// (empty text for a failed read). Checks that nothing was taken for a failure on this machine's side.
struct ReaderKind
{
    const char *Name;
    std::vector<std::optional<std::string>> (*ReadClock)(const std::string &peer, const std::vector<Read> &reads);
};

void PrintTo(const ReaderKind &reader, std::ostream *os)
{
    *os << reader.Name;
}

std::optional<std::string> Outcome(bool ok, const char (&value)[SnmpValueBufferSize])
{
    if (!ok && value[0] != '\0')
        return "(failed, yet the buffer holds " + std::string(value) + ")";
    return ok ? std::optional<std::string>(value) : std::nullopt;
}

std::vector<std::optional<std::string>> ReadWithSnmpGetValue(const std::string &peer, const std::vector<Read> &reads)
{
    std::vector<std::optional<std::string>> values;
    for (const Read &read : reads) {
        char value[SnmpValueBufferSize] = {};
        values.push_back(Outcome(SnmpGetValue(peer.c_str(), read.ObjectId.c_str(), value, ReadAccessOf({})), value));
    }
    return values;
}

// As a reading reads one clock: the identifiers parsed once, one session for all the clock's items.
std::vector<std::optional<std::string>> ReadWithClockReader(const std::string &peer, const std::vector<Read> &reads)
{
    std::vector<std::string> objectIds;
    for (const Read &read : reads)
        objectIds.push_back(read.ObjectId);
    const std::unique_ptr<ClockReader> reader = SnmpClockReaders(objectIds, ReadAccessOf({}))(peer);
    std::vector<std::optional<std::string>> values;
    for (size_t item = 0; item < reads.size(); ++item) {
        char value[SnmpValueBufferSize] = {};
        values.push_back(Outcome(reader->Read(static_cast<int>(item), value), value));
    }
    if (!reader->LocalFailure().empty())
        values.assign(reads.size(), "(" + reader->LocalFailure() + ")");
    return values;
}

const ReaderKind Readers[] = {
    {"SnmpGetValue", ReadWithSnmpGetValue},
    {"SnmpClockReaders", ReadWithClockReader},
};

class ReaderSoakTest : public testing::TestWithParam<ReaderKind>
{
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Readers, ReaderSoakTest, testing::ValuesIn(Readers),
                         [](const testing::TestParamInfo<ReaderKind> &info) { return std::string(info.param.Name); });

// Every way a read can end, again and again: a text, a number, an address, a type that is not shown,
// an object the clock lacks, an identifier that does not parse. The clock reader opens a session per
// round of six, as a reading does per clock.
TEST_P(ReaderSoakTest, TenThousandReadsKeepDescriptorsAndMemoryFlat)
{
    SimClockFleet fleet;
    const std::string peer = fleet.Start(StandardClockValues(3));
    const std::vector<Read> reads = {
        {"GBK text", ClockOid(1), Utf8ToClockText("一号楼大厅时钟3", "GBK")},
        {"integer", ClockOid(21), "3"},
        {"address", ClockOid(8), "198.51.100.1"},
        {"counter", ClockOid(30), std::nullopt},
        {"missing object", ClockOid(99), std::nullopt},
        {"unparsable identifier", ".1.3.6.x.1", std::nullopt},
    };
    const int rounds = 10000 / static_cast<int>(reads.size()) + 1;
    constexpr int WarmUpRounds = 84;

    int done = 0;
    int wrong = 0;
    int descriptorsAfterWarmUp = 0;
    long memoryAfterWarmUp = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < rounds; ++round) {
        if (round == WarmUpRounds) {
            descriptorsAfterWarmUp = CountOpenDescriptors();
            memoryAfterWarmUp = MemoryKiB();
        }
        const std::vector<std::optional<std::string>> values = GetParam().ReadClock(peer, reads);
        for (size_t i = 0; i < reads.size(); ++i, ++done) {
            if (values.at(i) != reads[i].Value && wrong++ < 5)
                ADD_FAILURE() << reads[i].Name << ", read " << done << ": " << values[i].value_or("(failed)");
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const int descriptorsAtEnd = CountOpenDescriptors();
    const long memoryAtEnd = MemoryKiB();

    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(descriptorsAtEnd, descriptorsAfterWarmUp);
    EXPECT_LT(memoryAtEnd - memoryAfterWarmUp, 2048);
    std::printf("%s: reads: %d in %.1f s (%d kinds of answer), wrong results: %d, open descriptors after %d reads / at "
                "the end: %d / %d, %s after %d reads / at the end: %ld / %ld KiB (growth %ld KiB)\n",
                GetParam().Name, done, seconds, static_cast<int>(reads.size()), wrong,
                WarmUpRounds * static_cast<int>(reads.size()), descriptorsAfterWarmUp, descriptorsAtEnd, MemoryMeasure,
                WarmUpRounds * static_cast<int>(reads.size()), memoryAfterWarmUp, memoryAtEnd,
                memoryAtEnd - memoryAfterWarmUp);
}
