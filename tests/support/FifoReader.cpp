#include "FifoReader.h"

#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

FifoReader::FifoReader(std::string path)
    : m_path(std::move(path))
{
    if (mkfifo(m_path.c_str(), 0600) != 0)
        throw std::runtime_error("cannot make the FIFO " + m_path);
    m_reader = std::thread([this] {
        // Opening for reading waits for the first writer.
        const int fd = open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            m_done = true;
            return;
        }
        char buffer[4096];
        for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;)
            m_text.append(buffer, static_cast<size_t>(got));
        close(fd);
        m_done = true;
    });
}

FifoReader::~FifoReader()
{
    if (!m_reader.joinable())
        return;
    // A reader still waiting for its first writer is let go by one that writes nothing (which finds
    // no reader until the thread has come to its open).
    while (!m_done) {
        const int fd = open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            close(fd);
            break;
        }
        std::this_thread::yield();
    }
    m_reader.join();
}

std::string FifoReader::Text()
{
    if (m_reader.joinable())
        m_reader.join();
    return m_text;
}
