#pragma once

#include <string>

// How a loader's failure reaches the operator. The console shows a message box and goes on once the
// operator has closed it; a tool without a display writes the text to its standard error.
class LoaderMessages
{
public:
    virtual ~LoaderMessages() = default;
    virtual void Show(const std::string &text) = 0;
};

// The messages in use: standard error, unless another was installed (not owned; nullptr goes back).
LoaderMessages &CurrentLoaderMessages();
void InstallLoaderMessages(LoaderMessages *messages);
