#include "workbook/driver/xlsx/XlsxWriter.h"

#include "platform/AtomicFile.h"
#include "platform/ScratchFolder.h"
#include "platform/SystemError.h"
#include "workbook/driver/Utf16Text.h"
#include "workbook/driver/WorksheetLimits.h"
#include "workbook/driver/xlsx/XlsxPackage.h"

#include <cerrno>
#include <cstdio>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xlsxwriter.h>

namespace {

// The package is made in an anonymous file in memory: libxlsxwriter seeks back in what it writes, which
// a FIFO or a device written in place cannot take, and nothing of it is on a disk before it is whole.
class CMemoryFile
{
public:
    CMemoryFile()
        : m_fd(memfd_create("clockadmin-xlsx", MFD_CLOEXEC))
    {
    }
    ~CMemoryFile()
    {
        if (m_bytes)
            munmap(m_bytes, m_size);
        if (m_fd >= 0)
            close(m_fd);
    }
    CMemoryFile(const CMemoryFile &) = delete;
    CMemoryFile &operator=(const CMemoryFile &) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    // The name under which a library opens it again.
    std::string Name() const { return "/proc/self/fd/" + std::to_string(m_fd); }
    // Maps what was written; false with errno set when it cannot.
    bool Map()
    {
        struct stat status = {};
        if (fstat(m_fd, &status) != 0)
            return false;
        m_size = static_cast<size_t>(status.st_size);
        if (m_size == 0)
            return true;
        void *bytes = mmap(nullptr, m_size, PROT_READ, MAP_PRIVATE, m_fd, 0);
        if (bytes == MAP_FAILED)
            return false;
        m_bytes = static_cast<unsigned char *>(bytes);
        return true;
    }
    const unsigned char *Bytes() const { return m_bytes; }
    size_t Size() const { return m_size; }

private:
    int m_fd;
    unsigned char *m_bytes = nullptr;
    size_t m_size = 0;
};

// Each part of the text that is not UTF-8 as U+FFFD, as the .xls writer has it.
std::string SameAsInAnXls(const std::string &text)
{
    return Utf16ToUtf8(Utf8ToUtf16(text));
}

// A text as a cell of the package holds it. Readers take "_xHHHH_" in a cell as the character HHHH (that
// is how libxlsxwriter writes the control characters), and some take shorter runs so too, so the
// underscore of every "_x" of the text is written as "_x005F_"; U+FFFE and U+FFFF, which XML cannot hold,
// are written as "_xFFFE_" and "_xFFFF_". Bytes that are not UTF-8 become U+FFFD, as in an .xls.
std::string CellText(const std::string &text)
{
    const std::string wellFormed = SameAsInAnXls(text);
    std::string out;
    out.reserve(wellFormed.size());
    for (size_t i = 0; i < wellFormed.size(); ++i) {
        const std::string_view rest = std::string_view(wellFormed).substr(i);
        if (rest.starts_with("_x") || rest.starts_with("_X")) {
            out += "_x005F";
        } else if (rest.starts_with("\xEF\xBF\xBE") || rest.starts_with("\xEF\xBF\xBF")) {
            out += rest[2] == '\xBE' ? "_xFFFE_" : "_xFFFF_";
            i += 2;
            continue;
        }
        out.push_back(wellFormed[i]);
    }
    return out;
}

// libxlsxwriter's failure, with the errno it left, in the operator's words.
std::string ReasonOf(lxw_error failure, int errorNumber, const std::string &scratch)
{
    switch (failure) {
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
        return "内存不足，无法生成工作簿";
    case LXW_ERROR_CREATING_TMPFILE:
        return "无法在临时文件夹“" + scratch + "”中建立文件："
            + (errorNumber ? SystemErrorText(errorNumber) : std::string("原因不明"));
    case LXW_ERROR_CREATING_XLSX_FILE:
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_READING_TMPFILE:
        if (errorNumber)
            return "生成工作簿时出错：" + SystemErrorText(errorNumber);
        break;
    default:
        break;
    }
    return std::string("生成工作簿时出错（libxlsxwriter: ") + lxw_strerror(failure) + "）";
}

bool FillWorksheet(lxw_worksheet *worksheet, const WorksheetData &sheet, std::string &reason)
{
    for (size_t r = 0; r < sheet.Rows.size(); ++r) {
        for (size_t c = 0; c < sheet.Rows[r].size(); ++c) {
            const WorkbookCell &cell = sheet.Rows[r][c];
            lxw_error failure = LXW_NO_ERROR;
            const auto row = static_cast<lxw_row_t>(r);
            const auto column = static_cast<lxw_col_t>(c);
            // CheckWorksheets has refused a number that is not finite, which libxlsxwriter would write as
            // its text "inf".
            if (const auto *number = std::get_if<double>(&cell))
                failure = worksheet_write_number(worksheet, row, column, *number, nullptr);
            else if (const auto *text = std::get_if<std::string>(&cell); text && !text->empty())
                failure = worksheet_write_string(worksheet, row, column, CellText(*text).c_str(), nullptr);
            if (failure != LXW_NO_ERROR) {
                reason = "工作表“" + sheet.Name + "”的单元格 " + CellReference(r, c)
                    + " 写不进工作簿（libxlsxwriter: " + lxw_strerror(failure) + "）";
                return false;
            }
        }
    }
    return true;
}

// Makes the package in file, libxlsxwriter's scratch files in scratch.
bool BuildPackage(const CMemoryFile &file, const std::vector<WorksheetData> &sheets, const std::string &scratch,
                  std::string &reason)
{
    std::string tmpdir = scratch;
    lxw_workbook_options options = {};
    options.constant_memory = LXW_FALSE;
    options.tmpdir = tmpdir.data();
    options.use_zip64 = LXW_FALSE;
    lxw_workbook *workbook = workbook_new_opt(file.Name().c_str(), &options);
    if (!workbook) {
        reason = "内存不足，无法生成工作簿";
        return false;
    }
    for (const WorksheetData &sheet : sheets) {
        lxw_worksheet *worksheet = workbook_add_worksheet(workbook, SameAsInAnXls(sheet.Name).c_str());
        if (!worksheet)
            reason = "无法在工作簿中建立工作表“" + sheet.Name + "”";
        if (!worksheet || !FillWorksheet(worksheet, sheet, reason)) {
            lxw_workbook_free(workbook);
            return false;
        }
    }
    // Closing writes the package and frees the workbook.
    errno = 0;
    const lxw_error closed = workbook_close(workbook);
    if (closed != LXW_NO_ERROR) {
        reason = ReasonOf(closed, errno, scratch);
        return false;
    }
    return true;
}

} // namespace

bool WriteXlsxWorkbook(const std::string &path, const std::vector<WorksheetData> &sheets, std::string &error)
{
    if (!CheckWorksheets(sheets, XlsxSheetLimits, error))
        return false;
    CAtomicFile target;
    if (!target.Open(path, error))
        return false;

    std::string reason;
    CScratchFolder scratch;
    CMemoryFile package;
    const size_t slash = path.rfind('/');
    if (!package.IsOpen()) {
        reason = "无法在内存中生成工作簿：" + SystemErrorText(errno);
    } else if (scratch.Make(slash == std::string::npos ? path : path.substr(slash + 1), reason)
               && BuildPackage(package, sheets, scratch.Path(), reason)) {
        if (!package.Map())
            reason = "无法读出生成的工作簿：" + SystemErrorText(errno);
        else if (std::string problem; !IsCompleteXlsxPackage(package.Bytes(), package.Size(), problem))
            reason = "临时文件夹“" + CScratchFolder::TempFolder() + "”中的文件没有写完整（" + SystemErrorText(ENOSPC)
                + "、" + SystemErrorText(EDQUOT) + "或" + SystemErrorText(EFBIG) + "），" + problem;
        else if (std::fwrite(package.Bytes(), 1, package.Size(), target.Stream()) != package.Size())
            reason = SystemErrorText(errno);
        else
            return target.Commit(error);
    }
    error = "无法写入“" + path + "”：" + reason;
    return false;
}
