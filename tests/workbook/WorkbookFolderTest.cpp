#include "WorkbookFolderTest.h"

#include "console/MonitoringTables.h"
#include "platform/MessageBox.h"
#include "workbook/InstalledDrivers.h"

void WorkbookFolderTest::SetUp()
{
    m_directory = std::make_unique<CurrentDirectory>(m_folder.Path());
    MessageBox::SetRecording(true);
    MessageBox::TakeRecorded();
    InstalledDrivers::Restore();
    ResetMonitoringTables();
}

void WorkbookFolderTest::TearDown()
{
    InstalledDrivers::Restore();
    m_directory.reset();
}
