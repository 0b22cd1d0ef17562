/*
 * Reads single objects over SNMP from a simulated clock and checks the text that SnmpGetValue
 * leaves in its fixed-size buffer. The suite starts one clock that serves a list of typed objects,
 * and the tests share its address through s_peer. Successful reads go through Read, which keeps
 * the whole buffer so that the padding can be compared too. Failure tests call SnmpGetValue
 * directly on a pre-filled buffer to show that a refused read writes nothing. The last test
 * repeats failures of several kinds and compares the number of open descriptors.
 */
#include "SimClockFleet.h"
#include "TestSupport.h"
#include "platform/Settings.h"
#include "snmp/ReadAccess.h"
#include "snmp/SnmpGetValue.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

// Objects under a private prefix, one per case, all served by one simulated clock.
std::string Oid(int n)
{
    return ".1.3.6.1.4.1.12.807.9." + std::to_string(n) + ".0";
}

class SnmpGetValueTest : public testing::Test
{
protected:
    // Runs once for the suite, so the tests must leave the clock's objects as they found them.
    static void SetUpTestSuite()
    {
        s_fleet = new SimClockFleet;
        std::string values;
        // Each object becomes one line of identifier, type letter, access and value: add(1, "i ro
        // -1") appends ".1.3.6.1.4.1.12.807.9.1.0 i ro -1" and a line end.
        auto add = [&values](int n, const std::string &typeAndValue) {
            values += Oid(n) + " " + typeAndValue + "\n";
        };
        add(1, "i ro -1");
        add(2, "i ro 0");
        add(3, "i ro 2147483647");
        add(4, "i ro -2147483648");
        add(5, "a ro 10.0.0.1");
        add(6, "x ro cab1d6d3c2a5");                   // 时钟楼 in GBK
        add(7, "x ro");                                // empty
        add(8, "x ro 410042");                         // A, zero byte, B
        add(9, "x ro " + Repeated("41", 80));          // 80 ASCII bytes
        add(10, "x ro " + Repeated("cab1", 40));       // 40 GBK characters, 80 bytes
        add(11, "c ro 12345");
        add(12, "g ro 42");
        add(13, "t ro 360000");
        add(14, "o ro .1.3.6.1.4.1.12");
        add(15, "s ro 一号楼大厅");
        s_peer = s_fleet->Start(values);
    }
    static void TearDownTestSuite()
    {
        delete s_fleet;
        s_fleet = nullptr;
    }

    static bool Read(const std::string &peer, const std::string &objectId, std::string &text,
                     const ReadAccess &access = ReadAccessOf({}))
    {
        char value[SnmpValueBufferSize] = {};
        const bool ok = SnmpGetValue(peer.c_str(), objectId.c_str(), value, access);
        // Assigning by length keeps zero bytes inside a value and whatever follows the terminator,
        // so text has SnmpValueBufferSize bytes even after a failed read.
        text.assign(value, SnmpValueBufferSize);
        return ok;
    }

    static SimClockFleet *s_fleet;
    static std::string s_peer;
};

SimClockFleet *SnmpGetValueTest::s_fleet = nullptr;
std::string SnmpGetValueTest::s_peer;

struct ValueCase
{
    const char *Name;
    int Object;
    // A std::string rather than a char pointer, because the zero-byte case needs an explicit
    // length of 3.
    std::string Expected; // the whole 64-byte buffer as it must be afterwards, up to its zero padding
};

} // namespace

TEST_F(SnmpGetValueTest, RendersEveryShownTypeAsText)
{
    // The last byte of the buffer stays a terminator, which leaves 63 for text. Of 80 ASCII bytes
    // 63 remain. Of 40 two-byte GBK characters 31 remain, 62 bytes, since a 32nd would need 64 and
    // half a character must not be shown.
    const ValueCase cases[] = {
        {"integer-minus-one", 1, "-1"},
        {"integer-zero", 2, "0"},
        {"integer-max", 3, "2147483647"},
        {"integer-min", 4, "-2147483648"},
        {"ip-address", 5, "10.0.0.1"},
        {"gbk-bytes-unchanged", 6, "\xCA\xB1\xD6\xD3\xC2\xA5"},
        {"empty-string", 7, ""},
        {"zero-byte-inside", 8, std::string("A\0B", 3)},
        {"long-ascii-keeps-63-bytes", 9, Repeated("A", 63)},
        {"long-gbk-keeps-whole-characters", 10, Repeated("\xCA\xB1", 31)},
        {"utf8-file-text-served-as-gbk", 15, "\xD2\xBB\xBA\xC5\xC2\xA5\xB4\xF3\xCC\xFC"},
    };
    for (const ValueCase &c : cases) {
        std::string text;
        EXPECT_TRUE(Read(s_peer, Oid(c.Object), text)) << c.Name;
        std::string expected = c.Expected;
        // Padding with zeros makes the comparison cover the unused bytes: "-1" is followed by 62
        // zeros.
        expected.resize(SnmpValueBufferSize, '\0');
        EXPECT_EQ(text, expected) << c.Name;
    }
}

TEST_F(SnmpGetValueTest, RefusesTypesThatAreNotShownAndLeavesTheBufferAlone)
{
    const struct
    {
        const char *Name;
        std::string ObjectId;
    } cases[] = {
        {"counter32", Oid(11)},
        {"gauge32", Oid(12)},
        {"timeticks", Oid(13)},
        {"object-identifier", Oid(14)},
        {"missing-object", Oid(99)},
        {"unparsable-identifier", ".1.3.x.4"},
        {"empty-identifier", "."},
    };
    for (const auto &c : cases) {
        // The marker text reveals even a lone terminator written at the start, which would turn it
        // into an empty string.
        char value[SnmpValueBufferSize] = "untouched";
        EXPECT_FALSE(SnmpGetValue(s_peer.c_str(), c.ObjectId.c_str(), value, ReadAccessOf({}))) << c.Name;
        EXPECT_STREQ(value, "untouched") << c.Name;
    }
}

TEST_F(SnmpGetValueTest, FailsForPeersThatCannotAnswer)
{
    // The three peers fail differently: one is well formed but nobody answers there, one has a
    // port above the maximum of 65535, and one has too many colons to be an address with a port.
    const std::string dead = SimClockFleet::DeadPeer();
    const struct
    {
        const char *Name;
        std::string Peer;
    } cases[] = {
        {"dead-port", dead},
        {"port-out-of-range", "127.0.0.1:99999"},
        {"not-an-address", "127.0.0.1:1:2:3"},
    };
    for (const auto &c : cases) {
        char value[SnmpValueBufferSize] = "untouched";
        EXPECT_FALSE(SnmpGetValue(c.Peer.c_str(), Oid(1).c_str(), value, ReadAccessOf({}))) << c.Name;
        EXPECT_STREQ(value, "untouched") << c.Name;
    }
}

TEST_F(SnmpGetValueTest, UsesTheReadCommunitySetting)
{
    std::string text;
    // Both reads use the same peer and object, so the community is the one thing that can make
    // their results differ.
    ClockAdminSettings settings;
    settings.ReadCommunity = "wrong";
    EXPECT_FALSE(Read(s_peer, Oid(1), text, ReadAccessOf(settings)));
    EXPECT_TRUE(Read(s_peer, Oid(1), text, ReadAccessOf(ClockAdminSettings{})));
}

TEST_F(SnmpGetValueTest, ReadsTheSimulatedClockObjects)
{
    SimClockFleet fleet;
    const std::string peer = fleet.Start(StandardClockValues(3));
    std::string text;
    ASSERT_TRUE(Read(peer, ClockOid(8), text));
    // Compared as a C string because text carries the zero padding; as a std::string it would
    // differ from the literal in length.
    EXPECT_STREQ(text.c_str(), "198.51.100.1");
    ASSERT_TRUE(Read(peer, ClockOid(21), text));
    EXPECT_STREQ(text.c_str(), "3");
    EXPECT_FALSE(Read(peer, ClockOid(30), text)); // Counter32 status
}

TEST_F(SnmpGetValueTest, LeavesNoDescriptorOpenAfterManyFailures)
{
    const std::string dead = SimClockFleet::DeadPeer();
    char value[SnmpValueBufferSize] = {};
    SnmpGetValue(s_peer.c_str(), Oid(1).c_str(), value, ReadAccessOf({})); // the library's one-time set-up is not a leak
    // The baseline is taken after the first successful read, so that descriptors the library keeps
    // open from then on are counted on both sides.
    const int before = CountOpenDescriptors();
    for (int i = 0; i < 1000; ++i) {
        std::memset(value, 0, sizeof value);
        // The 1000 passes give each of the first four failures 200 turns. The timeout runs at i =
        // 4, 54 and so on up to 954, 20 times, and the other passes of that case do nothing.
        switch (i % 5) {
        case 0: SnmpGetValue(s_peer.c_str(), Oid(99).c_str(), value, ReadAccessOf({})); break;      // noSuchName
        case 1: SnmpGetValue(s_peer.c_str(), ".1.3.x", value, ReadAccessOf({})); break;             // unparsable
        case 2: SnmpGetValue("127.0.0.1:99999", Oid(1).c_str(), value, ReadAccessOf({})); break;    // no session
        case 3: SnmpGetValue(s_peer.c_str(), Oid(11).c_str(), value, ReadAccessOf({})); break;      // Counter32
        case 4:
            if (i % 50 == 4) // a timeout costs the library's retries; a few are enough
                SnmpGetValue(dead.c_str(), Oid(1).c_str(), value, ReadAccessOf({}));
            break;
        }
    }
    // Exact equality is needed: one descriptor lost per failed call would add 820, but a path that
    // loses just one in total must show as well.
    EXPECT_EQ(CountOpenDescriptors(), before);
}
