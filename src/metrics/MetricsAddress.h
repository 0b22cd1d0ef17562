#pragma once

#include <optional>
#include <string>

// Where `clockadmin-cli watch --metrics` serves its metrics: an IPv4 address of this computer and a TCP
// port. Port 0 takes a free port.
struct MetricsAddress
{
    std::string Host = "127.0.0.1";
    int Port = 0;

    // "127.0.0.1:9464", as the metrics server takes it.
    std::string Text() const { return Host + ":" + std::to_string(Port); }
};

// What an operator wrote, or why it is none (in the operator's words).
struct ParsedMetricsAddress
{
    std::optional<MetricsAddress> Address;
    std::string Error;
};

// "9464" (the loopback address 127.0.0.1) or "ADDRESS:9464" with an IPv4 address written out
// ("0.0.0.0:9464" serves every interface). Host names are refused: what the server listens on is never
// left to a name look-up.
ParsedMetricsAddress ParseMetricsAddress(const std::string &text);
