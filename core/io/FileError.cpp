/*
 * Turns an errno value and the path it came from into an exception with a message for the user.
 */
#include "core/io/FileError.h"

#include <cerrno>
#include <filesystem>

namespace {

// Whether the folder the path names its file in exists.
bool inExistingFolder(const std::string& path)
{
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // A bare name such as "a.txt" has no parent path, so the working folder is checked instead.
    if (folder.empty())
        folder = ".";
    std::error_code error;
    return std::filesystem::is_directory(folder, error);
}

} // namespace

FileError::FileError(const std::string& message)
    : NikoribaError(message)
{
}

FileError FileError::fromErrno(int errorCode, const std::string& path)
{
    switch (errorCode) {
    case ENOENT:
        // ENOENT also comes from a missing folder on the way, so the folder decides between the
        // two messages.
        if (!path.empty() && inExistingFolder(path))
            return FileError("ﾌｧｲﾙが見つかりません");
        return FileError("不正なﾌｧｲﾙ名です");
    case ENOTDIR:
        return FileError("不正なﾌｧｲﾙ名です");
    case EMFILE:
    case ENFILE:
        return FileError("ｵｰﾌﾟﾝしたﾌｧｲﾙが多すぎます");
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return FileError("ﾌｧｲﾙへのｱｸｾｽが拒否されました");
    default:
        return FileError("I/O ｴﾗｰ (" + std::to_string(errorCode) + ")");
    }
}
