/*
 * Gathers the items of a report in a memory buffer that goes to the descriptor in blocks, and
 * takes a received report apart from a moving position. A write error is kept, so the result of
 * the last Flush covers all the earlier ones.
 */
#include "workbook/driver/WorkbookReport.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace WorkbookReport {

void Writer::Tag(char tag)
{
    Append(&tag, 1);
}

void Writer::Text(const char *text)
{
    // A null text goes out as length 0 and so reads back as an empty string.
    const uint32_t length = text ? static_cast<uint32_t>(std::strlen(text)) : 0;
    U32(length);
    if (length)
        Append(text, length);
}

void Writer::Append(const void *data, size_t size)
{
    m_buffer.append(static_cast<const char *>(data), size);
    if (m_buffer.size() >= 65536)
        Flush();
}

bool Writer::Flush()
{
    size_t done = 0;
    while (!m_failed && done < m_buffer.size()) {
        const ssize_t n = write(m_fd, m_buffer.data() + done, m_buffer.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            m_failed = true;
        else
            done += static_cast<size_t>(n);
    }
    // Emptied after a failure too, so later items cannot pile up in memory.
    m_buffer.clear();
    return !m_failed;
}

bool Reader::Text(std::string &text)
{
    uint32_t length = 0;
    // m_pos never passes the size, so the subtraction cannot wrap.
    if (!U32(length) || length > MaxTextBytes || length > m_data.size() - m_pos)
        return false;
    text.assign(m_data, m_pos, length);
    m_pos += length;
    return true;
}

bool Reader::Take(void *target, size_t size)
{
    if (size > m_data.size() - m_pos)
        return false;
    std::memcpy(target, m_data.data() + m_pos, size);
    m_pos += size;
    return true;
}

} // namespace WorkbookReport
