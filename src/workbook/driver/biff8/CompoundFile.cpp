#include "workbook/driver/biff8/CompoundFile.h"

#include "platform/AtomicFile.h"
#include "platform/SystemError.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-output.h>

namespace {

// libgsf keeps the errno of a failed write as the error code.
std::string ReasonOf(GsfOutput *output)
{
    const GError *failure = gsf_output_error(output);
    if (!failure)
        return {};
    if (failure->code > 0)
        return SystemErrorText(failure->code);
    return failure->message ? std::string("容器写入出错（") + failure->message + "）" : "容器写入出错";
}

} // namespace

bool WriteCompoundFile(const std::string &path, const std::string &streamName, const std::vector<uint8_t> &data,
                       std::string &error)
{
    CAtomicFile file;
    if (!file.Open(path, error))
        return false;

    // The container is made in memory, since libgsf seeks back to its header at the end: so a FIFO or
    // a device that is written in place takes it as well as a file.
    GsfOutput *sink = gsf_output_memory_new();
    GsfOutfile *container = gsf_outfile_msole_new(sink);
    GsfOutput *stream = gsf_outfile_new_child(container, streamName.c_str(), FALSE);
    bool written = stream != nullptr;
    if (stream) {
        written = gsf_output_write(stream, data.size(), data.data()) && written;
        written = gsf_output_close(stream) && written;
        g_object_unref(stream);
    }
    // Closing the container writes its directory and closes the sink as well.
    written = gsf_output_close(GSF_OUTPUT(container)) && written;
    std::string reason = ReasonOf(sink);
    if (reason.empty())
        reason = ReasonOf(GSF_OUTPUT(container));
    if (written && reason.empty()) {
        const size_t size = static_cast<size_t>(gsf_output_size(sink));
        const guint8 *bytes = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(sink));
        if (std::fwrite(bytes, 1, size, file.Stream()) != size)
            reason = SystemErrorText(errno);
    }
    g_object_unref(container);
    g_object_unref(sink);

    if (!written || !reason.empty()) {
        error = "无法写入“" + path + "”：" + (reason.empty() ? "容器写入出错" : reason);
        return false;
    }
    return file.Commit(error);
}
