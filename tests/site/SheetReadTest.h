#pragma once

#include "LoaderMessageRecorder.h"
#include "WorkbookFolderTest.h"

// A workbook test whose sheet reads report to Messages.
class SheetReadTest : public WorkbookFolderTest
{
protected:
    LoaderMessageRecorder Messages;
};
