#pragma once

#include <cstdint>
#include <string>

// What the workbook reader program (clockadmin-xls-reader) tells the driver about one workbook, on its
// standard output: a sequence of tagged items, in the byte order of the machine both run on.
namespace WorkbookReport {

enum Tag : char {
    TagFailure = 'F',  // int32 ReportFailure, int32 the reading library's own code
    TagEncrypted = 'P',
    TagSheet = 'S',    // string name, u32 rows, u32 columns, then the cells that hold something
    TagCell = 'C',     // u32 row, u32 column, then TagNumber or TagText
    TagNumber = 'N',   // double
    TagText = 'T',     // string: u32 length, then the UTF-8 bytes
    TagSheetEnd = 'Z',
    TagTooLarge = 'L', // the workbook passed the reader's limits; nothing follows
    TagEnd = 'E',
};

enum class Failure : int32_t {
    NotFound = 1,
    NotAWorkbook = 2,
    NoWorkbookData = 3,
    OutOfMemory = 4,
    Damaged = 5,
};

// BIFF8's own limits; a sheet that claims more is damaged.
inline constexpr unsigned MaxRows = 65536;
inline constexpr unsigned MaxColumns = 256;
inline constexpr uint32_t MaxTextBytes = 32767 * 4;

// Writes the report to a file descriptor, in large pieces.
class Writer
{
public:
    explicit Writer(int fd) : m_fd(fd) {}
    void Tag(char tag);
    void U32(uint32_t value) { Append(&value, sizeof value); }
    void I32(int32_t value) { Append(&value, sizeof value); }
    void Number(double value) { Append(&value, sizeof value); }
    void Text(const char *text);
    // False when the reading side has gone.
    bool Flush();

private:
    void Append(const void *data, size_t size);
    int m_fd;
    std::string m_buffer;
    bool m_failed = false;
};

// Takes a received report apart; every read fails rather than run past its end.
class Reader
{
public:
    explicit Reader(const std::string &data) : m_data(data) {}
    bool Tag(char &tag) { return Take(&tag, 1); }
    bool U32(uint32_t &value) { return Take(&value, sizeof value); }
    bool I32(int32_t &value) { return Take(&value, sizeof value); }
    bool Number(double &value) { return Take(&value, sizeof value); }
    bool Text(std::string &text);

private:
    bool Take(void *target, size_t size);
    const std::string &m_data;
    size_t m_pos = 0;
};

} // namespace WorkbookReport
