#include "BerBytes.h"
#include "HostileAgent.h"
#include "TestSupport.h"
#include "snmp/ClockReader.h"
#include "snmp/SnmpGetValue.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CA_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define CA_ADDRESS_SANITIZER 1
#endif
#ifdef CA_ADDRESS_SANITIZER
// From the sanitizer runtime's allocator interface (GCC does not install the header).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

using namespace std::chrono_literals;

const std::string ObjectId = ".1.3.6.1.4.1.12.807.3.1.1.2.21.0";

enum class Outcome {
    Fails,        // false, buffer untouched
    Value,        // true, the buffer holds exactly the expected text
    FailsOrValue, // either of the two; what an SNMP manager may reasonably do differs here
};

struct HostileCase
{
    const char *Name;
    AgentAnswer Answer;
    Outcome Expected;
    std::string Text = {};
    std::chrono::milliseconds Delay = 0ms;
};

// Test names show the case's name instead of its bytes.
void PrintTo(const HostileCase &c, std::ostream *os)
{
    *os << c.Name;
}

std::string Garbage(size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes;
    for (size_t i = 0; i < size; ++i)
        bytes += static_cast<char>(random() & 0xFF);
    return bytes;
}

// What one answer message is made of; by default the proper Response with the value 42.
struct Reply
{
    unsigned char Tag = Ber::ResponseTag;
    bool OtherRequestId = false;
    std::string Community = {}; // empty: the request's
    int64_t ErrorStatus = 0;
    int64_t ErrorIndex = 0;
    std::string Value = Ber::Integer(42); // one binding with this value, as whole TLV bytes
    bool NoBindings = false;
};

std::string Message(const AgentRequest &request, const Reply &reply)
{
    std::string id = request.RequestId;
    if (reply.OtherRequestId)
        id.back() = static_cast<char>(id.back() ^ 0x01);
    const std::string bindings = reply.NoBindings ? std::string() : Ber::VarBind(request.ObjectIdTlv, reply.Value);
    return Ber::Message(reply.Community.empty() ? request.Community : reply.Community, reply.Tag, id, reply.ErrorStatus,
                        reply.ErrorIndex, bindings);
}

AgentAnswer Send(const Reply &reply)
{
    return [reply](const AgentRequest &request) { return std::vector<std::string>{Message(request, reply)}; };
}

AgentAnswer SendValue(const std::string &valueTlv)
{
    return Send({.Value = valueTlv});
}

// The proper answer, changed by edit before it goes out.
AgentAnswer SendEdited(std::function<std::string(std::string)> edit)
{
    return [edit](const AgentRequest &request) { return std::vector<std::string>{edit(Message(request, {}))}; };
}

AgentAnswer SendBytes(const std::string &bytes)
{
    return [bytes](const AgentRequest &) { return std::vector<std::string>{bytes}; };
}

std::vector<HostileCase> Cases()
{
    const std::string gbkShi = "\xCA\xB1"; // 时
    const std::string nineZeros(9, '\0');
    return {
        // The agent itself works: a proper answer is read.
        {"proper-integer", Send({}), Outcome::Value, "42"},
        {"proper-gbk-string", SendValue(Ber::OctetString("\xCA\xB1\xD6\xD3")), Outcome::Value, "\xCA\xB1\xD6\xD3"},

        {"silent", [](const AgentRequest &) { return std::vector<std::string>{}; }, Outcome::Fails},
        {"empty-datagram", SendBytes(""), Outcome::Fails},
        {"garbage-bytes", SendBytes(Garbage(97, 7)), Outcome::Fails},
        {"garbage-with-sequence-tag", SendBytes("\x30\x82\x01\x00" + Garbage(256, 11)), Outcome::Fails},
        {"truncated-to-half", SendEdited([](std::string a) { return a.substr(0, a.size() / 2); }), Outcome::Fails},
        {"truncated-by-one-byte", SendEdited([](std::string a) { return a.substr(0, a.size() - 1); }), Outcome::Fails},
        {"trailing-bytes", SendEdited([](std::string a) { return a + Garbage(5, 3); }), Outcome::FailsOrValue, "42"},
        {"indefinite-length", SendEdited([](std::string a) { return a.replace(1, 1, "\x80"); }), Outcome::Fails},
        {"wrong-request-id", Send({.OtherRequestId = true}), Outcome::Fails},
        {"noise-then-proper-answer",
         [](const AgentRequest &r) {
             const std::string proper = Message(r, {});
             return std::vector<std::string>{Garbage(40, 5), proper.substr(0, proper.size() - 3),
                                             Message(r, {.OtherRequestId = true, .Value = Ber::Integer(7)}), proper};
         },
         Outcome::Value, "42"},
        {"wrong-community", Send({.Community = "wrong"}), Outcome::FailsOrValue, "42"},
        {"version-2c-answer",
         SendEdited([](std::string a) { return a.replace(a.find(std::string("\x02\x01\x00", 3)), 3, "\x02\x01\x01"); }),
         Outcome::FailsOrValue, "42"},

        // Lengths that lie.
        {"string-length-0x7fffffff", SendValue(Ber::RawTlv(0x04, "\x84\x7F\xFF\xFF\xFF", "abc")), Outcome::Fails},
        {"string-length-0xffffffff", SendValue(Ber::RawTlv(0x04, "\x84\xFF\xFF\xFF\xFF", "abc")), Outcome::Fails},
        {"string-length-eight-bytes", SendValue(Ber::RawTlv(0x04, "\x88\x7F\xFF\xFF\xFF\xFF\xFF\xFF\xFF", "abc")),
         Outcome::Fails},
        {"string-length-beyond-packet", SendValue(Ber::RawTlv(0x04, "\x81\xC8", "abc")), Outcome::Fails},
        {"message-length-beyond-packet",
         SendEdited([](std::string a) { return a.replace(0, 2, "\x30\x84\x00\x01\x00\x00"); }), Outcome::Fails},
        {"integer-nine-content-bytes", SendValue(Ber::RawTlv(0x02, "\x09", nineZeros)), Outcome::Fails},
        {"integer-nine-length-bytes", SendValue(Ber::RawTlv(0x02, "\x89" + nineZeros.substr(1) + "\x01", "\x2A")),
         Outcome::Fails},
        {"integer-no-content", SendValue(Ber::RawTlv(0x02, std::string(1, '\0'), "")), Outcome::FailsOrValue, "0"},
        {"ip-address-three-bytes", SendValue(Ber::Tlv(0x40, "\x0A\x00\x01")), Outcome::Fails},

        // Long strings keep their first bytes, never half a GBK character.
        {"string-300-ascii-bytes", SendValue(Ber::OctetString(std::string(300, 'A'))), Outcome::Value,
         std::string(63, 'A')},
        {"string-300-gbk-bytes", SendValue(Ber::OctetString(Repeated(gbkShi, 150))), Outcome::Value, Repeated(gbkShi, 31)},
        {"string-300-bytes-gbk-after-ascii", SendValue(Ber::OctetString("A" + Repeated(gbkShi, 149) + "B")), Outcome::Value,
         "A" + Repeated(gbkShi, 31)},

        // Other PDU types carrying a value under the request's own id are not answers.
        {"get-request-echo", [](const AgentRequest &r) { return std::vector<std::string>{r.Bytes}; }, Outcome::Fails},
        {"get-request-with-value", Send({.Tag = Ber::GetRequestTag}), Outcome::Fails},
        {"set-request-with-value", Send({.Tag = Ber::SetRequestTag}), Outcome::Fails},
        {"trap-v2-with-request-id", Send({.Tag = Ber::TrapV2Tag}), Outcome::Fails},
        {"report-with-request-id", Send({.Tag = Ber::ReportTag}), Outcome::Fails},
        {"trap-v1",
         [](const AgentRequest &r) {
             const std::string trap = r.ObjectIdTlv + Ber::IpAddress(127, 0, 0, 1) + Ber::Integer(6) + Ber::Integer(1)
                 + Ber::Tlv(0x43, "\x01") + Ber::Sequence(Ber::VarBind(r.ObjectIdTlv, Ber::Integer(42)));
             return std::vector<std::string>{
                 Ber::Sequence(Ber::Integer(0) + Ber::OctetString(r.Community) + Ber::Tlv(Ber::TrapV1Tag, trap))};
         },
         Outcome::Fails},

        // Answers that say there is no value.
        {"no-variable-bindings", Send({.NoBindings = true}), Outcome::Fails},
        {"binding-not-a-sequence",
         [](const AgentRequest &r) {
             const std::string bindings = Ber::Integer(42);
             return std::vector<std::string>{Ber::Message(r.Community, Ber::ResponseTag, r.RequestId, 0, 0, bindings)};
         },
         Outcome::Fails},
        {"error-no-such-name", Send({.ErrorStatus = 2, .ErrorIndex = 1}), Outcome::Fails},
        {"error-gen-err-without-bindings", Send({.ErrorStatus = 5, .NoBindings = true}), Outcome::Fails},
        {"error-status-out-of-range", Send({.ErrorStatus = 0x7FFFFFFF, .ErrorIndex = -1}), Outcome::Fails},

        // A proper answer that comes only after the library has given up (the agent drops it when the
        // test ends, so the delay costs nothing).
        {"answer-after-timeout-and-retries", Send({}), Outcome::Fails, "", 5s},
    };
}

// Bytes of heap in use by the whole process.
size_t HeapInUse()
{
#ifdef CA_ADDRESS_SANITIZER
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

struct CallResult
{
    bool Ok = false;
    std::string Buffer; // all 64 bytes
};

// A way of reading ObjectId from a peer, as a part of the product reads clocks. Reads `count` times in a
// row: through one session where the reader keeps one for the whole clock, so that what a hostile
// answer leaves in a session shows on the next read.
struct ReaderKind
{
    const char *Name;
    std::vector<CallResult> (*ReadRepeatedly)(const std::string &peer, int count);
};

void PrintTo(const ReaderKind &reader, std::ostream *os)
{
    *os << reader.Name;
}

std::vector<CallResult> ReadWithSnmpGetValue(const std::string &peer, int count)
{
    std::vector<CallResult> results;
    for (int i = 0; i < count; ++i) {
        char value[SnmpValueBufferSize] = {};
        CallResult &result = results.emplace_back();
        result.Ok = SnmpGetValue(peer.c_str(), ObjectId.c_str(), value, ReadAccessOf({}));
        result.Buffer.assign(value, sizeof value);
    }
    return results;
}

// The reader of a reading, of "clockadmin-cli probe" and "read": the items of one clock through one session.
std::vector<CallResult> ReadWithClockReader(const std::string &peer, int count)
{
    const std::unique_ptr<ClockReader> reader = SnmpClockReaders(std::vector<std::string>(1, ObjectId), ReadAccessOf({}))(peer);
    std::vector<CallResult> results;
    for (int i = 0; i < count; ++i) {
        char value[SnmpValueBufferSize] = {};
        CallResult &result = results.emplace_back();
        result.Ok = reader->Read(0, value);
        result.Buffer.assign(value, sizeof value);
        EXPECT_EQ(reader->LocalFailure(), "") << "read " << i;
    }
    return results;
}

const ReaderKind Readers[] = {
    {"SnmpGetValue", ReadWithSnmpGetValue},
    {"SnmpClockReaders", ReadWithClockReader},
};

void ExpectOutcome(const HostileCase &c, const CallResult &result)
{
    const std::string untouched(SnmpValueBufferSize, '\0');
    std::string expected = c.Text;
    expected.resize(SnmpValueBufferSize, '\0');
    switch (c.Expected) {
    case Outcome::Fails:
        EXPECT_FALSE(result.Ok);
        EXPECT_EQ(result.Buffer, untouched);
        break;
    case Outcome::Value:
        EXPECT_TRUE(result.Ok);
        EXPECT_EQ(result.Buffer, expected);
        break;
    case Outcome::FailsOrValue:
        EXPECT_EQ(result.Buffer, result.Ok ? expected : untouched);
        break;
    }
}

class HostileAgentTest : public testing::TestWithParam<std::tuple<ReaderKind, HostileCase>>
{
};

std::string CaseName(const ReaderKind &reader, const char *caseName)
{
    std::string name = std::string(reader.Name) + "_" + caseName;
    for (char &ch : name)
        if (ch == '-')
            ch = '_';
    return name;
}

} // namespace

// Each reader twice in a row on the same agent: the second read (through the same session, for the
// clock reader) ends as the first.
TEST_P(HostileAgentTest, ReaderGivesFalseOrTheRightValue)
{
    const auto &[reader, c] = GetParam();
    HostileAgent agent(c.Answer, c.Delay);
    const std::vector<CallResult> results = reader.ReadRepeatedly(agent.Peer(), 2);
    for (size_t i = 0; i < results.size(); ++i) {
        SCOPED_TRACE("read " + std::to_string(i + 1));
        ExpectOutcome(c, results[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(Peers, HostileAgentTest,
                         testing::Combine(testing::ValuesIn(Readers), testing::ValuesIn(Cases())),
                         [](const testing::TestParamInfo<std::tuple<ReaderKind, HostileCase>> &info) {
                             return CaseName(std::get<0>(info.param), std::get<1>(info.param).Name);
                         });

class HostileAgentReaders : public testing::TestWithParam<ReaderKind>
{
};

INSTANTIATE_TEST_SUITE_P(Readers, HostileAgentReaders, testing::ValuesIn(Readers),
                         [](const testing::TestParamInfo<ReaderKind> &info) { return std::string(info.param.Name); });

TEST_P(HostileAgentReaders, SilentAndLatePeersGetEveryAttempt)
{
    // One request and the five retries of ReadRetries' default, then the reader gives up.
    const struct
    {
        const char *Name;
        AgentAnswer Answer;
        std::chrono::milliseconds Delay;
    } peers[] = {
        {"silent", [](const AgentRequest &) { return std::vector<std::string>{}; }, 0ms},
        {"late", Send({}), 5s},
    };
    for (const auto &p : peers) {
        HostileAgent agent(p.Answer, p.Delay);
        EXPECT_FALSE(GetParam().ReadRepeatedly(agent.Peer(), 1).at(0).Ok) << p.Name;
        EXPECT_TRUE(agent.WaitForRequests(6, 10s)) << p.Name;
        EXPECT_EQ(agent.RequestCount(), 6) << p.Name;
    }
}

TEST_P(HostileAgentReaders, ManyCallsLeaveNoDescriptorAndNoMemoryBehind)
{
    const std::vector<HostileCase> cases = Cases();
    const ReaderKind &reader = GetParam();
    auto round = [&cases, &reader] {
        for (const HostileCase &c : cases) {
            HostileAgent agent(c.Answer, c.Delay);
            reader.ReadRepeatedly(agent.Peer(), 1);
        }
    };
    // The library's one-time set-up and the allocator's and threads' own caches are not leaks.
    round();
    round();
    const int descriptors = CountOpenDescriptors();
    const size_t heap = HeapInUse();
    constexpr int Rounds = 3;
    for (int i = 0; i < Rounds; ++i)
        round();
    EXPECT_EQ(CountOpenDescriptors(), descriptors);
    // A response or session left behind costs hundreds of bytes per call, so a leak in any one case
    // shows well above this.
    const size_t heapAfter = HeapInUse();
    EXPECT_LT(heapAfter, heap + 1024) << "heap grew from " << heap << " to " << heapAfter << " over "
                                      << Rounds * cases.size() << " calls";
}
