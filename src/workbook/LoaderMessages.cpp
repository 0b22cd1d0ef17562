/*
 * Sends loader messages to the installed receiver, or to standard error while the pointer is null.
 */
#include "workbook/LoaderMessages.h"

#include <cstdio>

namespace {

class StandardErrorMessages : public LoaderMessages
{
public:
    void Show(const std::string &text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
};

LoaderMessages *Installed = nullptr;

} // namespace

LoaderMessages &CurrentLoaderMessages()
{
    // Built on first use and kept until exit, so the returned reference stays valid.
    static StandardErrorMessages standardError;
    return Installed ? *Installed : standardError;
}

void InstallLoaderMessages(LoaderMessages *messages)
{
    Installed = messages;
}
