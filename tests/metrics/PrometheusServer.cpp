/*
 * Runs a real Prometheus as a child process and puts questions to its HTTP API. The constructor
 * writes the configuration and starts the child, but does not wait for it, so WaitUntilReady must
 * succeed before Api or Query can give useful answers.
 */
#include "PrometheusServer.h"

#include "HttpGet.h"
#include "SimClockFleet.h"
#include "platform/ChildProcess.h"

#include <QJsonDocument>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

int FreeTcpPort()
{
    int port = 0;
    close(BindFreeLoopbackPort(SOCK_STREAM, port));
    return port;
}

CPrometheusServer::CPrometheusServer(const std::string &configuration)
    : m_port(FreeTcpPort())
{
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // Prometheus reads it.
    std::ofstream(m_folder.File("prometheus.yml")) << configuration;
    const int log = open(m_folder.File("prometheus.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ChildStart start;
    start.Program = "/usr/bin/prometheus";
    start.Arguments = {"--config.file=" + m_folder.File("prometheus.yml"),
                       "--storage.tsdb.path=" + m_folder.File("data"),
                       "--web.listen-address=127.0.0.1:" + std::to_string(m_port), "--log.level=warn"};
    start.Output = log;
    start.Errors = log;
    int error = 0;
    m_pid = StartChild(start, error);
    close(log);
}

CPrometheusServer::~CPrometheusServer()
{
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        // Waits for the end, so that m_folder, destroyed after this body, is not removed under a
        // running server.
        waitpid(m_pid, nullptr, 0);
    }
}

bool CPrometheusServer::WaitUntilReady()
{
    // A failed start returns false at once instead of after 120 seconds.
    return m_pid > 0 && WaitFor([&] { return HttpGet(m_port, "/-/ready").Status == 200; }, std::chrono::seconds(120));
}

std::string CPrometheusServer::Log() const
{
    return FileText(m_folder.File("prometheus.log"));
}

QJsonObject CPrometheusServer::Api(const std::string &call) const
{
    const HttpReply reply = HttpGet(m_port, "/api/v1/" + call);
    const QJsonDocument answer = QJsonDocument::fromJson(QByteArray::fromStdString(reply.Body));
    if (!answer.isObject())
        return {{"status", "no answer"}, {"http", reply.Status}, {"body", QString::fromStdString(reply.Body)}};
    return answer.object();
}

QJsonObject CPrometheusServer::Query(const std::string &expression) const
{
    // PromQL holds braces, quotes and spaces, which a URL cannot carry unencoded.
    return Api("query?query=" + UrlEncoded(expression));
}
