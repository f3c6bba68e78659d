#pragma once

#include <cstddef>
#include <string>

// Reads the whole file into out. Returns 0 or an errno value.
[[nodiscard]] int ReadWholeFile(const std::string& path, std::string& out);

// Reads the whole file into out when it is a regular file of at most
// maxBytes; a FIFO in its place is not waited on. Returns 0, or an errno
// value (EINVAL for anything but a regular file, EFBIG for a larger one)
// with out empty.
[[nodiscard]] int ReadFileUpTo(const std::string& path, std::size_t maxBytes, std::string& out);

// Reads at most the first maxBytes of a regular file into out, without
// waiting on a FIFO in its place. Returns 0 or an errno value (EINVAL for
// anything but a regular file), with out empty on failure.
[[nodiscard]] int ReadFileHead(const std::string& path, std::size_t maxBytes, std::string& out);
