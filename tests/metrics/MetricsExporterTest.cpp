/*
 * Starts a real exporter on the loopback, scrapes it over HTTP while readings are published, and
 * checks that a scrape does not mix two readings. The test data makes this visible: in reading k
 * all clocks have the value k, and k readings have been published by then, so the values and the
 * counter of one scrape must agree. The final text also goes through a metrics checker, and a
 * second exporter is tried on the occupied port.
 */
#include "HttpGet.h"
#include "PromTool.h"
#include "ScrapeText.h"

#include "metrics/MetricsExporter.h"
#include "site/Site.h"
#include "watch/Alarm.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using namespace std::chrono_literals;
using TimePoint = std::chrono::system_clock::time_point;

const TimePoint Started = TimePoint(std::chrono::seconds(1772600000));
constexpr int Clocks = 50;

Site FleetSite()
{
    Site site;
    site.ColumnCatalogue = {{"亮度等级", ".1.3.6.1.4.1.12.807.3.1.1.2.21.0", "1.0", 10}};
    // The index goes into both the port and the number, so no two clocks share an address or a
    // number.
    for (int i = 0; i < Clocks; ++i)
        site.DeviceInventory.push_back({"127.0.0.1:" + std::to_string(20000 + i), std::to_string(1000 + i), "一号楼",
                                        "1层", "", "", ""});
    return site;
}

// Reading k: every clock answers k.
SiteReading ReadingNumber(int k)
{
    SiteReading reading;
    reading.Started = Started + std::chrono::seconds(k);
    for (int i = 0; i < Clocks; ++i)
        reading.Clocks.push_back(ClockReading{{std::to_string(k)}, std::nullopt, reading.Started});
    return reading;
}

// The values of the scrape's clocks and the readings it counts: one snapshot shows one reading.
void ExpectOneReading(const std::string &scrape)
{
    // -1 stands for a counter that was not found, which the check below tells apart from a counter
    // at 0.
    double readings = -1;
    std::vector<double> values;
    for (const auto &[name, value] : ScrapeSamples(scrape)) {
        if (name.starts_with("clockadmin_readings_total{"))
            readings = value;
        else if (name.starts_with("clockadmin_clock_value{"))
            values.push_back(value);
    }
    ASSERT_GE(readings, 0) << scrape;
    // A scrape may come before the first Publish; then there must be no clock values at all.
    if (readings == 0) {
        EXPECT_TRUE(values.empty());
        return;
    }
    // The count is checked first, as a scrape with clocks missing could otherwise pass the
    // comparison below.
    ASSERT_EQ(values.size(), static_cast<size_t>(Clocks)) << scrape;
    for (const double value : values)
        EXPECT_EQ(value, readings);
}

} // namespace

TEST(MetricsExporter, ServesTheWatchBeforeItsFirstReadingAndThenEachReadingWholeWhileReadingsComeIn)
{
    std::string error;
    // Port 0 lets the system choose a free one; the port really taken is read back from the
    // exporter.
    const std::unique_ptr<CMetricsExporter> exporter = CMetricsExporter::Start({"127.0.0.1", 0}, {"总部", 60s, Started},
                                                                               error);
    ASSERT_TRUE(exporter) << error;
    const int port = exporter->Address().Port;
    ASSERT_GT(port, 0);
    EXPECT_EQ(exporter->Address().Text(), "127.0.0.1:" + std::to_string(port));

    HttpReply first = HttpGet(port, "/metrics");
    ASSERT_EQ(first.Status, 200) << first.Body;
    EXPECT_TRUE(first.Headers["content-type"].starts_with("text/plain")) << first.Headers["content-type"];
    EXPECT_NE(first.Body.find("clockadmin_readings_total{site=\"总部\"} 0\n"), std::string::npos) << first.Body;
    // Before a reading there is nothing to say about clocks, so their metrics are absent, not 0.
    EXPECT_EQ(first.Body.find("clockadmin_clock_up"), std::string::npos);
    EXPECT_EQ(HttpGet(port, "/").Status, 404);

    // The watch hands over readings as fast as it can while two scrapers ask all the time: every scrape
    // shows one reading whole, and the last one once the watch is done.
    const Site site = FleetSite();
    constexpr int Readings = 300;
    std::atomic<bool> done = false;
    std::atomic<int> scrapes = 0;
    auto scraper = [&] {
        for (bool last = false; !last;) {
            // The flag is read before the request, so a scraper's last scrape begins after all
            // readings were published. The loop also runs at least once per thread, which gives
            // the two scrapes expected below.
            last = done;
            const HttpReply reply = HttpGet(port, "/metrics");
            // A fatal failure leaves just this lambda and so ends this thread's scraping; both
            // threads can still be joined.
            ASSERT_EQ(reply.Status, 200);
            ExpectOneReading(reply.Body);
            ++scrapes;
        }
    };
    std::thread one(scraper), two(scraper);
    // Counts from 1 so that the k-th Publish carries the value k. The end passed is 4 s after the
    // reading's start, which is the duration checked below.
    for (int k = 1; k <= Readings; ++k)
        exporter->Publish(site, ReadingNumber(k), {}, Started + std::chrono::seconds(k) + 4s);
    done = true;
    one.join();
    two.join();
    EXPECT_GE(scrapes, 2);

    const HttpReply last = HttpGet(port, "/metrics");
    EXPECT_NE(last.Body.find("clockadmin_readings_total{site=\"总部\"} 300\n"), std::string::npos);
    EXPECT_NE(last.Body.find("clockadmin_reading_duration_seconds{site=\"总部\"} 4\n"), std::string::npos);
    const ToolRun checked = CheckMetrics(last.Body);
    EXPECT_EQ(checked.Status, 0) << checked.Output;

    // A second server cannot take the port, and says why.
    const std::unique_ptr<CMetricsExporter> second = CMetricsExporter::Start({"127.0.0.1", port},
                                                                             {"总部", 60s, Started}, error);
    // The first exporter is still alive and holds the port, so the start must fail with a null
    // result and fill in the error.
    EXPECT_FALSE(second);
    EXPECT_EQ(error, "指标服务无法在 127.0.0.1:" + std::to_string(port) + " 上监听：端口已被占用");
}
