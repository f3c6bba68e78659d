/*
 * Turns an errno value into the Japanese message of a failed export: the path's line first, then
 * the line Cause picks.
 */
#include "core/export/ExportError.h"

#include <cerrno>

// Cause is static, so it can run here before the base class is constructed.
ExportError::ExportError(const std::string& path, int errorCode)
    : NikoribaError(path + " に書き込めません。\n" + Cause(errorCode))
{
}

std::string ExportError::Cause(int errorCode)
{
    switch (errorCode) {
    case ENOSPC:
    case EDQUOT:
        return "ディスクがいっぱいです";
    case EROFS:
        return "読み取り専用です";
    case EACCES:
    case EPERM:
        return "書き込む権限がありません";
    case ENOENT:
        return "フォルダーがありません";
    case ENOTDIR:
        return "フォルダーのはずの場所にファイルがあります";
    case EISDIR:
        return "同じ名前のフォルダーがあります";
    case EFBIG:
        return "ファイルが大きすぎます";
    case ENAMETOOLONG:
        return "名前が長すぎます";
    case EMFILE:
    case ENFILE:
        return "開いているファイルが多すぎます";
    case EIO:
        return "ディスクの読み書きに失敗しました";
    // A code without its own line shows its number, so that such failures can still be told apart.
    default:
        return "エラーが起きました (" + std::to_string(errorCode) + ")";
    }
}
