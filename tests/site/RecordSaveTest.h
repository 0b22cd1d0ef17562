#pragma once

#include "TestSupport.h"
#include "site/Reading.h"
#include "site/RecordExport.h"
#include "site/Site.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// A record test with a folder for its records and a current folder of its own, where the site log goes.
class RecordSaveTest : public testing::Test
{
protected:
    // Saves the record of the reading both ways and gives the files written: by WriteRecordWorkbook into
    // "manual.xls", as "保存记录" and `clockadmin-cli read --export` save, and by the scheduled save into
    // the export folder "scheduled", made afresh.
    std::vector<std::string> SaveManualAndScheduled(Site site, const SiteReading &reading)
    {
        const std::string manual = folder.File("manual.xls");
        std::string error;
        EXPECT_TRUE(WriteRecordWorkbook(site, reading, manual, error)) << error;
        std::filesystem::remove_all(folder.File("scheduled"));
        site.ScheduleTable.ExportFolder = folder.File("scheduled");
        const AutoSaveOutcome scheduled = AutoSaveRecords(site, reading);
        EXPECT_TRUE(scheduled.Saved) << scheduled.Message;
        if (!scheduled.Saved)
            return {manual};
        return {manual, std::filesystem::directory_iterator(folder.File("scheduled"))->path()};
    }

    TemporaryFolder folder;
    TemporaryFolder current;
    CurrentDirectory here{current.Path()};
};
