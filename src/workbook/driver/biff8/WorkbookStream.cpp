#include "workbook/driver/biff8/WorkbookStream.h"

#include "workbook/driver/Utf16Text.h"
#include "workbook/driver/biff8/RecordWriter.h"
#include "workbook/driver/biff8/SharedStringTable.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint16_t BofRecord = 0x0809;
constexpr uint16_t EofRecord = 0x000A;
constexpr uint16_t CodePageRecord = 0x0042;
constexpr uint16_t Window1Record = 0x003D;
constexpr uint16_t FontRecord = 0x0031;
constexpr uint16_t XfRecord = 0x00E0;
constexpr uint16_t StyleRecord = 0x0293;
constexpr uint16_t BoundSheetRecord = 0x0085;
constexpr uint16_t DimensionsRecord = 0x0200;
constexpr uint16_t LabelSstRecord = 0x00FD;
constexpr uint16_t NumberRecord = 0x0203;
constexpr uint16_t RkRecord = 0x027E;
constexpr uint16_t BoolErrRecord = 0x0205;
constexpr uint16_t Window2Record = 0x023E;

constexpr uint16_t GlobalsSubstream = 0x0005;
constexpr uint16_t WorksheetSubstream = 0x0010;
constexpr uint16_t CellXf = 15;
constexpr uint8_t NumError = 0x24;

// Readers skip font index 4, so five fonts give indices 0 to 3 and 5.
constexpr int FontCount = 5;
constexpr int StyleXfCount = 15;

void WriteBof(CRecordWriter &out, uint16_t substream)
{
    out.BeginRecord(BofRecord);
    out.U16(0x0600); // BIFF8
    out.U16(substream);
    out.U16(0x0DBB); // build
    out.U16(0x07CC); // year
    out.U32(0);
    out.U32(6); // lowest BIFF version that may read the file
    out.EndRecord();
}

void WriteEof(CRecordWriter &out)
{
    out.BeginRecord(EofRecord);
    out.EndRecord();
}

void WriteShortString(CRecordWriter &out, const std::u16string &text)
{
    const bool compressed = FitsOneByte(text);
    out.U8(static_cast<uint8_t>(text.size()));
    out.U8(compressed ? 0 : 1);
    out.Characters(text, 0, text.size(), compressed);
}

void WriteFont(CRecordWriter &out)
{
    out.BeginRecord(FontRecord);
    out.U16(240); // 12 pt in twips
    out.U16(0); // no bold, italic or strike-out
    out.U16(0x7FFF); // automatic colour
    out.U16(400); // normal weight
    out.U16(0); // no super- or subscript
    out.U8(0); // no underline
    out.U8(0); // family not given
    out.U8(134); // GB2312 character set
    out.U8(0);
    WriteShortString(out, u"宋体");
    out.EndRecord();
}

void WriteXf(CRecordWriter &out, bool style, uint8_t usedAttributes)
{
    out.BeginRecord(XfRecord);
    out.U16(0); // font
    out.U16(0); // number format General
    // Locked; a style XF has no parent (0xFFF), a cell XF inherits from the Normal style XF 0.
    out.U16(style ? 0xFFF5 : 0x0001);
    out.U8(0x20); // general alignment, bottom
    out.U8(0); // no rotation
    out.U8(0); // no indent
    out.U8(usedAttributes);
    out.U32(0); // no borders
    out.U32(0);
    out.U16(0x20C0); // pattern colours: system foreground and background
    out.EndRecord();
}

void WriteGlobalsHead(CRecordWriter &out)
{
    WriteBof(out, GlobalsSubstream);

    out.BeginRecord(CodePageRecord);
    out.U16(1200); // UTF-16
    out.EndRecord();

    out.BeginRecord(Window1Record);
    out.U16(0); // window position and size
    out.U16(0);
    out.U16(0x4000);
    out.U16(0x2000);
    out.U16(0x0038); // horizontal and vertical scroll bars, sheet tabs
    out.U16(0); // active sheet
    out.U16(0); // first visible tab
    out.U16(1); // selected sheets
    out.U16(600); // tab bar width in 1/1000 of the window
    out.EndRecord();

    for (int i = 0; i < FontCount; ++i)
        WriteFont(out);
    for (int i = 0; i < StyleXfCount; ++i)
        WriteXf(out, true, i == 0 ? 0x00 : 0xF4);
    WriteXf(out, false, 0x00);

    out.BeginRecord(StyleRecord);
    out.U16(0x8000); // built-in style on XF 0
    out.U8(0); // Normal
    out.U8(0xFF);
    out.EndRecord();
}

// Offset of the lbPlyPos field that is patched once the sheet's BOF has its place.
size_t WriteBoundSheet(CRecordWriter &out, const std::string &name)
{
    out.BeginRecord(BoundSheetRecord);
    const size_t position = out.Size();
    out.U32(0);
    out.U8(0); // visible
    out.U8(0); // worksheet
    WriteShortString(out, Utf8ToUtf16(name));
    out.EndRecord();
    return position;
}

void WriteNumber(CRecordWriter &out, uint16_t row, uint16_t column, double value)
{
    if (!std::isfinite(value)) {
        // A workbook cannot hold an infinity or a NaN; Excel shows such a result as #NUM!.
        out.BeginRecord(BoolErrRecord);
        out.U16(row);
        out.U16(column);
        out.U16(CellXf);
        out.U8(NumError);
        out.U8(1); // an error, not a boolean
        out.EndRecord();
        return;
    }
    const bool negativeZero = value == 0 && std::signbit(value);
    if (value == std::trunc(value) && value >= -(1 << 29) && value < (1 << 29) && !negativeZero) {
        out.BeginRecord(RkRecord);
        out.U16(row);
        out.U16(column);
        out.U16(CellXf);
        // A 30-bit signed integer in the upper bits; bit 1 marks an integer, bit 0 clear: not divided by 100.
        out.U32((static_cast<uint32_t>(static_cast<int32_t>(value)) << 2) | 2);
        out.EndRecord();
        return;
    }
    out.BeginRecord(NumberRecord);
    out.U16(row);
    out.U16(column);
    out.U16(CellXf);
    out.F64(value);
    out.EndRecord();
}

void WriteWorksheet(CRecordWriter &out, const WorksheetData &sheet, const std::vector<uint32_t> &textIndices,
                    size_t &nextText, bool selected)
{
    WriteBof(out, WorksheetSubstream);

    size_t columns = 0;
    for (const auto &row : sheet.Rows)
        columns = std::max(columns, row.size());
    const size_t rows = columns == 0 ? 0 : sheet.Rows.size();
    // Readers size the sheet from this record: it spans the whole grid, trailing empty cells included.
    out.BeginRecord(DimensionsRecord);
    out.U32(0);
    out.U32(static_cast<uint32_t>(rows));
    out.U16(0);
    out.U16(static_cast<uint16_t>(columns));
    out.U16(0);
    out.EndRecord();

    for (size_t r = 0; r < sheet.Rows.size(); ++r) {
        const auto &row = sheet.Rows[r];
        for (size_t c = 0; c < row.size(); ++c) {
            if (const auto *number = std::get_if<double>(&row[c])) {
                WriteNumber(out, static_cast<uint16_t>(r), static_cast<uint16_t>(c), *number);
            } else if (const auto *text = std::get_if<std::string>(&row[c]); text && !text->empty()) {
                // An empty text is an empty cell: FreeXL refuses a workbook with an empty shared string.
                out.BeginRecord(LabelSstRecord);
                out.U16(static_cast<uint16_t>(r));
                out.U16(static_cast<uint16_t>(c));
                out.U16(CellXf);
                out.U32(textIndices[nextText++]);
                out.EndRecord();
            }
        }
    }

    out.BeginRecord(Window2Record);
    // Grid lines, headings, zeros, automatic grid colour, outline symbols; only the first sheet
    // is selected and shown, so the sheets do not open as a group.
    out.U16(selected ? 0x06B6 : 0x00B6);
    out.U16(0); // top row
    out.U16(0); // left column
    out.U16(64); // grid colour index
    out.U16(0);
    out.U16(0); // page break preview zoom: default
    out.U16(0); // normal zoom: default
    out.U32(0);
    out.EndRecord();

    WriteEof(out);
}

} // namespace

std::vector<uint8_t> BuildWorkbookStream(const std::vector<WorksheetData> &sheets)
{
    // Texts enter the table in the order the cells are written, so the sheets can take their
    // indices back in that same order.
    CSharedStringTable strings;
    std::vector<uint32_t> textIndices;
    for (const WorksheetData &sheet : sheets) {
        for (const auto &row : sheet.Rows) {
            for (const WorkbookCell &cell : row) {
                if (const auto *text = std::get_if<std::string>(&cell); text && !text->empty())
                    textIndices.push_back(strings.Add(Utf8ToUtf16(*text)));
            }
        }
    }

    CRecordWriter out;
    WriteGlobalsHead(out);
    std::vector<size_t> sheetPositions;
    for (const WorksheetData &sheet : sheets)
        sheetPositions.push_back(WriteBoundSheet(out, sheet.Name));
    strings.Write(out);
    WriteEof(out);

    size_t nextText = 0;
    for (size_t i = 0; i < sheets.size(); ++i) {
        out.PatchU32(sheetPositions[i], static_cast<uint32_t>(out.Size()));
        WriteWorksheet(out, sheets[i], textIndices, nextText, i == 0);
    }
    return out.TakeBytes();
}
