#pragma once

#include "core/kaofile/ReadBuffer.h"

#include <string>
#include <string_view>

// Reads a text file line by line: CR ends a line, an LF right after it is
// skipped, a lone LF stays in the line, and the first Ctrl-Z ends the file.
// Reads in large blocks; lines have no length limit.
class TextFileReader
{
public:
    explicit TextFileReader(const std::string& path); // throws FileError
    ~TextFileReader();

    TextFileReader(const TextFileReader&) = delete;
    TextFileReader& operator=(const TextFileReader&) = delete;

    // True when no byte is left before the end. Throws FileError.
    bool eof();

    // The next line, without its line end. Valid until the next call.
    // Call only after eof() returned false.
    std::string_view readLine();

    // The buffered run of whole lines, each ended by CR (or CR LF); only the
    // last chunk of the file may end without one. Empty at the end.
    // Lets a scanner skip lines without splitting each one.
    std::string_view readChunk();

private:
    bool fill(); // false when the end was reached

    ReadBuffer m_in;
};
