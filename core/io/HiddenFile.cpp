/*
 * Builds a sibling path: "/a/b.txt" with ".lock" gives "/a/.b.txt.lock".
 */
#include "core/io/HiddenFile.h"

#include <filesystem>

std::string HiddenFileBeside(const std::string& path, std::string_view suffix)
{
    std::filesystem::path file(path);
    std::string name = "." + file.filename().native();
    name.append(suffix);
    file.replace_filename(name);
    return file.native();
}
