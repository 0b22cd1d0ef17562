#pragma once

#include "site/LoaderMessages.h"

#include <QStringList>

#include <string>

// Keeps the messages of the sheet reads that it is given to.
class LoaderMessageRecorder : public LoaderMessages
{
public:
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
