#pragma once

#include "TestSupport.h"
#include "site/Reading.h"
#include "site/RecordExport.h"
#include "site/Site.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// The two formats of records.
inline constexpr RecordFileFormat RecordFormats[] = {RecordFileFormat::Xls, RecordFileFormat::Xlsx};

// A record test with a folder for its records, a current folder of its own, where the site log goes, and
// a temp folder of its own, where the .xlsx writer's scratch folders go.
class RecordSaveTest : public testing::Test
{
protected:
    // Saves the record of the reading both ways in both formats and gives the files written: by
    // WriteRecordWorkbook into "manual.xls" and "manual.xlsx", as "保存记录" and `clockadmin-cli read
    // --export` save, and by the scheduled save under each RecordFormat into the export folder
    // "scheduled-xls" or "scheduled-xlsx", made afresh. Read them with ReadRecordFile.
    std::vector<std::string> SaveManualAndScheduled(Site site, const SiteReading &reading)
    {
        std::vector<std::string> paths;
        for (RecordFileFormat format : RecordFormats) {
            const std::string suffix = RecordFileSuffix(format);
            site.Settings.RecordFormat = format;
            const std::string manual = folder.File("manual." + suffix);
            std::string error;
            EXPECT_TRUE(WriteRecordWorkbook(site, reading, manual, error)) << error;
            paths.push_back(manual);
            const std::string exportFolder = folder.File("scheduled-" + suffix);
            std::filesystem::remove_all(exportFolder);
            site.ScheduleTable.ExportFolder = exportFolder;
            const AutoSaveOutcome scheduled = AutoSaveRecords(site, reading);
            EXPECT_TRUE(scheduled.Saved) << scheduled.Message;
            if (scheduled.Saved)
                paths.push_back(std::filesystem::directory_iterator(exportFolder)->path());
        }
        EXPECT_EQ(paths.size(), 4u);
        EXPECT_EQ(FolderEntries(temp.Path()), std::vector<std::string>{}); // no scratch folder left
        return paths;
    }

    TemporaryFolder folder;
    TemporaryFolder current;
    CurrentDirectory here{current.Path()};
    TemporaryFolder temp;
    ScopedVariable tmpdir{"TMPDIR", temp.Path().c_str()};
};
