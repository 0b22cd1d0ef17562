/*
 * Writes rows as one CSV text through CAtomicFile, whose kind of target decides the byte order
 * mark and whether control characters are escaped.
 */
#include "cli/CsvFile.h"

#include "cli/CsvText.h"
#include "platform/AtomicFile.h"
#include "platform/SystemError.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

bool WriteCsvFile(const std::string &path, const std::vector<std::vector<std::string>> &rows, std::string &error)
{
    CAtomicFile file;
    if (!file.Open(path, error))
        return false;
    std::string text = file.WritesInPlace() ? "" : Utf8ByteOrderMark;
    text += CsvDocument(rows, isatty(fileno(file.Stream())));
    if (std::fwrite(text.data(), 1, text.size(), file.Stream()) != text.size()) {
        error = "无法写入“" + path + "”：" + SystemErrorText(errno);
        return false;
    }
    // Reached only after the whole text was accepted; a short write returns above without
    // committing.
    return file.Commit(error);
}
