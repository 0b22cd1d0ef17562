#pragma once

#include "metrics/MetricsSnapshot.h"

#include <prometheus/collectable.h>

#include <memory>
#include <mutex>

// What the metrics server asks at each scrape: the families of the snapshot it was last given. The
// watch hands over a finished snapshot and goes on; a scrape takes the snapshot it finds and renders it
// on the server's thread, so neither waits for the other beyond the exchange of a pointer.
class CMetricsCollector : public prometheus::Collectable
{
public:
    explicit CMetricsCollector(std::shared_ptr<const MetricsSnapshot> snapshot);

    void Publish(std::shared_ptr<const MetricsSnapshot> snapshot);
    std::vector<prometheus::MetricFamily> Collect() const override;

private:
    std::shared_ptr<const MetricsSnapshot> Current() const;

    mutable std::mutex m_mutex;
    std::shared_ptr<const MetricsSnapshot> m_snapshot;
};
