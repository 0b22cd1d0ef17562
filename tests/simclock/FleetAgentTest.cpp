/*
 * Reads running FleetAgent clocks over SNMP and checks what they answer, when they keep silent,
 * and which clocks a change reaches. Fetch talks to Net-SNMP directly and returns the printed type
 * and value or the error status, while Read goes through SnmpGetValue and returns the bare text.
 * The first test holds a fleet's answers against those of a SimClockFleet started with the same
 * values. The others change a fleet, or try to, and read its clocks again.
 */
#include "ClockValues.h"
#include "FleetAgent.h"
#include "SimClockFleet.h"
#include "platform/TextCodec.h"
#include "snmp/ReadAccess.h"
#include "snmp/SnmpGetValue.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

namespace {

// Returned by both readers for a failed read, in a form that no served value here has.
const std::string NoAnswer = "(no answer)";

// A value of every type a values file has, its own time and an object that only the first file has.
std::string EveryTypeValues(const std::string &name, int brightness)
{
    // Several values are edge cases: the smallest signed and the largest unsigned 32-bit number,
    // an 'x' object without content, and a text of 120 letters. Object 21 carries the brightness,
    // which the tests below use to tell clocks and changes apart.
    return ClockOid(1) + " s ro " + name + "\n" + ClockOid(2) + " a rw 192.0.2.10\n" + ClockOid(5) + " d ro\n"
        + ClockOid(21) + " i rw " + std::to_string(brightness) + "\n" + ClockOid(22) + " i rw -2147483648\n"
        + ClockOid(23) + " i rw 200\n" + ClockOid(30) + " c ro 4294967295\n" + ClockOid(31) + " g ro 128\n"
        + ClockOid(32) + " t ro 360000\n" + ClockOid(33) + " o ro 1.3.6.1.4.1.99999.200.1\n" + ClockOid(40)
        + " x ro cab100ff\n" + ClockOid(41) + " x ro \n" + ClockOid(42) + " s ro " + std::string(120, 'a') + "\n";
}

// Object 5 is left out: it is the running time, and two reads may fall into different seconds.
// TimeRunsWithOffset checks it instead.
const int ServedObjects[] = {1, 2, 21, 22, 23, 30, 31, 32, 33, 40, 41, 42};

// The answer to a GET of the object, as Net-SNMP's own printer shows it (its type and its value), or
// the error status; a reader independent of the console's rendering, which shows only three types.
std::string Fetch(const std::string &peer, const std::string &objectId, const std::string &community = "quorna")
{
    init_snmp("fleetagenttest");
    netsnmp_session settings;
    snmp_sess_init(&settings);
    // The session settings take pointers to writable characters, so the constant arguments are
    // copied into locals that outlive the open call.
    std::string peerName = peer, communityText = community;
    settings.peername = peerName.data();
    settings.version = SNMP_VERSION_1;
    // In microseconds, so 0.3 seconds. With one retry, an unanswered request is tried twice before
    // NoAnswer comes back.
    settings.timeout = 300000;
    settings.retries = 1;
    settings.community = reinterpret_cast<u_char *>(communityText.data());
    settings.community_len = communityText.size();
    void *session = snmp_sess_open(&settings);
    if (!session)
        return "(no session)";
    oid name[MAX_OID_LEN];
    size_t length = MAX_OID_LEN;
    snmp_parse_oid(objectId.c_str(), name, &length);
    netsnmp_pdu *request = snmp_pdu_create(SNMP_MSG_GET);
    snmp_add_null_var(request, name, length);
    netsnmp_pdu *response = nullptr;
    std::string answer = NoAnswer;
    // The library takes over the request and frees it once it is sent; only the response is freed
    // here.
    if (snmp_sess_synch_response(session, request, &response) == STAT_SUCCESS && response) {
        // Success means only that a response arrived. It may still carry an error, and then its
        // bindings hold no value to print.
        if (response->errstat != SNMP_ERR_NOERROR) {
            answer = "error status " + std::to_string(response->errstat) + " at " + std::to_string(response->errindex);
        } else {
            char text[1024] = {};
            snprint_value(text, sizeof text, response->variables->name, response->variables->name_length,
                          response->variables);
            answer = text;
        }
    }
    if (response)
        snmp_free_pdu(response);
    snmp_sess_close(session);
    return answer;
}

std::string Read(const std::string &peer, const std::string &objectId)
{
    // Any failure ends as NoAnswer, an error status included; Fetch is the reader that tells the
    // two apart.
    char value[SnmpValueBufferSize] = {};
    return SnmpGetValue(peer.c_str(), objectId.c_str(), value, ReadAccessOf({})) ? value : NoAnswer;
}

// The clock's own time lies within the seconds that the read straddles, moved by offset.
::testing::AssertionResult TimeRunsWithOffset(const std::string &peer, long long offset)
{
    // The clock is taken on both sides of the read, because the second may change while the
    // request is under way.
    const std::time_t before = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    const std::string served = Read(peer, ClockOid(5));
    const std::time_t after = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    const std::string earliest = ClockTimeText(before + offset), latest = ClockTimeText(after + offset);
    // The texts have a fixed width and run from year to second, so comparing them as strings
    // compares the times. NoAnswer starts with a parenthesis, which sorts before the digits, and
    // so fails as well.
    if (served >= earliest && served <= latest)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the clock says " << served << ", expected " << earliest << " to "
                                         << latest;
}

TEST(FleetAgent, AnswersEveryObjectAsTheSimulatedClockDoes)
{
    const std::string values = EveryTypeValues("一号楼大厅时钟", 8);
    SimClockFleet simclocks;
    const std::string reference = simclocks.Start(values);
    // Three clocks share the one values file, and the middle one is read.
    FleetAgent fleet(3, {values});
    for (const int object : ServedObjects) {
        SCOPED_TRACE(ClockOid(object));
        const std::string expected = Fetch(reference, ClockOid(object));
        // Without this, two agents that both stay silent would count as equal.
        ASSERT_NE(expected, NoAnswer);
        EXPECT_EQ(Fetch(fleet.Peers()[1], ClockOid(object)), expected);
    }
    EXPECT_EQ(Read(fleet.Peers()[1], ClockOid(1)), Utf8ToClockText("一号楼大厅时钟", "GBK")) << "texts go out in GBK";
    EXPECT_TRUE(TimeRunsWithOffset(fleet.Peers()[1], 0));
    // An object the clock does not have: noSuchName at the first object, as the agent library answers.
    EXPECT_EQ(Fetch(fleet.Peers()[1], ClockOid(99)), Fetch(reference, ClockOid(99)));
    // The fixed text is needed beside the comparison, which would also hold if neither agent
    // answered.
    EXPECT_EQ(Fetch(fleet.Peers()[1], ClockOid(99)), "error status 2 at 1");
}

TEST(FleetAgent, AnswersTheReadCommunityOnly)
{
    FleetAgent fleet(2, {EveryTypeValues("钟", 8)});
    EXPECT_EQ(Fetch(fleet.Peers()[0], ClockOid(21), "vendrix"), NoAnswer);
    // The right community without its last letter, so a comparison of only the shorter length
    // would be caught.
    EXPECT_EQ(Fetch(fleet.Peers()[0], ClockOid(21), "quorn"), NoAnswer);
    // An answer to the right community shows that the clock is running and that the silence above
    // came from the community.
    EXPECT_EQ(Fetch(fleet.Peers()[0], ClockOid(21)), "INTEGER: 8");
}

TEST(FleetAgent, ClockIServesTheValuesFileIModTheirNumber)
{
    // Two files for five clocks: clocks 0, 2 and 4 get brightness 1, clocks 1 and 3 get 2.
    FleetAgent fleet(5, {EveryTypeValues("甲", 1), EveryTypeValues("乙", 2)});
    ASSERT_EQ(fleet.Peers().size(), 5u);
    for (int clock = 0; clock < 5; ++clock) {
        SCOPED_TRACE(clock);
        EXPECT_EQ(Read(fleet.Peers()[static_cast<size_t>(clock)], ClockOid(21)), clock % 2 == 0 ? "1" : "2");
    }
    // The address and its colon take ten characters, so the port starts at index 10.
    const int first = std::stoi(fleet.Peers()[0].substr(10));
    EXPECT_EQ(fleet.Peers()[4], "127.0.0.1:" + std::to_string(first + 4)) << "the clocks stand on consecutive ports";
}

TEST(FleetAgent, AChangeReachesItsClocksAndNoOthers)
{
    FleetAgent fleet(6, {EveryTypeValues("钟", 8)});
    const auto peer = [&](int clock) { return fleet.Peers()[static_cast<size_t>(clock)]; };
    // The changes touch clocks 1 to 4, which leaves 0 and 5 at the two ends to show that nothing
    // spilled over.
    fleet.SetSilent({1, 3}, true);
    fleet.SetValue(2, ClockOid(21), "31");
    fleet.SetValue(2, ClockOid(1), "未同步");
    fleet.SetTimeOffset(4, -90);
    const struct
    {
        int Clock;
        std::string Brightness;
        long long Offset;
    } expected[] = {{0, "8", 0}, {1, NoAnswer, 0}, {2, "31", 0}, {3, NoAnswer, 0}, {4, "8", -90}, {5, "8", 0}};
    for (const auto &e : expected) {
        SCOPED_TRACE(e.Clock);
        EXPECT_EQ(Read(peer(e.Clock), ClockOid(21)), e.Brightness);
        // A silent clock gives no time to compare, so the offset in its row is not checked.
        if (e.Brightness != NoAnswer) {
            EXPECT_TRUE(TimeRunsWithOffset(peer(e.Clock), e.Offset));
        }
    }
    EXPECT_EQ(Read(peer(2), ClockOid(1)), Utf8ToClockText("未同步", "GBK"));
    // All six clocks come from one values file, so this shows that the new text of clock 2 did not
    // reach the others.
    EXPECT_EQ(Read(peer(0), ClockOid(1)), Utf8ToClockText("钟", "GBK"));

    fleet.SetValue(1, ClockOid(21), "5"); // a silent clock still takes changes
    fleet.SetSilent({1}, false);
    EXPECT_EQ(Read(peer(1), ClockOid(21)), "5");
    // Only clock 1 was woken; clock 3, silenced in the same call, must stay silent.
    EXPECT_EQ(Read(peer(3), ClockOid(21)), NoAnswer);
}

TEST(FleetAgent, ARefusedChangeLeavesEveryClockAsItWas)
{
    FleetAgent fleet(3, {EveryTypeValues("钟", 8)});
    const std::string first = fleet.Peers()[0].substr(10), last = fleet.Peers()[2].substr(10);
    // The clocks stand on consecutive ports, so the one after the last is the first outside the
    // fleet.
    const std::string past = std::to_string(std::stoi(last) + 1);
    // Each line is wrong in one way only, and begins with a port or a run of ports, except for the
    // row that tests the missing port.
    const struct
    {
        const char *Name;
        std::string Line;
    } cases[] = {
        {"NoSuchObject", first + " set " + ClockOid(99) + " 1"},
        {"NotAnInteger", first + " set " + ClockOid(21) + " five"},
        {"TheClocksOwnTime", first + " set " + ClockOid(5) + " 2025-06-18 09:30:12"},
        {"APortPastTheFleet", past + " silent"},
        {"ARunPastTheFleet", first + "-" + past + " silent"},
        {"NoPort", "silent"},
        {"NoSuchChange", first + " mute"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // The good line before the refused one is not made either.
        EXPECT_THROW(fleet.Change({first + "-" + last + " set " + ClockOid(21) + " 20", c.Line}), std::runtime_error);
        // The good line addressed the whole run with 20, so reading 20 from any clock would mean
        // that changes were made before the full list was accepted.
        for (const std::string &peer : fleet.Peers())
            EXPECT_EQ(Read(peer, ClockOid(21)), "8");
    }
}

} // namespace
