#include "store/WatchSnapshot.h"

#include "store/SqlStatement.h"
#include "store/StoreError.h"

#include <cstring>
#include <map>
#include <sqlite3.h>

namespace {

using std::chrono::system_clock;

// Little-endian whole numbers and length-prefixed texts, after a tag that names the format's version.
constexpr std::string_view SnapshotTag = "CAWATCH1";

int64_t Microseconds(system_clock::time_point moment)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(moment.time_since_epoch()).count();
}

system_clock::time_point FromMicroseconds(int64_t microseconds)
{
    return system_clock::time_point(
        std::chrono::duration_cast<system_clock::duration>(std::chrono::microseconds(microseconds)));
}

class CWriter
{
public:
    void Number(int64_t value)
    {
        for (int i = 0; i < 8; ++i)
            Bytes.push_back(static_cast<char>((static_cast<uint64_t>(value) >> (8 * i)) & 0xff));
    }
    void Text(const std::string &text)
    {
        Number(static_cast<int64_t>(text.size()));
        Bytes += text;
    }
    std::string Bytes;
};

class CReader
{
public:
    explicit CReader(std::string_view bytes)
        : m_bytes(bytes)
    {
    }
    bool Number(int64_t &value)
    {
        if (m_bytes.size() < 8)
            return false;
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i)
            bits |= static_cast<uint64_t>(static_cast<unsigned char>(m_bytes[i])) << (8 * i);
        m_bytes.remove_prefix(8);
        value = static_cast<int64_t>(bits);
        return true;
    }
    // A count of things that each take at least one byte more: never more than the bytes left.
    bool Count(size_t &count)
    {
        int64_t value = 0;
        if (!Number(value) || value < 0 || static_cast<uint64_t>(value) > m_bytes.size())
            return false;
        count = static_cast<size_t>(value);
        return true;
    }
    bool Text(std::string &text)
    {
        size_t size = 0;
        if (!Count(size))
            return false;
        text.assign(m_bytes.substr(0, size));
        m_bytes.remove_prefix(size);
        return true;
    }
    bool Tag(std::string_view tag)
    {
        if (m_bytes.substr(0, tag.size()) != tag)
            return false;
        m_bytes.remove_prefix(tag.size());
        return true;
    }
    bool AtEnd() const { return m_bytes.empty(); }

private:
    std::string_view m_bytes;
};

bool ReadClock(CReader &reader, ClockReading &clock)
{
    int64_t readAt = 0;
    int64_t failed = 0;
    size_t values = 0;
    if (!reader.Number(readAt) || !reader.Number(failed) || !reader.Count(values))
        return false;
    clock.ReadAt = FromMicroseconds(readAt);
    if (failed >= 0)
        clock.FailedItem = static_cast<size_t>(failed);
    clock.Values.resize(values);
    clock.Timings.resize(values);
    for (size_t j = 0; j < values; ++j) {
        int64_t answered = 0;
        int64_t roundTrip = 0;
        if (!reader.Text(clock.Values[j]) || !reader.Number(answered) || !reader.Number(roundTrip))
            return false;
        clock.Timings[j] = ValueTiming{FromMicroseconds(answered), std::chrono::microseconds(roundTrip)};
    }
    return true;
}

bool ReadSnapshot(std::string_view bytes, WatchSnapshot &snapshot)
{
    CReader reader(bytes);
    int64_t started = 0;
    int64_t ended = 0;
    size_t clocks = 0;
    if (!reader.Tag(SnapshotTag) || !reader.Number(started) || !reader.Number(ended) || !reader.Count(clocks))
        return false;
    snapshot.Reading.Started = FromMicroseconds(started);
    snapshot.Ended = FromMicroseconds(ended);
    snapshot.Clocks.resize(clocks);
    snapshot.Reading.Clocks.resize(clocks);
    for (size_t i = 0; i < clocks; ++i) {
        int64_t present = 0;
        if (!reader.Text(snapshot.Clocks[i].Ip) || !reader.Text(snapshot.Clocks[i].Number) || !reader.Number(present))
            return false;
        if (present != 0 && !ReadClock(reader, snapshot.Reading.Clocks[i].emplace()))
            return false;
    }
    return reader.AtEnd();
}

} // namespace

std::string WatchSnapshotData(const Site &site, const SiteReading &reading, system_clock::time_point ended)
{
    CWriter writer;
    writer.Bytes = SnapshotTag;
    const size_t clocks = std::min(site.DeviceInventory.size(), reading.Clocks.size());
    writer.Number(Microseconds(reading.Started));
    writer.Number(Microseconds(ended));
    writer.Number(static_cast<int64_t>(clocks));
    for (size_t i = 0; i < clocks; ++i) {
        writer.Text(site.DeviceInventory[i].IpText);
        writer.Text(site.DeviceInventory[i].Number);
        const std::optional<ClockReading> &clock = reading.Clocks[i];
        writer.Number(clock.has_value());
        if (!clock)
            continue;
        writer.Number(Microseconds(clock->ReadAt));
        writer.Number(clock->FailedItem ? static_cast<int64_t>(*clock->FailedItem) : -1);
        writer.Number(static_cast<int64_t>(clock->Values.size()));
        for (size_t j = 0; j < clock->Values.size(); ++j) {
            const ValueTiming timing = clock->TimingOf(j);
            writer.Text(clock->Values[j]);
            writer.Number(Microseconds(timing.AnsweredAt));
            writer.Number(timing.RoundTrip.count());
        }
    }
    return std::move(writer.Bytes);
}

bool LoadWatchSnapshot(CHistoryStore &store, int64_t afterId, std::optional<WatchSnapshot> &snapshot,
                       std::string &error)
{
    snapshot.reset();
    CSqlStatement query(store.Handle(), "SELECT reading_id, data FROM watch_snapshot WHERE id = 1 AND reading_id > ?");
    query.Bind(1, afterId);
    const int result = query.Step();
    if (result == SQLITE_DONE)
        return true;
    if (result != SQLITE_ROW) {
        error = store.ErrorText(result);
        return false;
    }
    WatchSnapshot loaded;
    loaded.ReadingId = query.Integer(0);
    if (!ReadSnapshot(query.Blob(1), loaded)) {
        error = StoreName(store.Path()) + "中监视程序的最新读取已损坏";
        return false;
    }
    snapshot = std::move(loaded);
    return true;
}

SiteReading SnapshotForSite(const WatchSnapshot &snapshot, const Site &site)
{
    std::map<std::pair<std::string_view, std::string_view>, size_t> positions;
    for (size_t i = 0; i < snapshot.Clocks.size(); ++i)
        positions.emplace(std::pair<std::string_view, std::string_view>(snapshot.Clocks[i].Ip,
                                                                        snapshot.Clocks[i].Number),
                          i);
    SiteReading reading;
    reading.Started = snapshot.Reading.Started;
    reading.Clocks.resize(site.DeviceInventory.size());
    for (size_t i = 0; i < site.DeviceInventory.size(); ++i) {
        const InventoryClock &clock = site.DeviceInventory[i];
        if (const auto found = positions.find({clock.IpText, clock.Number}); found != positions.end())
            reading.Clocks[i] = snapshot.Reading.Clocks[found->second];
    }
    return reading;
}
