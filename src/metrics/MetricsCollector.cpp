#include "metrics/MetricsCollector.h"

#include "metrics/MetricsRendering.h"

CMetricsCollector::CMetricsCollector(std::shared_ptr<const MetricsSnapshot> snapshot)
    : m_snapshot(std::move(snapshot))
{
}

void CMetricsCollector::Publish(std::shared_ptr<const MetricsSnapshot> snapshot)
{
    std::lock_guard lock(m_mutex);
    // The old snapshot is freed after the lock is let go: here, or by a scrape that still renders it.
    m_snapshot.swap(snapshot);
}

std::shared_ptr<const MetricsSnapshot> CMetricsCollector::Current() const
{
    std::lock_guard lock(m_mutex);
    return m_snapshot;
}

std::vector<prometheus::MetricFamily> CMetricsCollector::Collect() const
{
    return RenderMetrics(*Current());
}
