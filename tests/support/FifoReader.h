#pragma once

#include <atomic>
#include <string>
#include <thread>

// A FIFO made at path, with a reader on a thread of its own that takes everything written into it until
// the last writer has closed it: a target that is no regular file, as a device or a pipe is.
class FifoReader
{
public:
    explicit FifoReader(std::string path);
    ~FifoReader();
    FifoReader(const FifoReader &) = delete;
    FifoReader &operator=(const FifoReader &) = delete;

    // Waits until the writers are done; what they wrote.
    std::string Text();

private:
    std::string m_path;
    std::string m_text;
    std::atomic<bool> m_done = false;
    std::thread m_reader;
};
