#include "workbook/driver/biff8/CompoundFile.h"

#include "platform/SystemError.h"
#include "workbook/driver/biff8/AtomicFile.h"

#include <cstring>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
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

    // The sink leaves the FILE to CAtomicFile, which syncs and closes it before the rename.
    GsfOutput *sink = gsf_output_stdio_new_FILE(file.TemporaryPath().c_str(), file.Stream(), TRUE);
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
    g_object_unref(container);
    g_object_unref(sink);

    if (!written || !reason.empty()) {
        error = "无法写入“" + path + "”：" + (reason.empty() ? "容器写入出错" : reason);
        return false;
    }
    return file.Commit(error);
}
