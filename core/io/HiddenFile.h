#pragma once

#include <string>
#include <string_view>

// ".NAME" plus the suffix, in the folder of the file NAME (the path's own
// bytes, unchanged): the lock and temporary files sit hidden beside the file
// they serve.
std::string HiddenFileBeside(const std::string& path, std::string_view suffix);
