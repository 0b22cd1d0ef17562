/*
 * Runs a test inside its own folder with the driver list restored, and turns a thrown CDBException
 * into its text.
 */
#include "WorkbookFolderTest.h"

#include "workbook/driver/DBException.h"
#include "workbook/driver/InstalledDrivers.h"

void WorkbookFolderTest::SetUp()
{
    m_directory = std::make_unique<CurrentDirectory>(m_folder.Path());
    InstalledDrivers::Restore();
}

void WorkbookFolderTest::TearDown()
{
    InstalledDrivers::Restore();
    // Leaves the folder before m_folder removes it.
    m_directory.reset();
}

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
