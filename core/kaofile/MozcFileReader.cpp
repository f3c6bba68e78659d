#include "core/kaofile/MozcFileReader.h"

#include "core/io/FileError.h"

#include <algorithm>
#include <cstring>
#include <unicode/ucnv.h>
#include <unicode/ustring.h>

namespace {

// UTF-16 is read in smaller steps: its UTF-8 takes up to half as much room
// again, and must fit in the half block the buffer keeps free.
constexpr std::size_t kRawBlockSize = ReadBuffer::BlockSize / 4;

// A file without a mark is looked at this far to tell UTF-16 by its NULs.
constexpr std::size_t kSniffSize = 64;

bool isLineEnd(char c)
{
    return c == '\n' || c == '\r';
}

// UTF-16 without a mark shows its ASCII characters (TAB and the line ends
// at least) as units of a NUL and a byte below 0x80, the NUL on one side.
// A NUL or two in UTF-8 text is not enough; two NULs in one unit are no
// text at all.
const char* unmarkedUtf16(std::string_view sample)
{
    if (sample.size() % 2 != 0)
        return nullptr;
    const auto ascii = [](char byte) { return byte > '\0' && static_cast<unsigned char>(byte) < 0x80; };
    std::size_t little = 0;
    std::size_t big = 0;
    for (std::size_t i = 0; i < sample.size(); i += 2) {
        const char first = sample[i];
        const char second = sample[i + 1];
        if (first == '\0' && second == '\0')
            return nullptr;
        little += second == '\0' && ascii(first);
        big += first == '\0' && ascii(second);
    }
    const std::size_t needed = std::max<std::size_t>(3, sample.size() / 2 / 8);
    if (little >= needed && little >= 4 * big)
        return "UTF-16LE";
    if (big >= needed && big >= 4 * little)
        return "UTF-16BE";
    return nullptr;
}

} // namespace

void MozcFileReader::ConverterCloser::operator()(UConverter* converter) const
{
    ucnv_close(converter);
}

bool MozcFileReader::ReadsAsUtf16(std::string_view head)
{
    return head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF")
           || unmarkedUtf16(head.substr(0, std::min(head.size(), kSniffSize))) != nullptr;
}

MozcFileReader::MozcFileReader(const std::string& path)
    : m_in(path)
{
}

MozcFileReader::~MozcFileReader() = default;

bool MozcFileReader::fill()
{
    if (m_in.atEnd)
        return false;
    m_in.makeRoom(ReadBuffer::BlockSize / 2);
    if (m_encoding == Encoding::Unknown) {
        detectEncoding();
        if (m_encoding != Encoding::Utf8)
            return fillUtf16();
        if (m_in.end == 0) {
            m_in.atEnd = true;
            return false;
        }
        return true;
    }
    if (m_encoding != Encoding::Utf8)
        return fillUtf16();

    const std::size_t n = m_in.readSome(m_in.data() + m_in.end, m_in.capacity() - m_in.end);
    if (n == 0) {
        m_in.atEnd = true;
        return false;
    }
    m_in.end += n;
    m_in.skipPendingLineFeed();
    return true;
}

void MozcFileReader::detectEncoding()
{
    char* base = m_in.data();
    // A short read must not hide a mark, nor cut the sample. No more than a
    // UTF-16 step is read, in case that is what it is.
    while (m_in.end < kSniffSize) {
        const std::size_t n = m_in.readSome(base + m_in.end, kRawBlockSize - m_in.end);
        if (n == 0)
            break;
        m_in.end += n;
    }
    const auto startsWith = [&](std::string_view mark) {
        return m_in.end >= mark.size() && std::memcmp(base, mark.data(), mark.size()) == 0;
    };
    if (startsWith("\xFF\xFE"))
        return startUtf16("UTF-16LE", 2);
    if (startsWith("\xFE\xFF"))
        return startUtf16("UTF-16BE", 2);
    if (startsWith("\xEF\xBB\xBF")) {
        m_encoding = Encoding::Utf8;
        m_in.pos = 3;
        return;
    }
    // Read as bytes, UTF-16 would give lines of NUL-split fragments.
    if (const char* name = unmarkedUtf16({base, std::min(m_in.end, kSniffSize)}))
        return startUtf16(name, 0);
    m_encoding = Encoding::Utf8;
}

void MozcFileReader::startUtf16(const char* name, std::size_t markSize)
{
    char* base = m_in.data();
    m_encoding = Encoding::Utf16;
    UErrorCode error = U_ZERO_ERROR;
    m_decoder.reset(ucnv_open(name, &error));
    if (U_FAILURE(error))
        throw NikoribaError("UTF-16 の変換器を開けません");
    m_raw = std::make_unique_for_overwrite<char[]>(kRawBlockSize);
    m_rawSize = m_in.end - markSize;
    std::memcpy(m_raw.get(), base + markSize, m_rawSize);
    // A read gives at most one unit for every two bytes, besides a pair
    // and a mark held over from the last one.
    m_units.resize(kRawBlockSize / 2 + 4);
    m_in.end = 0;
}

bool MozcFileReader::fillUtf16()
{
    // The bytes after the mark were read with it; later ones are read here.
    std::size_t size = m_rawSize;
    m_rawSize = 0;
    if (size == 0)
        size = m_in.readSome(m_raw.get(), kRawBlockSize);
    const bool last = size == 0;

    // The converter keeps a unit or pair cut off by the read for the next
    // call, and at the end gives U+FFFD for what is left of one.
    const char* source = m_raw.get();
    char16_t* units = m_units.data();
    UErrorCode error = U_ZERO_ERROR;
    ucnv_toUnicode(m_decoder.get(),
                   &units,
                   m_units.data() + m_units.size(),
                   &source,
                   source + size,
                   nullptr,
                   last,
                   &error);
    if (U_FAILURE(error))
        throw NikoribaError("UTF-16 を変換できません");
    const auto count = static_cast<int32_t>(units - m_units.data());

    int32_t length = 0;
    u_strToUTF8WithSub(m_in.data() + m_in.end,
                       static_cast<int32_t>(m_in.capacity() - m_in.end),
                       &length,
                       m_units.data(),
                       count,
                       0xFFFD,
                       nullptr,
                       &error);
    if (U_FAILURE(error))
        throw NikoribaError("UTF-16 を変換できません");
    m_in.end += static_cast<std::size_t>(length);
    if (last) {
        m_in.atEnd = true;
        if (length == 0)
            return false;
    }
    m_in.skipPendingLineFeed();
    return true;
}

bool MozcFileReader::eof()
{
    while (m_in.pos == m_in.end) {
        if (!fill())
            return true;
    }
    return false;
}

std::string_view MozcFileReader::readLine()
{
    std::size_t at = m_in.pos;
    for (;;) {
        const char* base = m_in.data();
        // The first LF, then a CR before it: two passes of memchr beat one
        // byte at a time over lines of a few dozen bytes.
        const auto* lf = static_cast<const char*>(std::memchr(base + at, '\n', m_in.end - at));
        const std::size_t beforeLf = lf ? static_cast<std::size_t>(lf - base) : m_in.end;
        const auto* cr = static_cast<const char*>(std::memchr(base + at, '\r', beforeLf - at));
        at = cr ? static_cast<std::size_t>(cr - base) : beforeLf;
        if (at < m_in.end)
            return m_in.takeLine(at);
        const std::size_t offset = m_in.end - m_in.pos;
        if (!fill())
            return m_in.takeRest();
        at = offset; // fill() moved the line to the front
    }
}

std::string_view MozcFileReader::readChunk()
{
    while (m_in.pos == m_in.end) {
        if (!fill())
            return {};
    }
    std::size_t clean = 0; // bytes from m_in.pos on known to hold no line end
    for (;;) {
        const char* base = m_in.data();
        std::size_t stop = m_in.end;
        while (stop > m_in.pos + clean && !isLineEnd(base[stop - 1]))
            --stop;
        if (stop > m_in.pos + clean) {
            // The last line end of the buffer: a CR there may have its LF
            // in the next block.
            if (base[stop - 1] == '\r' && stop == m_in.end && !m_in.atEnd)
                m_in.pendingLineFeed = true;
            std::string_view chunk(base + m_in.pos, stop - m_in.pos);
            m_in.pos = stop;
            return chunk;
        }
        clean = m_in.end - m_in.pos;
        if (!fill())
            return m_in.takeRest();
    }
}
