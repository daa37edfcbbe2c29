/*
 * Turns the failure values of the file steps into Chinese phrases: one function words an errno,
 * another a file mode, and the third joins such a reason to the attempt and the path. The first
 * two return fragments without a closing full stop, so they can serve as the reason of the third.
 */
#include "base/LYFileFaultWords.h"

#include "base/LYEchoedUtf8.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <sys/stat.h>

std::string LYSystemErrorWords(int code) {
    // The causes a person meets with files and connections, in the
    // interface's language; the rest keep the system's text behind their number.
    static const std::map<int, const char *> texts = {
        {EACCES, "权限不足"},
        {EPERM, "操作不被允许"},
        {ENOENT, "文件或文件夹不存在"},
        {ENOTDIR, "路径中有一项不是文件夹"},
        {EISDIR, "是文件夹"},
        {ELOOP, "符号链接层数过多"},
        {ENAMETOOLONG, "路径过长"},
        {ENOSPC, "磁盘空间不足"},
        {EDQUOT, "超出磁盘配额"},
        {EFBIG, "文件超过允许的大小"},
        {EROFS, "文件系统是只读的"},
        {EEXIST, "已经存在"},
        {ENOTEMPTY, "文件夹不是空的"},
        {EXDEV, "不在同一个文件系统上"},
        {EIO, "读写出错"},
        {EBUSY, "正被占用"},
        {ETXTBSY, "正被占用"},
        {EMFILE, "本进程打开的文件过多"},
        {ENFILE, "系统打开的文件过多"},
        {ENOMEM, "内存不足"},
        {ENXIO, "设备不存在"},
        {ENODEV, "设备不存在"},
        {EAGAIN, "暂时不可用"},
        {ENOLCK, "没有可用的锁"},
        {EINVAL, "参数无效"},
        {EOPNOTSUPP, "不支持这项操作"},
        {ECONNREFUSED, "连接被拒绝"},
        {ECONNRESET, "连接被对方重置"},
        {EPIPE, "连接已断开"},
    };
    if (const auto found = texts.find(code); found != texts.end())
        return found->second;
    // Codes outside the table keep their number, so a rare failure can still be identified from
    // the message.
    return "系统错误 " + std::to_string(code) + "（" + std::strerror(code) + "）";
}

std::string LYNotRegularWords(mode_t mode) {
    if (S_ISDIR(mode))
        return "是文件夹，不是普通文件";
    // Matches only a mode taken from the link itself, as lstat gives; stat follows the link and
    // reports its target.
    if (S_ISLNK(mode))
        return "是符号链接，不是普通文件";
    if (S_ISFIFO(mode))
        return "是命名管道（FIFO），不是普通文件";
    if (S_ISSOCK(mode))
        return "是套接字，不是普通文件";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "是设备文件，不是普通文件";
    return "不是普通文件";
}

// Only the path is escaped. The attempt and the reason go in unchanged, so a caller that builds
// either from outside text has to escape it first. A path holding a line break shows as “/a\nb” on
// one line.
std::string LYFileErrorWords(std::string_view attempt, std::string_view path, std::string_view reason) {
    std::string text(attempt);
    text += "“" + LYEchoedUtf8(path) + "”：";
    text += reason;
    return text;
}
