/*
 * Checks the Chinese text SystemErrorText gives for an errno value, and the form it uses for one
 * without its own text.
 */
#include "platform/SystemError.h"

#include <gtest/gtest.h>

#include <cerrno>

TEST(SystemError, NamesWhatAnErrorMeansInChinese)
{
    const struct
    {
        int Error;
        const char *Text;
    } cases[] = {
        {EACCES, "权限不足"},
        {ENOSPC, "磁盘已满"},
        {EDQUOT, "超出磁盘配额"},
        {ENOENT, "文件夹或文件不存在"},
        {EROFS, "文件系统只读"},
        {EFBIG, "文件太大"},
        {ENOTDIR, "路径中有一项不是文件夹"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SystemErrorText(c.Error), c.Text) << c.Error;
}

TEST(SystemError, AnErrorWithoutATextOfItsOwnIsNamedWithItsNumberAndTheSystemsWords)
{
    const std::string text = SystemErrorText(EPROTONOSUPPORT);
    // rfind at position 0 tests the start only, because the system's words after the bracket vary.
    EXPECT_EQ(text.rfind("系统错误 " + std::to_string(EPROTONOSUPPORT) + "（", 0), 0u) << text;
}
