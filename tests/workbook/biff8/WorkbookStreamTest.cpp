/*
 * Checks the bytes of a built workbook stream, without going through a spreadsheet reader.
 * SplitRecords cuts the stream into records that remember their offsets, and the tests then look
 * at record sizes, record order, sheet positions and the layout of shared strings.
 * CheckSharedStringPlacement goes one level deeper and walks the string table across its CONTINUE
 * records.
 */
#include "Biff8Fixtures.h"
#include "workbook/driver/biff8/WorkbookStream.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Offset is where the four-byte header starts in the stream, not the body, which makes it
// comparable with the positions stored in BOUNDSHEET records.
struct Record
{
    size_t Offset;
    uint16_t Id;
    std::vector<uint8_t> Body;
};

// Little-endian: 09 08 reads as 0x0809. There is no range check, so offset + 1 must lie inside
// bytes.
uint16_t U16At(const std::vector<uint8_t> &bytes, size_t offset)
{
    return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

// The low word comes first. The high word is cast before the shift, because shifting a promoted
// int could run into its sign bit.
uint32_t U32At(const std::vector<uint8_t> &bytes, size_t offset)
{
    return U16At(bytes, offset) | static_cast<uint32_t>(U16At(bytes, offset + 2)) << 16;
}

// A record is an id, a length and that many body bytes, so one at 0 with length 8 ends at 12. An
// overlong length fails the expectation and is cut at the stream's end to keep the copy in range;
// one to three leftover bytes fail the final comparison.
std::vector<Record> SplitRecords(const std::vector<uint8_t> &stream)
{
    std::vector<Record> records;
    size_t offset = 0;
    while (offset + 4 <= stream.size()) {
        const uint16_t length = U16At(stream, offset + 2);
        EXPECT_LE(offset + 4 + length, stream.size()) << "record at " << offset << " runs past the end";
        const size_t end = std::min(stream.size(), offset + 4 + length);
        records.push_back({offset, U16At(stream, offset), {stream.begin() + offset + 4, stream.begin() + end}});
        offset = end;
    }
    EXPECT_EQ(offset, stream.size());
    return records;
}

constexpr uint16_t Bof = 0x0809, Eof = 0x000A, BoundSheet = 0x0085, Sst = 0x00FC, Continue = 0x003C,
                   ExtSst = 0x00FF, Dimensions = 0x0200, Window2 = 0x023E;

std::vector<WorksheetData> TwoSheets()
{
    return {LongTextsSheet(), {"Sheet2", {{"é", 1.0}, {std::monostate{}, "x"}}}};
}

} // namespace

TEST(WorkbookStream, NoRecordBodyIsLongerThanReadersAccept)
{
    // 8224 bytes is the BIFF8 limit for a record body; longer data has to go on in CONTINUE
    // records. On failure the offset is printed in hexadecimal too, as std::hex stays in force.
    for (const Record &record : SplitRecords(BuildWorkbookStream(TwoSheets())))
        ASSERT_LE(record.Body.size(), 8224u) << "record " << std::hex << record.Id << " at " << record.Offset;
}

TEST(WorkbookStream, GlobalsComeInTheOrderReadersExpect)
{
    const std::vector<Record> records = SplitRecords(BuildWorkbookStream(TwoSheets()));
    std::vector<uint16_t> ids;
    for (const Record &record : records) {
        ids.push_back(record.Id);
        // The first EOF closes the globals; it is pushed before the break, so the expected list
        // ends with it.
        if (record.Id == Eof)
            break;
    }
    std::vector<uint16_t> expected = {Bof, 0x0042, 0x003D};
    expected.insert(expected.end(), 5, 0x0031);
    expected.insert(expected.end(), 16, 0x00E0);
    expected.insert(expected.end(), {0x0293, BoundSheet, BoundSheet, Sst});
    // The count is taken from the output itself, so the comparison fixes where the CONTINUE
    // records stand, between SST and EXTSST, but not how many there are.
    const size_t continues = std::count(ids.begin(), ids.end(), Continue);
    EXPECT_GT(continues, 10u); // the fixture's strings need many records
    expected.insert(expected.end(), continues, Continue);
    expected.insert(expected.end(), {ExtSst, Eof});
    EXPECT_EQ(ids, expected);
    // Two bytes into a BOF body stands the substream type: 5 for the workbook globals, 0x10 for a
    // worksheet.
    EXPECT_EQ(U16At(records[0].Body, 2), 0x0005);
    EXPECT_EQ(U16At(records[1].Body, 0), 1200);
}

TEST(WorkbookStream, EachSheetEntryPointsAtItsOwnSubstream)
{
    const std::vector<uint8_t> stream = BuildWorkbookStream(TwoSheets());
    const std::vector<Record> records = SplitRecords(stream);
    std::vector<size_t> positions;
    for (const Record &record : records) {
        // A BOUNDSHEET body opens with the absolute stream position of its sheet's BOF.
        if (record.Id == BoundSheet)
            positions.push_back(U32At(record.Body, 0));
    }
    ASSERT_EQ(positions.size(), TwoSheets().size());
    for (size_t s = 0; s < positions.size(); ++s) {
        const auto first = std::find_if(records.begin(), records.end(),
                                        [&](const Record &r) { return r.Offset == positions[s]; });
        ASSERT_NE(first, records.end()) << "sheet " << s << " points into the middle of a record";
        EXPECT_EQ(first->Id, Bof);
        EXPECT_EQ(U16At(first->Body, 2), 0x0010);
        EXPECT_EQ((first + 1)->Id, Dimensions);
        const auto end = std::find_if(first, records.end(), [](const Record &r) { return r.Id == Eof; });
        ASSERT_NE(end, records.end());
        EXPECT_EQ((end - 1)->Id, Window2);
        // Each sheet has to end exactly where the next one starts, and the last at the end of the
        // stream, so there are no gaps and the sheets follow the order of their entries.
        EXPECT_EQ(end + 1 == records.end() ? stream.size() : (end + 1)->Offset,
                  s + 1 < positions.size() ? positions[s + 1] : stream.size());
    }
}

// Walks the shared strings and counts the strings that run on into a CONTINUE record.
size_t CheckSharedStringPlacement(const std::vector<uint8_t> &stream)
{
    // Gathers the SST and the CONTINUE records right behind it. A CONTINUE ahead of the SST is
    // passed over, and the first other record after it ends the run.
    std::vector<Record> records;
    for (const Record &record : SplitRecords(stream)) {
        if (record.Id == Sst || (record.Id == Continue && !records.empty()))
            records.push_back(record);
        else if (!records.empty())
            break;
    }
    EXPECT_FALSE(records.empty());
    if (records.empty())
        return 0;
    // The SST body holds the total count at 0 and the unique count at 4; the strings start at 8.
    const uint32_t unique = U32At(records[0].Body, 4);
    size_t r = 0, p = 8, continued = 0;
    for (size_t strings = 0; strings < unique; ++strings) {
        // A string that starts exactly at a record boundary brings its whole header in the next
        // record, so it needs no extra flags byte and does not count as continued.
        if (p == records[r].Body.size()) {
            ++r;
            p = 0;
            EXPECT_LT(r, records.size());
            if (r == records.size())
                return continued;
        }
        const std::vector<uint8_t> *body = &records[r].Body;
        const size_t characters = U16At(*body, p);
        const uint8_t flags = (*body)[p + 2];
        const size_t size = flags & 1 ? 2 : 1;
        // The three header bytes and the first character must fit together: with 4 bytes left a
        // one-byte string may start, but a two-byte one needs 5. An empty string needs just its
        // header.
        EXPECT_LE(p + 3 + (characters ? size : 0), body->size()) << "string " << strings << " loses its header";
        p += 3;
        size_t left = characters;
        while (left > 0) {
            if (p >= body->size()) {
                ++r;
                EXPECT_LT(r, records.size());
                if (r == records.size())
                    return continued;
                body = &records[r].Body;
                EXPECT_EQ((*body)[0], flags) << "string " << strings << " goes on without its flags";
                p = 1;
                ++continued;
            }
            // Takes what is left of the string or of the body, whichever is smaller. With 30
            // two-byte characters left and 40 bytes of room, 20 are consumed and 10 go on; 41
            // bytes of room would cut a character.
            const size_t here = std::min(left * size, body->size() - p);
            EXPECT_EQ(here % size, 0u) << "string " << strings << " cuts a character";
            p += here;
            left -= here / size;
        }
    }
    // The last string must use up the last record, so surplus bytes or an extra CONTINUE fail
    // here.
    EXPECT_EQ(r + 1, records.size());
    EXPECT_EQ(p, records[r].Body.size());
    return continued;
}

// Readers tolerate more than Excel does here, so the placement of strings across SST and CONTINUE
// records is checked on the bytes: a header keeps its first character, a two-byte character is
// never cut, and a continued string starts its CONTINUE with its own flags byte.
TEST(WorkbookStream, SharedStringsNeverSplitAHeaderOrACharacter)
{
    const std::pair<const char *, WorksheetData> cases[] = {
        {"header-and-one-byte-left", SharedStringBoundarySheet("s", 4, ChineseText(30, 1))},
        {"header-and-nothing-left", SharedStringBoundarySheet("s", 3, LatinText(30, 1))},
        {"odd-room-for-chinese", SharedStringBoundarySheet("s", 101, ChineseText(500, 1))},
        {"long-texts", LongTextsSheet()},
    };
    for (const auto &[name, sheet] : cases) {
        SCOPED_TRACE(name);
        // At least one string has to be continued, otherwise a case could pass without crossing a
        // record boundary.
        EXPECT_GT(CheckSharedStringPlacement(BuildWorkbookStream({sheet})), 0u);
    }
}

TEST(WorkbookStream, LatinOneTextIsStoredOneByteACharacter)
{
    const std::vector<uint8_t> stream = BuildWorkbookStream({{"s", {{"é"}, {"é时"}}}});
    // Each pattern is a character count, a flags byte and the characters. One character outside
    // Latin-1 widens the whole string, so é is E9 in the first and E9 00 in the second.
    const std::vector<uint8_t> oneByte = {0x01, 0x00, 0x00, 0xE9};
    const std::vector<uint8_t> twoBytes = {0x02, 0x00, 0x01, 0xE9, 0x00, 0xF6, 0x65};
    EXPECT_NE(std::search(stream.begin(), stream.end(), oneByte.begin(), oneByte.end()), stream.end());
    EXPECT_NE(std::search(stream.begin(), stream.end(), twoBytes.begin(), twoBytes.end()), stream.end());
}
