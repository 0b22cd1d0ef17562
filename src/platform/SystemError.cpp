/*
 * Looks an errno value up in a fixed table of Chinese texts and, when it is not there, builds a
 * text from the number and strerror. The table is scanned from the top, so the first entry with a
 * number decides.
 */
#include "platform/SystemError.h"

#include <cerrno>
#include <cstring>

namespace {

// Entries use the errno macros because the numbers behind them differ between systems. A further
// error needs only a line here.
constexpr struct
{
    int Number;
    const char *Text;
} ErrorTexts[] = {
    {EACCES, "权限不足"},
    {EPERM, "权限不足（不允许的操作）"},
    {ENOSPC, "磁盘已满"},
    {EDQUOT, "超出磁盘配额"},
    {ENOENT, "文件夹或文件不存在"},
    {ENOTDIR, "路径中有一项不是文件夹"},
    {EISDIR, "这是一个文件夹，不是文件"},
    {EROFS, "文件系统只读"},
    {EEXIST, "文件已存在"},
    {ENAMETOOLONG, "文件名太长"},
    {ELOOP, "符号链接的层次太多"},
    {EMFILE, "本程序打开的文件太多"},
    {ENFILE, "系统打开的文件太多"},
    {EIO, "读写出错（输入/输出错误）"},
    {ENOMEM, "内存不足"},
    {EFBIG, "文件太大"},
    {EBUSY, "文件或设备正被占用"},
    {ETXTBSY, "文件正被占用"},
    {EXDEV, "不能跨文件系统移动"},
    {ENOTEMPTY, "文件夹不是空的"},
    {EINVAL, "参数无效"},
    {EAGAIN, "资源暂时不可用"},
    {EINTR, "操作被中断"},
    {ETIMEDOUT, "超时"},
    {ESTALE, "网络文件已失效"},
    {ENODEV, "没有这个设备"},
    {ENXIO, "没有这个设备或地址"},
    {EPIPE, "管道已断开"},
    {ENOEXEC, "不是可执行的程序"},
    {ECONNREFUSED, "连接被拒绝"},
    {EHOSTUNREACH, "主机不可达"},
    {ENETUNREACH, "网络不可达"},
};

} // namespace

std::string SystemErrorText(int error)
{
    for (const auto &entry : ErrorTexts)
        if (entry.Number == error)
            return entry.Text;
    return "系统错误 " + std::to_string(error) + "（" + std::strerror(error) + "）";
}
