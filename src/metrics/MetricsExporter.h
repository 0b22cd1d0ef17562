#pragma once

#include "metrics/MetricsAddress.h"
#include "metrics/MetricsSnapshot.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace prometheus {
class Exposer;
}
class CMetricsCollector;

// The watch's metrics server: Prometheus's text format at http://ADDRESS:PORT/metrics, served by
// prometheus-cpp's embedded server on threads of its own, from the snapshot of the last finished reading.
class CMetricsExporter
{
public:
    // Listens at address; none, with the reason in error, when it cannot.
    static std::unique_ptr<CMetricsExporter> Start(const MetricsAddress &address, const MetricsSite &watch,
                                                   std::string &error);
    ~CMetricsExporter();

    // Where it listens, with the port it got for port 0.
    const MetricsAddress &Address() const { return m_address; }

    // Hands over a finished reading of the site, judged, with the alarms active after it: the scrapes
    // from now on show it. Returns once the snapshot is made; no scrape is waited for.
    void Publish(const Site &site, const SiteReading &reading, const std::vector<Alarm> &active,
                 std::chrono::system_clock::time_point finished);

private:
    CMetricsExporter(const MetricsAddress &address, const MetricsSite &watch);

    MetricsAddress m_address;
    MetricsSite m_watch;
    uint64_t m_readings = 0;
    std::shared_ptr<CMetricsCollector> m_collector;
    // Last: its threads stop before the collector goes.
    std::unique_ptr<prometheus::Exposer> m_exposer;
};
