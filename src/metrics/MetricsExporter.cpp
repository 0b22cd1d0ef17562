/*
 * Runs an embedded Prometheus HTTP server for the watch and feeds it finished readings. Start
 * opens the port and only then registers the collector, which already holds a start snapshot, so a
 * scrape that comes before the first reading has something to render. Publish builds a new
 * snapshot from a reading and swaps it into that collector, the one object shared with the
 * server's threads.
 */
#include "metrics/MetricsExporter.h"

#include "metrics/MetricsCollector.h"
#include "platform/SystemError.h"

#include <prometheus/exposer.h>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Scrapes from two servers at once (a pair of Prometheus servers) are served side by side.
constexpr size_t ServerThreads = 2;

// Why the server could not listen: the embedded server says only that it could not, so the address is
// tried once more here for the system's reason.
std::string ListenFailure(const MetricsAddress &address)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return SystemErrorText(errno);
    // Without SO_REUSEADDR, connections of an earlier run still in TIME_WAIT could make bind fail
    // with EADDRINUSE and give the wrong reason.
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in socketAddress{};
    socketAddress.sin_family = AF_INET;
    socketAddress.sin_port = htons(static_cast<uint16_t>(address.Port));
    inet_pton(AF_INET, address.Host.c_str(), &socketAddress.sin_addr);
    std::string reason = "无法监听";
    // When this bind succeeds, the general text above stays as the reason.
    if (bind(fd, reinterpret_cast<sockaddr *>(&socketAddress), sizeof socketAddress) != 0)
        reason = errno == EADDRINUSE ? "端口已被占用" : SystemErrorText(errno);
    close(fd);
    return reason;
}

} // namespace

CMetricsExporter::CMetricsExporter(const MetricsAddress &address, const MetricsSite &watch)
    : m_address(address)
    , m_watch(watch)
    , m_collector(std::make_shared<CMetricsCollector>(std::make_shared<MetricsSnapshot>(WatchStartSnapshot(watch))))
{
}

CMetricsExporter::~CMetricsExporter() = default;

std::unique_ptr<CMetricsExporter> CMetricsExporter::Start(const MetricsAddress &address, const MetricsSite &watch,
                                                          std::string &error)
{
    std::unique_ptr<CMetricsExporter> exporter(new CMetricsExporter(address, watch));
    try {
        exporter->m_exposer = std::make_unique<prometheus::Exposer>(address.Text(), ServerThreads);
    } catch (const std::exception &) {
        error = "指标服务无法在 " + address.Text() + " 上监听：" + ListenFailure(address);
        return nullptr;
    }
    const std::vector<int> ports = exporter->m_exposer->GetListeningPorts();
    if (!ports.empty())
        exporter->m_address.Port = ports.front();
    // The exposer keeps only a weak pointer to the collector, so m_collector must own it for as
    // long as scrapes are served.
    exporter->m_exposer->RegisterCollectable(exporter->m_collector);
    return exporter;
}

void CMetricsExporter::Publish(const Site &site, const SiteReading &reading, const std::vector<Alarm> &active,
                               std::chrono::system_clock::time_point finished)
{
    // The count rises before the call, so the first reading is number 1. No lock guards it: calls
    // to Publish must not overlap.
    m_collector->Publish(std::make_shared<const MetricsSnapshot>(FinishedReadingSnapshot(m_watch, ++m_readings, site,
                                                                                         reading, active, finished)));
}
