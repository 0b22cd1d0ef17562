/*
 * Checks where CScratchFolder makes its folder, who may enter it and when it goes, and what Make
 * reports on failure. Each test points TMPDIR into a folder of its own, so the entries listed
 * there come from the test alone.
 */
#include "TestSupport.h"
#include "platform/ScratchFolder.h"
#include "platform/SystemError.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

TEST(ScratchFolder, APrivateFolderOfTheTempFolderThatGoesWithWhatIsInIt)
{
    TemporaryFolder temp;
    ScopedVariable tmpdir("TMPDIR", temp.Path().c_str());
    std::string path;
    {
        // The inner block ends the object's life, and the checks after it see what its destructor
        // left.
        CScratchFolder scratch;
        std::string error;
        ASSERT_TRUE(scratch.Make("20261214020000.xlsx", error)) << error;
        path = scratch.Path();
        const std::vector<std::string> entries = FolderEntries(temp.Path());
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(temp.File(entries[0]), path);
        EXPECT_TRUE(entries[0].starts_with(".20261214020000.xlsx.clockadmin-")) << entries[0];
        EXPECT_NE(entries[0].find("-" + std::to_string(getpid()) + "-"), std::string::npos) << entries[0];
        struct stat status = {};
        ASSERT_EQ(lstat(path.c_str(), &status), 0);
        EXPECT_TRUE(S_ISDIR(status.st_mode));
        // The low nine bits are the permissions: 0700 lets the owner in and nobody else.
        EXPECT_EQ(status.st_mode & 0777, 0700u);
        // With a file inside, removing just an empty folder would not do.
        std::ofstream(path + "/left") << "a scratch file";
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(FolderEntries(temp.Path()), std::vector<std::string>{});
}

TEST(ScratchFolder, ATempFolderThatCannotTakeItIsNamedWithTheReason)
{
    TemporaryFolder temp;
    std::ofstream(temp.File("file")) << "x";
    const struct
    {
        std::string TempFolder;
        // A missing folder has a wording of its own; a regular file in the folder's place gives
        // the system's text.
        std::string Reason;
    } cases[] = {{temp.File("missing"), "文件夹不存在"}, {temp.File("file"), SystemErrorText(ENOTDIR)}};
    for (const auto &c : cases) {
        ScopedVariable tmpdir("TMPDIR", c.TempFolder.c_str());
        CScratchFolder scratch;
        std::string error;
        EXPECT_FALSE(scratch.Make("a.xlsx", error));
        EXPECT_EQ(error, "无法在临时文件夹“" + c.TempFolder + "”中建立文件夹：" + c.Reason);
        // After a failed Make there is no path that a caller could use by mistake.
        EXPECT_EQ(scratch.Path(), "");
    }
    EXPECT_EQ(FolderEntries(temp.Path()), std::vector<std::string>{"file"});
}
