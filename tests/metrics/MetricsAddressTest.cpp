/*
 * Runs a table of texts through ParseMetricsAddress: an accepted one must print as a full address
 * and port, and a refused one must give no address and an error that quotes the text.
 */
#include "metrics/MetricsAddress.h"

#include <gtest/gtest.h>

TEST(MetricsAddress, APortAloneIsTheLoopbackAndAnAddressMustBeIPv4WrittenOut)
{
    // The ports stand on both sides of the limit: 65535 is taken and 65536 refused, while 0 is a
    // valid port.
    const struct
    {
        const char *Text;
        const char *Served; // empty: refused
    } cases[] = {
        {"9464", "127.0.0.1:9464"},
        {"127.0.0.1:9464", "127.0.0.1:9464"},
        {"0.0.0.0:9464", "0.0.0.0:9464"},
        {"127.0.0.2:0", "127.0.0.2:0"},
        {"0", "127.0.0.1:0"},
        {"65535", "127.0.0.1:65535"},
        {"65536", ""},
        {"-1", ""},
        {"", ""},
        {"127.0.0.1:", ""},
        {":9464", ""},
        {"localhost:9464", ""},
        {"127.1:9464", ""},
        {"[::1]:9464", ""},
        {"127.0.0.1:94a4", ""},
        {"127.0.0.1:9464 ", ""},
    };
    for (const auto &c : cases) {
        const ParsedMetricsAddress parsed = ParseMetricsAddress(c.Text);
        // An empty expected text selects the branch for refusals.
        if (*c.Served) {
            ASSERT_TRUE(parsed.Address) << c.Text << ": " << parsed.Error;
            EXPECT_EQ(parsed.Address->Text(), c.Served) << c.Text;
        } else {
            EXPECT_FALSE(parsed.Address) << c.Text;
            EXPECT_TRUE(parsed.Error.starts_with("指标地址“" + std::string(c.Text) + "”无法使用：")) << parsed.Error;
        }
    }
    // The reason depends on the part that fails: a host that is not IPv4 here, a port that is no
    // whole number below.
    EXPECT_EQ(ParseMetricsAddress("localhost:9464").Error,
              "指标地址“localhost:9464”无法使用：地址应为 IPv4 地址（如 127.0.0.1 或 0.0.0.0）");
    EXPECT_EQ(ParseMetricsAddress("9464x").Error,
              "指标地址“9464x”无法使用：端口应为 0 到 65535 的整数（如 9464 或 127.0.0.1:9464）");
}
