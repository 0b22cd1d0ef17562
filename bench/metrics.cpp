// Times the watch's metrics for a large site: S clocks (default 5000) x 10 items, of which K are numbers
// (default 4), with a 时差 rule on the clock's time, a tenth of the clocks silent and A active alarms
// (default 500). It prints the series and the size of a scrape, the watch's hand-over of a finished
// reading (the snapshot) and the rendering of a scrape (the metric families and their text), each over R
// rounds; then whole scrapes over HTTP from the embedded server on 127.0.0.1 (plain and gzip), and the
// hand-overs again while two scrapers ask without pause, to show that a scrape never holds up the watch.
//
// With --sites N it then serves N such sites (N watches' servers in this process, each its own site name)
// to Debian's Prometheus on 127.0.0.1, scraping each every 15 s for M minutes (default 3), and prints what
// Prometheus itself says it holds: series, samples a second, memory, the longest scrape and its data on disk.
//
//   build/bench/metrics [S] [--numbers K] [--alarms A] [--rounds R] [--sites N [--minutes M]]

#include "HttpGet.h"
#include "PrometheusServer.h"

#include "metrics/MetricsExporter.h"
#include "metrics/MetricsRendering.h"
#include "platform/Clock.h"
#include "site/Site.h"
#include "watch/Alarm.h"

#include <prometheus/text_serializer.h>

#include <QJsonArray>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

using Steady = std::chrono::steady_clock;
using TimePoint = std::chrono::system_clock::time_point;
constexpr int Items = 10;

const char *const Buildings[] = {"一号楼", "二号楼", "三号楼", "四号楼", "综合楼", "实验楼"};
const char *const Rooms[] = {"大厅", "办公区东侧", "机房入口", "会议室", "走廊电梯口", "调度室"};

Site MakeSite(int clocks, int numbers)
{
    Site site;
    site.Settings.SiteName = "华东区域总部园区";
    for (int clock = 0; clock < clocks; ++clock) {
        site.DeviceInventory.push_back({"10.20." + std::to_string(clock / 250) + "." + std::to_string(clock % 250 + 2),
                                        std::to_string(1000 + clock),
                                        std::string(Buildings[clock / 7 % 6]) + Rooms[clock % 6],
                                        std::to_string(clock % 20 + 1) + "层", "走廊正门上方", "双面数显",
                                        "SW-" + std::to_string(clock / 48)});
    }
    CatalogueItem time{"时钟时间", ".1.3.6.1.4.1.12.807.3.1.1.2.1.0", "1.0", 10};
    time.Rule = ParseHealthRule("时差±2").Rule;
    CatalogueItem sync{"同步状态", ".1.3.6.1.4.1.12.807.3.1.1.2.10.0", "1.0", 10};
    sync.Rule = ParseHealthRule("=已同步|同步中").Rule;
    site.ColumnCatalogue = {time, sync};
    for (int item = 2; item < Items; ++item) {
        const bool number = item - 2 < numbers;
        site.ColumnCatalogue.push_back({(number ? "计数" : "文字") + std::to_string(item),
                                        ".1.3.6.1.4.1.12.807.3.1.1.2." + std::to_string(20 + item) + ".0", "1.0", 5});
    }
    return site;
}

SiteReading MakeReading(const Site &site, int numbers, TimePoint at)
{
    SiteReading reading{at - std::chrono::seconds(5), {}};
    const std::string now = FormatLocalTime(at, "%Y-%m-%d %H:%M:%S");
    for (size_t clock = 0; clock < site.DeviceInventory.size(); ++clock) {
        ClockReading found;
        found.ReadAt = at;
        if (clock % 10 == 3) {
            found.FailedItem = 0;
        } else {
            found.Values = {now, "已同步"};
            for (int item = 2; item < Items; ++item)
                found.Values.push_back(item - 2 < numbers ? std::to_string(clock % 21)
                                                          : "V2.4.1-" + std::to_string(item));
            found.Timings.assign(found.Values.size(), {at, std::chrono::microseconds(1500)});
        }
        reading.Clocks.emplace_back(std::move(found));
    }
    return reading;
}

std::vector<Alarm> MakeAlarms(const Site &site, int count, TimePoint at)
{
    std::vector<Alarm> alarms;
    for (int i = 0; i < count && i * 10 + 3 < static_cast<int>(site.DeviceInventory.size()); ++i) {
        const InventoryClock &clock = site.DeviceInventory[static_cast<size_t>(i * 10 + 3)];
        alarms.push_back({i + 1, clock.IpText, clock.Number, clock.Location, LostContactItem, "", "", at,
                          std::nullopt});
    }
    return alarms;
}

double Milliseconds(Steady::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

struct Figures
{
    std::vector<double> Times;
    void Add(Steady::duration duration) { Times.push_back(Milliseconds(duration)); }
    double Median()
    {
        std::sort(Times.begin(), Times.end());
        return Times.empty() ? 0 : Times[Times.size() / 2];
    }
    double Max() const { return Times.empty() ? 0 : *std::max_element(Times.begin(), Times.end()); }
    void Print(const char *what)
    {
        std::printf("%-44s median %8.1f ms   max %8.1f ms   (%zu rounds)\n", what, Median(), Max(), Times.size());
    }
};

long PeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// A figure of Prometheus's own metrics ("prometheus_tsdb_head_series"), summed over its series; -1
// when it has none.
double OwnFigure(const CPrometheusServer &prometheus, const std::string &name)
{
    double sum = -1;
    const std::string text = HttpGet(prometheus.Port(), "/metrics").Body;
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find('\n', at), text.size());
        const std::string line = text.substr(at, end - at);
        if (line.starts_with(name) && (line[name.size()] == ' ' || line[name.size()] == '{'))
            sum = std::max(sum, 0.0) + std::strtod(line.c_str() + line.rfind(' ') + 1, nullptr);
        at = end + 1;
    }
    return sum;
}

// The longest scrape of the last minute, from the series Prometheus keeps of each scrape.
double LongestScrape(const CPrometheusServer &prometheus)
{
    const QJsonArray result = prometheus
                                  .Query("max(max_over_time(scrape_duration_seconds{job=\"clockadmin\"}[1m]))")["data"]
                                  .toObject()["result"]
                                  .toArray();
    return result.isEmpty() ? -1 : result[0].toObject()["value"].toArray()[1].toString().toDouble();
}

// Serves sites copies of the site, each under a name of its own, to a Prometheus that scrapes them every
// 15 s for minutes, and prints what it holds.
int ServeToPrometheus(const Site &site, const SiteReading &reading, const std::vector<Alarm> &active, int sites,
                      int minutes)
{
    std::vector<std::unique_ptr<CMetricsExporter>> exporters;
    std::string targets;
    const TimePoint now = Clock::Current().Now();
    for (int i = 0; i < sites; ++i) {
        std::string error;
        exporters.push_back(CMetricsExporter::Start({"127.0.0.1", 0},
                                                    {"站点" + std::to_string(i + 1), std::chrono::seconds(60), now},
                                                    error));
        if (!exporters.back()) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        exporters.back()->Publish(site, reading, active, now);
        targets += std::string(i ? ", " : "") + "'127.0.0.1:" + std::to_string(exporters.back()->Address().Port) + "'";
    }
    CPrometheusServer prometheus("global:\n  scrape_interval: 15s\n  scrape_timeout: 10s\nscrape_configs:\n"
                                 "  - job_name: clockadmin\n    static_configs:\n      - targets: ["
                                 + targets + "]\n");
    if (!prometheus.WaitUntilReady()) {
        std::fprintf(stderr, "Prometheus did not start:\n%s\n", prometheus.Log().c_str());
        return 1;
    }
    std::printf("Prometheus on 127.0.0.1:%d scrapes %d sites of %zu clocks every 15 s for %d minutes\n",
                prometheus.Port(), sites, site.DeviceInventory.size(), minutes);
    double appended = 0;
    for (int minute = 1; minute <= minutes; ++minute) {
        appended = OwnFigure(prometheus, "prometheus_tsdb_head_samples_appended_total");
        std::this_thread::sleep_for(std::chrono::minutes(1));
        // A reading a minute at every site, as the watches make them.
        for (const std::unique_ptr<CMetricsExporter> &exporter : exporters)
            exporter->Publish(site, reading, active, Clock::Current().Now());
        std::printf("minute %d: %.0f series in the head, resident memory %.0f MiB, longest scrape %.3f s\n", minute,
                    OwnFigure(prometheus, "prometheus_tsdb_head_series"),
                    OwnFigure(prometheus, "process_resident_memory_bytes") / 1048576, LongestScrape(prometheus));
    }
    std::printf("samples appended a second (last minute): %.0f; Prometheus's processor time %.1f s in all\n",
                (OwnFigure(prometheus, "prometheus_tsdb_head_samples_appended_total") - appended) / 60,
                OwnFigure(prometheus, "process_cpu_seconds_total"));
    return 0;
}

int IntOption(int argc, char **argv, int &i)
{
    if (i + 1 >= argc) {
        std::fprintf(stderr, "%s needs a value\n", argv[i]);
        std::exit(2);
    }
    return std::atoi(argv[++i]);
}

} // namespace

int main(int argc, char **argv)
{
    int clocks = 5000, numbers = 4, alarms = 500, rounds = 20, sites = 0, minutes = 3;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--numbers"))
            numbers = std::clamp(IntOption(argc, argv, i), 0, Items - 2);
        else if (!std::strcmp(argv[i], "--alarms"))
            alarms = IntOption(argc, argv, i);
        else if (!std::strcmp(argv[i], "--rounds"))
            rounds = std::max(1, IntOption(argc, argv, i));
        else if (!std::strcmp(argv[i], "--sites"))
            sites = std::max(0, IntOption(argc, argv, i));
        else if (!std::strcmp(argv[i], "--minutes"))
            minutes = std::max(1, IntOption(argc, argv, i));
        else
            clocks = std::max(1, std::atoi(argv[i]));
    }
    const TimePoint now = Clock::Current().Now();
    const Site site = MakeSite(clocks, numbers);
    const SiteReading reading = MakeReading(site, numbers, now);
    const std::vector<Alarm> active = MakeAlarms(site, alarms, now);
    const MetricsSite watch = MetricsSiteOf(site, std::chrono::seconds(60), now);
    std::printf("%d clocks x %d items (%d numbers, a 时差 rule), %d silent, %zu active alarms\n", clocks, Items,
                numbers, (clocks + 6) / 10, active.size());

    Figures handOver, families, text;
    size_t bytes = 0, series = 0;
    for (int round = 0; round < rounds; ++round) {
        const Steady::time_point start = Steady::now();
        const MetricsSnapshot snapshot = FinishedReadingSnapshot(watch, 1, site, reading, active, now);
        const Steady::time_point made = Steady::now();
        const std::vector<prometheus::MetricFamily> rendered = RenderMetrics(snapshot);
        const Steady::time_point collected = Steady::now();
        const std::string scrape = prometheus::TextSerializer().Serialize(rendered);
        const Steady::time_point written = Steady::now();
        handOver.Add(made - start);
        families.Add(collected - made);
        text.Add(written - collected);
        bytes = scrape.size();
        series = 0;
        for (const prometheus::MetricFamily &family : rendered)
            series += family.metric.size();
    }
    std::printf("scrape: %zu series (%.1f a clock), %zu bytes (%.2f MB, %.0f bytes a series)\n", series,
                static_cast<double>(series) / clocks, bytes, bytes / 1e6, static_cast<double>(bytes) / series);
    handOver.Print("hand-over of a reading (snapshot)");
    families.Print("scrape: metric families from the snapshot");
    text.Print("scrape: text format");

    std::string error;
    const std::unique_ptr<CMetricsExporter> exporter = CMetricsExporter::Start({"127.0.0.1", 0}, watch, error);
    if (!exporter) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const int port = exporter->Address().Port;
    exporter->Publish(site, reading, active, now);
    Figures plain, gzip;
    size_t plainBytes = 0, gzipBytes = 0;
    for (int round = 0; round < rounds; ++round) {
        Steady::time_point start = Steady::now();
        plainBytes = HttpGet(port, "/metrics").Body.size();
        plain.Add(Steady::now() - start);
        start = Steady::now();
        gzipBytes = HttpGet(port, "/metrics", "Accept-Encoding: gzip\r\n").Body.size();
        gzip.Add(Steady::now() - start);
    }
    std::printf("scrape over HTTP: %zu bytes plain, %zu bytes gzip (%.1f%%)\n", plainBytes, gzipBytes,
                100.0 * static_cast<double>(gzipBytes) / static_cast<double>(plainBytes));
    plain.Print("whole scrape over HTTP, plain");
    gzip.Print("whole scrape over HTTP, gzip (as Prometheus asks)");

    // Two Prometheus servers scraping without pause while the watch hands over reading after reading.
    std::atomic<bool> done = false;
    std::atomic<int> scrapes = 0;
    auto scraper = [&] {
        while (!done) {
            HttpGet(port, "/metrics", "Accept-Encoding: gzip\r\n");
            ++scrapes;
        }
    };
    Figures busy;
    {
        std::thread one(scraper), two(scraper);
        for (int round = 0; round < rounds * 5; ++round) {
            const Steady::time_point start = Steady::now();
            exporter->Publish(site, reading, active, now);
            busy.Add(Steady::now() - start);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        done = true;
        one.join();
        two.join();
    }
    busy.Print("hand-over while two scrapers ask");
    std::printf("scrapes meanwhile: %d; peak memory %ld MiB\n", scrapes.load(), PeakMegabytes());
    return sites > 0 ? ServeToPrometheus(site, reading, active, sites, minutes) : 0;
}
