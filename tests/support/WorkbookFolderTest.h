#pragma once

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

// A test that runs in its own temporary folder as the current directory, with the real installed-driver
// list.
class WorkbookFolderTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    const std::string &Folder() const { return m_folder.Path(); }
    std::string File(const std::string &name) const { return m_folder.File(name); }

private:
    TemporaryFolder m_folder;
    std::unique_ptr<CurrentDirectory> m_directory;
};

// The message of the CDBException that action throws; fails the test when it throws none.
std::string ErrorOf(const std::function<void()> &action);
