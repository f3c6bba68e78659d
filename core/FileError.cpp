/*
 * Pairs an errno value with a message for the user, which fromErrno chooses by the number and, for
 * ENOENT, by whether the path's folder exists.
 */
#include "core/FileError.h"

#include <cerrno>
#include <sys/stat.h>

namespace {

// Works on the text alone: "a/b" gives "a", "/b" gives "/" and a bare name gives ".".
std::string parentOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

bool isFolder(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

FileError::FileError(int errorCode, const std::string& message)
    : NikoribaError(message)
    , m_errorCode(errorCode)
{
}

FileError FileError::fromErrno(int errorCode, const std::string& path)
{
    switch (errorCode) {
    case ENOENT:
        // ENOENT also covers a missing folder on the way, so the parent decides between a missing
        // file and a bad name.
        if (!path.empty() && isFolder(parentOf(path)))
            return FileError(errorCode, "ﾌｧｲﾙが見つかりません");
        return FileError(errorCode, "不正なﾌｧｲﾙ名です");
    case ENOTDIR:
        return FileError(errorCode, "不正なﾌｧｲﾙ名です");
    case EMFILE:
    case ENFILE:
        return FileError(errorCode, "ｵｰﾌﾟﾝしたﾌｧｲﾙが多すぎます");
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return FileError(errorCode, "ﾌｧｲﾙへのｱｸｾｽが拒否されました");
    default:
        return FileError(errorCode, "I/O ｴﾗｰ (" + std::to_string(errorCode) + ")");
    }
}
