#pragma once

#include "core/kaofile/ReadBuffer.h"

#include <memory>
#include <string>
#include <string_view>

struct UConverter;

// Reads a "Mozc" face file line by line as UTF-8: LF, CR LF and a lone CR
// each end a line, and Ctrl-Z is an ordinary byte. A UTF-8 byte order mark
// at the start is skipped; a file that starts with a UTF-16 one (LE or BE,
// as Windows writes "Unicode" text) is converted to UTF-8 as it is read, by
// ICU, with U+FFFD for a lone surrogate or a cut-off unit at the end. So is
// a file without a mark whose first 64 bytes (all of a shorter file, an even
// count) look like UTF-16 of one order: units of a NUL and an ASCII byte
// (0x01 to 0x7F), at least 3 and an eighth of all units, with the NUL on one side
// four times as often as on the other, and no unit of two NULs. Other
// bytes are passed on as they stand, valid UTF-8 or not. Reads in large
// blocks; lines have no length limit.
class MozcFileReader
{
public:
    explicit MozcFileReader(const std::string& path); // throws FileError

    // Whether a file starting with these bytes is read as UTF-16: a UTF-16
    // byte order mark, or the NUL pattern above in its first 64 bytes.
    static bool ReadsAsUtf16(std::string_view head);
    ~MozcFileReader();

    MozcFileReader(const MozcFileReader&) = delete;
    MozcFileReader& operator=(const MozcFileReader&) = delete;

    // True when no byte is left before the end. Throws FileError.
    bool eof();

    // The next line, without its line end. Valid until the next call.
    // Call only after eof() returned false.
    std::string_view readLine();

    // The buffered run of whole lines, each ended by LF, CR or CR LF; only
    // the last chunk of the file may end without one. Empty at the end.
    // A line starts at the chunk start and after every CR or LF but the LF
    // of a CR LF. Lets a scanner skip lines without splitting each one.
    std::string_view readChunk();

private:
    enum class Encoding { Unknown, Utf8, Utf16 };
    struct ConverterCloser {
        void operator()(UConverter* converter) const;
    };

    bool fill(); // false when the end was reached
    void detectEncoding();
    void startUtf16(const char* name, std::size_t markSize);
    bool fillUtf16();

    ReadBuffer m_in;
    Encoding m_encoding = Encoding::Unknown;
    // UTF-16: the bytes of a read (those after the mark, at first), the
    // converter, which keeps what a read cut off, and its output.
    std::unique_ptr<UConverter, ConverterCloser> m_decoder;
    std::unique_ptr<char[]> m_raw;
    std::size_t m_rawSize = 0;
    std::u16string m_units;
};
