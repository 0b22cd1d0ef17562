#pragma once

#include "TestSupport.h"

#include <QJsonObject>

#include <string>
#include <sys/types.h>

// Debian's Prometheus (/usr/bin/prometheus) on 127.0.0.1 with a free port, its data in a temporary
// folder, running the configuration given (its rule files named by absolute paths). Stopped when the
// object goes.
class CPrometheusServer
{
public:
    explicit CPrometheusServer(const std::string &configuration);
    ~CPrometheusServer();
    CPrometheusServer(const CPrometheusServer &) = delete;
    CPrometheusServer &operator=(const CPrometheusServer &) = delete;

    // Whether it answers "ready"; its log says why not.
    bool WaitUntilReady();
    int Port() const { return m_port; }
    std::string Log() const;

    // The JSON answer of the HTTP API to GET /api/v1/<call> ("query?query=..."), or an object with
    // "status" "no answer" and the HTTP status in "http".
    QJsonObject Api(const std::string &call) const;
    // The answer to an instant query of expression: "status", and the result in "data".
    QJsonObject Query(const std::string &expression) const;

private:
    TemporaryFolder m_folder;
    int m_port = 0;
    pid_t m_pid = -1;
};

// A free TCP port on 127.0.0.1 (bound and released).
int FreeTcpPort();
