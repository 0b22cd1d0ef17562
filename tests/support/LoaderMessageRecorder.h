#pragma once

#include "workbook/LoaderMessages.h"

#include <QStringList>

#include <string>

// Takes the loaders' messages instead of standard error, for as long as it lives.
class LoaderMessageRecorder : public LoaderMessages
{
public:
    LoaderMessageRecorder() { InstallLoaderMessages(this); }
    ~LoaderMessageRecorder() override { InstallLoaderMessages(nullptr); }
    void Show(const std::string &text) override { m_texts << QString::fromStdString(text); }

    // The texts shown since the last call, oldest first.
    QStringList TakeRecorded()
    {
        QStringList texts;
        texts.swap(m_texts);
        return texts;
    }

private:
    QStringList m_texts;
};
