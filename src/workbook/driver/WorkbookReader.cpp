/*
 * Reads a workbook by running a separate reader program and decoding the tagged report that it
 * writes to a pipe, so that a crash or hang on a bad file does not take this process down.
 * ReadWorkbookContents checks the file first, RunReader starts the program and collects its output
 * within a time and a size limit, and ParseReport turns the bytes into sheets. Failures surface as
 * CDBException with a message that names the workbook by fileName, while path serves to open it.
 * No partial result is returned: a report without its end tag is discarded.
 */
#include "workbook/driver/WorkbookReader.h"

#include "platform/ChildProcess.h"
#include "platform/SystemError.h"
#include "workbook/driver/DBException.h"
#include "workbook/driver/ReaderLimits.h"
#include "workbook/driver/WorkbookReport.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <vector>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>


using namespace WorkbookReport;

namespace {

// The most that a report within the reader's limits can take: every cell or sheet costs at most 18
// bytes besides its text (a sheet 14, a cell 18), 32 leaves room. More comes only from a reader gone wrong.
constexpr uint64_t ReportByteLimit = WorkbookTextByteLimit + (WorkbookCellLimit + 1) * 32;

// A whole file should be read in well under a second; a reader still busy after this is stuck.
constexpr auto ReaderDeadline = std::chrono::seconds(60);

// The number comes from another process, so one that matches no listed case falls to the default
// text, which is also where the FreeXL code is shown.
std::string FailureText(int32_t failure, int32_t code, const std::string &fileName)
{
    switch (static_cast<Failure>(failure)) {
    case Failure::NotFound:
        return "找不到工作簿文件" + Quoted(fileName);
    case Failure::NotAWorkbook:
        return "文件" + Quoted(fileName) + "不是 Excel 工作簿 (.xls)";
    case Failure::NoWorkbookData:
        return "文件" + Quoted(fileName) + "中没有工作簿数据，不是 Excel 工作簿 (.xls)";
    case Failure::OutOfMemory:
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
    // The shift undoes the one in the limit's definition: 16777216 bytes are shown as 16 MB.
    return DamagedText(fileName) + "（超出读取上限：" + std::to_string(WorkbookCellLimit) + " 个单元格或 "
        + std::to_string(WorkbookTextByteLimit >> 20) + " MB 文字）";
}

// Called right after a failure tag was read, when the next two integers are the failure and its
// code. If the report is cut off there, the workbook is reported as damaged without a code.
std::string FailureOf(Reader &in, const std::string &fileName)
{
    int32_t failure = 0, code = 0;
    if (!in.I32(failure) || !in.I32(code))
        return DamagedText(fileName);
    return FailureText(failure, code, fileName);
}

// A file that cannot be opened or is shorter than four bytes gives false, which leaves the verdict
// to the reader program.
bool StartsWithZip(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    char magic[4] = {};
    return file.read(magic, sizeof magic) && std::memcmp(magic, "PK\x03\x04", 4) == 0;
}

enum class ReportEnd { Complete, TimedOut, TooLarge };

// Reads the reader's whole report, until the deadline or the most a report may take.
ReportEnd ReadAll(int fd, std::string &data)
{
    // One deadline covers the whole report, so a reader that trickles bytes cannot extend it. The
    // steady clock is not moved by changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + ReaderDeadline;
    char chunk[65536];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // The cast drops fractions of a millisecond, so less than one left already counts as timed
        // out. It also keeps a negative timeout from poll, which would wait without end.
        if (left.count() <= 0)
            return ReportEnd::TimedOut;
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        // Zero means that the time ran out; a poll error other than an interruption is treated the
        // same way, and the caller then kills the reader.
        if (ready <= 0)
            return ReportEnd::TimedOut;
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        // Zero bytes mean that all write ends of the pipe are closed. A read error ends here as
        // well; if it cut the report short, ParseReport finds no end tag and rejects it.
        if (n <= 0)
            return ReportEnd::Complete;
        // Tested before appending, so data stays within the limit, which comes to 16777216 +
        // 600001 * 32 = 35977248 bytes.
        if (data.size() + static_cast<size_t>(n) > ReportByteLimit)
            return ReportEnd::TooLarge;
        data.append(chunk, static_cast<size_t>(n));
    }
}

// Collects the child so that it does not remain as a zombie. After a timeout or an oversized
// report the reader may still be running, and without the kill this wait could last as long as it
// does. The loop repeats on interruption alone; when there is no child left to collect, waitpid
// fails with another error and the loop ends.
void Reap(pid_t reader, bool kill)
{
    if (kill)
        ::kill(reader, SIGKILL);
    while (waitpid(reader, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// Where the reader program is: beside the running program, as installed, or else where the build put it.
std::string ReaderProgram()
{
    std::error_code error;
    // The link gives the full path of the running executable, whatever the working directory or
    // the name it was started by.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const std::filesystem::path beside = self.parent_path() / ReaderProgramName;
        if (access(beside.c_str(), X_OK) == 0)
            return beside;
    }
#ifdef XLS_READER_BUILD_PATH
    if (access(XLS_READER_BUILD_PATH, X_OK) == 0)
        return XLS_READER_BUILD_PATH;
#endif
    return {};
}

// Runs the reader program on path and returns its whole report.
std::string RunReader(const std::string &path, const std::string &fileName, const std::vector<std::string> &sheets)
{
    const std::string program = ReaderProgram();
    if (program.empty())
        throw CDBException("无法读取工作簿" + Quoted(fileName) + ": 找不到读取程序 " + ReaderProgramName
                           + "（应与本程序在同一文件夹中）");
    // The close-on-exec flag keeps both descriptors out of programs started elsewhere in this
    // process; a stray copy of the write end would hold back the end of the report.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        throw CDBException("无法读取工作簿" + Quoted(fileName) + ": " + SystemErrorText(errno));
    ChildStart start;
    start.Program = program;
    // The workbook path is the first argument and the sheet names follow it, in the order given.
    start.Arguments = {path};
    start.Arguments.insert(start.Arguments.end(), sheets.begin(), sheets.end());
    start.Output = fds[1];
    int spawnError = 0;
    const pid_t reader = StartChild(start, spawnError);
    // This process has to give up its own write end before reading. Otherwise the pipe would not
    // report its end when the reader exits, and ReadAll would wait out the full 60 seconds.
    close(fds[1]);
    if (reader < 0) {
        close(fds[0]);
        throw CDBException("无法读取工作簿" + Quoted(fileName) + ": " + SystemErrorText(spawnError));
    }
    std::string data;
    const ReportEnd end = ReadAll(fds[0], data);
    close(fds[0]);
    // The report's own end tag tells success; the exit status is not needed (and a process-wide
    // SIGCHLD policy could take it away).
    Reap(reader, end != ReportEnd::Complete);
    if (end == ReportEnd::TimedOut)
        throw CDBException("读取工作簿" + Quoted(fileName) + "超时，文件可能已损坏");
    if (end == ReportEnd::TooLarge)
        throw CDBException(TooLargeText(fileName));
    return data;
}

// The report is a run of sheets closed by an end tag. A sheet is its name, row count and column
// count, then cells up to a sheet end tag; a cell is its row, column, value tag and value. Any
// other tag or a value that breaks off throws, and the sheets gathered so far are dropped.
std::vector<SheetContents> ParseReport(const std::string &data, const std::string &fileName)
{
    std::vector<SheetContents> sheets;
    Reader in(data);
    // Counted again here, so that not even a reader gone wrong makes this side grow without bound.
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
        case TagFailure:
            throw CDBException(FailureOf(in, fileName));
        case TagSheet: {
            SheetContents sheet;
            uint32_t rows = 0, columns = 0;
            if (!in.Text(sheet.Name) || !in.U32(rows) || !in.U32(columns) || rows > MaxRows || columns > MaxColumns)
                throw CDBException(DamagedText(fileName));
            // A sheet takes one unit of the cell budget, which also bounds a report of many empty
            // sheets: a single sheet leaves 599999 units for its cells.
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
                if (cellTag == TagFailure) // the reader stopped in the middle of the sheet
                    throw CDBException(FailureOf(in, fileName));
                SheetCellAt cell;
                char valueTag = 0;
                // Positions are checked against the sheet's own counts: with 3 rows, Row may be 0
                // to 2. ImportSheet relies on this when it uses the column as a parameter number.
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
                // Cells keep the order of the report, and ImportSheet later forms its records from
                // runs of equal row numbers.
                sheet.Cells.push_back(std::move(cell));
            }
            sheets.push_back(std::move(sheet));
            break;
        }
        default:
            throw CDBException(DamagedText(fileName));
        }
    }
    // No end tag: the reader died while reading (FreeXL crashed on the file).
    throw CDBException(DamagedText(fileName));
}

} // namespace

// The checks run before a process is started, so the common mistakes get a precise message. An
// empty sheets list passes just the path to the reader.
std::vector<SheetContents> ReadWorkbookContents(const std::string &path, const std::string &fileName,
                                                const std::vector<std::string> &sheets)
{
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    // If the status cannot be determined, for instance because a parent folder may not be
    // searched, exists is false too and the workbook is reported as not found.
    if (!std::filesystem::exists(status))
        throw CDBException("找不到工作簿文件" + Quoted(fileName));
    if (!std::filesystem::is_regular_file(status))
        throw CDBException(Quoted(fileName) + "不是文件，不能作为工作簿打开");
    if (access(path.c_str(), R_OK) != 0)
        throw CDBException("无法打开工作簿文件" + Quoted(fileName) + ": " + SystemErrorText(errno));
    // Comes after the read check, because a file that cannot be opened would look here like one
    // that is not a zip.
    if (StartsWithZip(path))
        throw CDBException("文件" + Quoted(fileName) + "是 zip 格式（如 .xlsx），不是 Excel 97-2003 工作簿 (.xls)");
    return ParseReport(RunReader(path, fileName, sheets), fileName);
}
