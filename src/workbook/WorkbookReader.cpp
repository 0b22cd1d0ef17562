/*
 * Reads an .xls workbook by running FreeXL in a forked child, so that a crash or an endless loop
 * in the parser ends the child and not the calling process. The child writes a tagged report into
 * a pipe; the parent collects it under a time and byte limit, reaps the child, and only then
 * decodes the bytes into SheetContents. Writer and reader share the tag values and the field
 * order, so a change to one needs the same change in the other. Only a report that reaches its end
 * tag yields sheets.
 */
#include "workbook/WorkbookReader.h"

#include "workbook/DBException.h"
#include "workbook/ReaderLimits.h"

#include <freexl.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The child's report, in the parent's own byte order: a sequence of tagged items.
enum Tag : char {
    TagFailure = 'F',  // int32 FreeXL code
    TagEncrypted = 'P',
    TagSheet = 'S',    // string name, u32 rows, u32 columns, then the cells that hold something
    TagCell = 'C',     // u32 row, u32 column, then TagNumber or TagText
    TagNumber = 'N',   // double
    TagText = 'T',     // string
    TagSheetEnd = 'Z',
    TagTooLarge = 'L', // the workbook passed the reader's limits; nothing follows
    TagEnd = 'E',
};

// BIFF8's own limits; a sheet that claims more is damaged.
constexpr unsigned MaxRows = 65536;
constexpr unsigned MaxColumns = 256;
// An Excel cell holds at most 32767 characters and UTF-8 needs up to 4 bytes for each, which gives
// 131068 bytes. ReportReader::Text refuses a greater length.
constexpr uint32_t MaxTextBytes = 32767 * 4;

// The most that a report within the reader's limits can take: every cell or sheet costs at most 18
// bytes besides its text (a sheet 14, a cell 18), 32 leaves room. More comes only from a child gone wrong.
constexpr uint64_t ReportByteLimit = WorkbookTextByteLimit + (WorkbookCellLimit + 1) * 32;

// A whole file should be read in well under a second; a child still busy after this is stuck.
constexpr auto ChildDeadline = std::chrono::seconds(60);

// Gathers the report and sends it in large blocks. Fields go out as raw memory with no padding or
// type marks, so their order must match the reads in ParseReport exactly.
class ChildWriter
{
public:
    explicit ChildWriter(int fd) : m_fd(fd) {}
    void Tag(char tag) { m_buffer += tag; Flush(false); }
    void U32(uint32_t value) { Append(&value, sizeof value); }
    void I32(int32_t value) { Append(&value, sizeof value); }
    void Number(double value) { Append(&value, sizeof value); }
    void Text(const char *text)
    {
        const uint32_t length = text ? static_cast<uint32_t>(strlen(text)) : 0;
        U32(length);
        if (length)
            Append(text, length);
    }
    void Flush(bool all)
    {
        // Without all, fields wait here until 65536 bytes have gathered, which saves a system call
        // for each. The last part of a report therefore needs Flush(true).
        if (!all && m_buffer.size() < 65536)
            return;
        size_t done = 0;
        while (done < m_buffer.size()) {
            const ssize_t n = write(m_fd, m_buffer.data() + done, m_buffer.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            // The parent has closed its end or the pipe failed, so nobody is left to report to and
            // the child just exits.
            if (n <= 0)
                _exit(3);
            done += static_cast<size_t>(n);
        }
        m_buffer.clear();
    }

private:
    void Append(const void *data, size_t size)
    {
        m_buffer.append(static_cast<const char *>(data), size);
        Flush(false);
    }
    int m_fd;
    std::string m_buffer;
};

// Dates and times count as text because FreeXL hands them over as formatted strings in text_value.
bool IsText(unsigned char type)
{
    return type == FREEXL_CELL_TEXT || type == FREEXL_CELL_SST_TEXT || type == FREEXL_CELL_DATE
        || type == FREEXL_CELL_DATETIME || type == FREEXL_CELL_TIME;
}

// Counts a cell that will be reported; false when it passes a limit.
bool TakeCell(WorkbookBudget &budget, const FreeXL_CellValue &value)
{
    if (IsText(value.type))
        return budget.TakeCell() && budget.TakeText(value.value.text_value ? strlen(value.value.text_value) : 0);
    if (value.type == FREEXL_CELL_INT || value.type == FREEXL_CELL_DOUBLE)
        return budget.TakeCell();
    // Other cells, such as empty ones, are not reported and so cost nothing: a wide sheet with few
    // values stays cheap.
    return true;
}

// Runs in the child: everything FreeXL says goes into the pipe, every return code is looked at.
void ReportWorkbook(const char *path, ChildWriter &out)
{
    const void *handle = nullptr;
    int rc = freexl_open(path, &handle);
    if (rc == FREEXL_OK && !handle)
        rc = FREEXL_CRAFTED_FILE; // a cell outside the sheet's dimensions ends like this
    unsigned info = 0;
    // An encrypted workbook gets its own tag, so that the parent can name the open password as the
    // cause instead of damage.
    if (rc == FREEXL_OK && freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK
        && info == FREEXL_BIFF_OBFUSCATED) {
        out.Tag(TagEncrypted);
        freexl_close(handle);
        return;
    }
    unsigned sheets = 0;
    if (rc == FREEXL_OK)
        rc = freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets);
    WorkbookBudget budget;
    bool tooLarge = false;
    // FreeXL takes the sheet index as an unsigned short. Without the 0xFFFF bound, index 65536
    // would become 0 and the first sheet would be read again.
    for (unsigned s = 0; rc == FREEXL_OK && !tooLarge && s < sheets && s <= 0xFFFF; ++s) {
        const char *name = nullptr;
        unsigned rows = 0;
        unsigned short columns = 0;
        // After the open the last sheet is the active one: each is selected by its index.
        rc = freexl_get_worksheet_name(handle, static_cast<unsigned short>(s), &name);
        if (rc == FREEXL_OK)
            rc = freexl_select_active_worksheet(handle, static_cast<unsigned short>(s));
        if (rc == FREEXL_OK)
            rc = freexl_worksheet_dimensions(handle, &rows, &columns);
        if (rc != FREEXL_OK)
            break;
        if (rows > MaxRows || columns > MaxColumns) {
            rc = FREEXL_CRAFTED_FILE;
            break;
        }
        // A sheet costs one cell plus the bytes of its name, so that even a long list of empty
        // sheets comes to the limit. ParseReport counts in the same way.
        if (!budget.TakeCell() || !budget.TakeText(name ? strlen(name) : 0)) {
            tooLarge = true;
            break;
        }
        out.Tag(TagSheet);
        out.Text(name);
        out.U32(rows);
        out.U32(columns);
        for (unsigned r = 0; rc == FREEXL_OK && !tooLarge && r < rows; ++r) {
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue value;
                rc = freexl_get_cell_value(handle, r, c, &value);
                if (rc != FREEXL_OK)
                    break;
                if (!TakeCell(budget, value)) {
                    tooLarge = true;
                    break;
                }
                // Writes what comes before a cell's value; the value itself must follow at once. A
                // number cell takes 1 + 4 + 4 + 1 + 8 = 18 bytes in all.
                const auto cell = [&](char valueTag) {
                    out.Tag(TagCell);
                    out.U32(r);
                    out.U32(c);
                    out.Tag(valueTag);
                };
                if (value.type == FREEXL_CELL_INT) {
                    cell(TagNumber);
                    out.Number(value.value.int_value);
                } else if (value.type == FREEXL_CELL_DOUBLE) {
                    cell(TagNumber);
                    out.Number(value.value.double_value);
                } else if (IsText(value.type)) {
                    cell(TagText);
                    out.Text(value.value.text_value);
                }
            }
        }
        // A sheet cut short gets no end tag. The failure or too-large tag sent after the loops
        // then stands where the next cell would, and ParseReport looks for both there.
        if (rc == FREEXL_OK && !tooLarge)
            out.Tag(TagSheetEnd);
    }
    if (handle)
        freexl_close(handle);
    if (tooLarge) {
        out.Tag(TagTooLarge);
        return;
    }
    if (rc != FREEXL_OK) {
        out.Tag(TagFailure);
        out.I32(rc);
        return;
    }
    out.Tag(TagEnd);
}

// Reads the report back field by field, with the same sizes as ChildWriter. Each read returns
// false rather than passing the end of the data. It keeps a reference, so the string must outlive
// the reader.
class ReportReader
{
public:
    explicit ReportReader(const std::string &data) : m_data(data) {}
    bool Tag(char &tag) { return Take(&tag, 1); }
    bool U32(uint32_t &value) { return Take(&value, sizeof value); }
    bool I32(int32_t &value) { return Take(&value, sizeof value); }
    bool Number(double &value) { return Take(&value, sizeof value); }
    bool Text(std::string &text)
    {
        uint32_t length = 0;
        // The length comes from the child, so it is held against the text limit and the bytes left
        // before any memory is taken for it.
        if (!U32(length) || length > MaxTextBytes || length > m_data.size() - m_pos)
            return false;
        text.assign(m_data, m_pos, length);
        m_pos += length;
        return true;
    }

private:
    bool Take(void *target, size_t size)
    {
        if (size > m_data.size() - m_pos)
            return false;
        std::memcpy(target, m_data.data() + m_pos, size);
        m_pos += size;
        return true;
    }
    const std::string &m_data;
    size_t m_pos = 0;
};

std::string FailureText(int code, const std::string &fileName)
{
    switch (code) {
    case FREEXL_FILE_NOT_FOUND:
        return "找不到工作簿文件" + Quoted(fileName);
    case FREEXL_INVALID_CFBF_HEADER:
    case FREEXL_CFBF_READ_ERROR:
    case FREEXL_CFBF_SEEK_ERROR:
    case FREEXL_CFBF_INVALID_SIGNATURE:
        return "文件" + Quoted(fileName) + "不是 Excel 工作簿 (.xls)";
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
        return "文件" + Quoted(fileName) + "中没有工作簿数据，不是 Excel 工作簿 (.xls)";
    case FREEXL_INSUFFICIENT_MEMORY:
        return "内存不足，无法读取工作簿" + Quoted(fileName);
    default:
        return "工作簿" + Quoted(fileName) + "已损坏，无法读取 (FreeXL 错误 " + std::to_string(code) + ")";
    }
}

std::string DamagedText(const std::string &fileName)
{
    return "工作簿" + Quoted(fileName) + "已损坏，无法读取";
}

std::string TooLargeText(const std::string &fileName)
{
    return DamagedText(fileName) + "（超出读取上限：" + std::to_string(WorkbookCellLimit) + " 个单元格或 "
        + std::to_string(WorkbookTextByteLimit >> 20) + " MB 文字）";
}

// An .xlsx file is a zip archive, which normally starts with these four bytes. A file that is
// shorter or cannot be read gives false and is left to FreeXL.
bool StartsWithZip(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    char magic[4] = {};
    return file.read(magic, sizeof magic) && std::memcmp(magic, "PK\x03\x04", 4) == 0;
}

// Complete says only that reading ended, which a crashed child causes too; whether the report is
// whole shows in ParseReport.
enum class ReportEnd { Complete, TimedOut, TooLarge };

// Reads the child's whole report, until the deadline or the most a report may take.
ReportEnd ReadAll(int fd, std::string &data)
{
    const auto deadline = std::chrono::steady_clock::now() + ChildDeadline;
    char chunk[65536];
    for (;;) {
        // The time left is worked out anew on each pass, so neither signals nor a child that sends
        // a few bytes at a time can stretch the 60 seconds. A rest below one millisecond is cut to
        // 0 and counts as expired.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return ReportEnd::TimedOut;
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return ReportEnd::TimedOut;
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        // 0 is the end of the pipe, once the child has exited. A read error ends here too; a
        // report cut off by it lacks its end tag.
        if (n <= 0)
            return ReportEnd::Complete;
        if (data.size() + static_cast<size_t>(n) > ReportByteLimit)
            return ReportEnd::TooLarge;
        data.append(chunk, static_cast<size_t>(n));
    }
}

// Waits for the child so that no zombie remains. The wait has no deadline, so a child that may
// still be running has to be killed first. Where SIGCHLD is ignored, waitpid ends with ECHILD and
// so does the loop.
void Reap(pid_t child, bool kill)
{
    if (kill)
        ::kill(child, SIGKILL);
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
}

std::string RunChild(const std::string &path, const std::string &fileName)
{
    int fds[2];
    // O_CLOEXEC keeps a program started meanwhile by another thread from holding the write end
    // open, which would delay the end of the pipe past the child's exit.
    if (pipe2(fds, O_CLOEXEC) != 0)
        throw CDBException("无法读取工作簿" + Quoted(fileName) + ": " + std::strerror(errno));
    const pid_t child = fork();
    if (child < 0) {
        const int error = errno;
        close(fds[0]);
        close(fds[1]);
        throw CDBException("无法读取工作簿" + Quoted(fileName) + ": " + std::strerror(error));
    }
    if (child == 0) {
        close(fds[0]);
        ChildWriter out(fds[1]);
        ReportWorkbook(path.c_str(), out);
        out.Flush(true);
        // _exit skips the exit handlers and stdio buffers inherited from the parent, which would
        // otherwise take effect twice. It does not send what ChildWriter still holds, hence the
        // flush before it.
        _exit(0);
    }
    // The parent must give up its own copy of the write end: while that is open, the pipe has no
    // end and ReadAll would wait until the deadline.
    close(fds[1]);
    std::string data;
    const ReportEnd end = ReadAll(fds[0], data);
    close(fds[0]);
    // The report's own end tag tells success; the exit status is not needed (and a process-wide
    // SIGCHLD policy could take it away).
    Reap(child, end != ReportEnd::Complete);
    if (end == ReportEnd::TimedOut)
        throw CDBException("读取工作簿" + Quoted(fileName) + "超时，文件可能已损坏");
    if (end == ReportEnd::TooLarge)
        throw CDBException(TooLargeText(fileName));
    return data;
}

// Decodes the report. Sheets are gathered locally and returned only at TagEnd, so a report that
// fails halfway gives an exception and no partial workbook.
std::vector<SheetContents> ParseReport(const std::string &data, const std::string &fileName)
{
    std::vector<SheetContents> sheets;
    ReportReader in(data);
    // Counted again here, so that not even a child gone wrong makes this side grow without bound.
    WorkbookBudget budget;
    char tag = 0;
    while (in.Tag(tag)) {
        switch (tag) {
        case TagEnd:
            return sheets;
        case TagTooLarge:
            throw CDBException(TooLargeText(fileName));
        case TagEncrypted:
            throw CDBException("工作簿" + Quoted(fileName) + "已加密（设有打开密码），无法读取");
        case TagFailure: {
            int32_t code = 0;
            if (!in.I32(code))
                throw CDBException(DamagedText(fileName));
            throw CDBException(FailureText(code, fileName));
        }
        case TagSheet: {
            SheetContents sheet;
            uint32_t rows = 0, columns = 0;
            if (!in.Text(sheet.Name) || !in.U32(rows) || !in.U32(columns) || rows > MaxRows || columns > MaxColumns)
                throw CDBException(DamagedText(fileName));
            if (!budget.TakeCell() || !budget.TakeText(sheet.Name.size()))
                throw CDBException(TooLargeText(fileName));
            sheet.RowCount = rows;
            sheet.ColumnCount = columns;
            for (;;) {
                char cellTag = 0;
                if (!in.Tag(cellTag))
                    throw CDBException(DamagedText(fileName));
                if (cellTag == TagSheetEnd)
                    break;
                if (cellTag == TagTooLarge)
                    throw CDBException(TooLargeText(fileName));
                if (cellTag == TagFailure) {
                    // The child stopped in the middle of the sheet.
                    int32_t code = 0;
                    if (in.I32(code))
                        throw CDBException(FailureText(code, fileName));
                    throw CDBException(DamagedText(fileName));
                }
                SheetCellAt cell;
                char valueTag = 0;
                // Rows and columns count from 0, so a sheet of 10 rows takes rows 0 to 9. The
                // reads must stay in this order, as each one moves on by one field.
                if (cellTag != TagCell || !in.U32(cell.Row) || !in.U32(cell.Column) || cell.Row >= rows
                    || cell.Column >= columns || !in.Tag(valueTag))
                    throw CDBException(DamagedText(fileName));
                if (valueTag == TagNumber) {
                    double number = 0;
                    if (!in.Number(number))
                        throw CDBException(DamagedText(fileName));
                    if (!budget.TakeCell())
                        throw CDBException(TooLargeText(fileName));
                    cell.Value = number;
                } else if (valueTag == TagText) {
                    std::string text;
                    if (!in.Text(text))
                        throw CDBException(DamagedText(fileName));
                    if (!budget.TakeCell() || !budget.TakeText(text.size()))
                        throw CDBException(TooLargeText(fileName));
                    cell.Value = std::move(text);
                } else {
                    throw CDBException(DamagedText(fileName));
                }
                sheet.Cells.push_back(std::move(cell));
            }
            sheets.push_back(std::move(sheet));
            break;
        }
        default:
            throw CDBException(DamagedText(fileName));
        }
    }
    // No end tag: the child died while reading (FreeXL crashed on the file).
    throw CDBException(DamagedText(fileName));
}

} // namespace

// Rules out what can be told without parsing, so that common mistakes get a clear message before a
// child is started. The file is opened by path; fileName appears only in messages.
std::vector<SheetContents> ReadWorkbookContents(const std::string &path, const std::string &fileName)
{
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (!std::filesystem::exists(status))
        throw CDBException("找不到工作簿文件" + Quoted(fileName));
    // A FIFO would pass the existence test, and opening it for the zip check could block this
    // process, where the child's deadline does not apply.
    if (!std::filesystem::is_regular_file(status))
        throw CDBException(Quoted(fileName) + "不是文件，不能作为工作簿打开");
    if (access(path.c_str(), R_OK) != 0)
        throw CDBException("无法打开工作簿文件" + Quoted(fileName) + ": " + std::strerror(errno));
    if (StartsWithZip(path))
        throw CDBException("文件" + Quoted(fileName) + "是 zip 格式（如 .xlsx），不是 Excel 97-2003 工作簿 (.xls)");
    return ParseReport(RunChild(path, fileName), fileName);
}
