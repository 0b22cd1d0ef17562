/*
 * Parses a metrics address written as a port alone or as an IPv4 host and port, and returns either
 * the address or a message that says why the text was refused. A port alone leaves Host at its
 * default, while ":9464" is refused for its empty host.
 */
#include "metrics/MetricsAddress.h"

#include <arpa/inet.h>
#include <charconv>

namespace {

ParsedMetricsAddress Refused(const std::string &text, const std::string &why)
{
    return {std::nullopt, "指标地址“" + text + "”无法使用：" + why};
}

std::optional<int> PortOf(const std::string &digits)
{
    // Digits only, so signs and spaces are refused. Five digits at most cannot overflow an int, so
    // from_chars needs no error check; 99999 is left to the range test.
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    int port = -1;
    std::from_chars(digits.data(), digits.data() + digits.size(), port);
    if (port < 0 || port > 65535)
        return std::nullopt;
    return port;
}

} // namespace

ParsedMetricsAddress ParseMetricsAddress(const std::string &text)
{
    const size_t colon = text.rfind(':');
    MetricsAddress address;
    const std::string port = colon == std::string::npos ? text : text.substr(colon + 1);
    const std::optional<int> number = PortOf(port);
    if (!number)
        return Refused(text, "端口应为 0 到 65535 的整数（如 9464 或 127.0.0.1:9464）");
    address.Port = *number;
    if (colon != std::string::npos) {
        address.Host = text.substr(0, colon);
        in_addr parsed{};
        // inet_pton takes only the dotted form with four decimal parts: no "127.1", no octal, no name.
        if (address.Host.empty() || inet_pton(AF_INET, address.Host.c_str(), &parsed) != 1)
            return Refused(text, "地址应为 IPv4 地址（如 127.0.0.1 或 0.0.0.0）");
    }
    return {address, {}};
}
