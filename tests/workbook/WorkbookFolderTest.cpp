/*
 * Gives each test a working folder of its own and fresh driver, message and monitoring state, and
 * turns an expected database error into its text.
 */
#include "WorkbookFolderTest.h"

#include "console/MonitoringTables.h"
#include "platform/MessageBox.h"
#include "workbook/DBException.h"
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

// Returns an empty string after recording a failure when nothing is thrown; other exception types
// pass through.
std::string ErrorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const CDBException &e) {
        return e.ErrorText();
    }
    ADD_FAILURE() << "no database error";
    return {};
}
