/*
 * Builds the benchmarks' input from a fixed random seed and keeps its files in one temporary
 * folder. BenchData's accessors generate an input on first request and return the cached record
 * afterwards. The generators compose Shift_JIS text in memory, draw readings through a set that
 * keeps them distinct, and record the readings and faces the benchmarks ask for or check against.
 * The order of the draws is part of the result: one draw more or fewer shifts everything generated
 * after it.
 */
#include "bench/BenchData.h"

#include "core/text/Cp932.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <unordered_set>

namespace {

// Fixed, so every run measures the same files.
constexpr std::uint32_t kSeed = 0x4E494B4F;

[[noreturn]] void throwErrno(const std::string& what)
{
    // errno is read only here, so a caller that must close a descriptor first saves errno and
    // throws by itself.
    throw std::system_error(errno, std::generic_category(), what);
}

// Own mapping instead of std::uniform_int_distribution, whose output differs
// between standard libraries.
std::uint32_t pick(std::mt19937& rng, std::uint32_t count)
{
    // Gives 0 to count - 1; count must not be 0. The standard fixes the output of mt19937, so the
    // draws are the same everywhere.
    return rng() % count;
}

// 2 to 6 hiragana, Shift_JIS 0x82 0x9F .. 0x82 0xF1.
std::string randomReading(std::mt19937& rng)
{
    std::string yomi;
    const std::uint32_t length = 2 + pick(rng, 5);
    for (std::uint32_t i = 0; i < length; ++i) {
        yomi.push_back('\x82');
        // There are 83 trail bytes: a draw of 0 gives 0x9F and a draw of 82 gives 0xF1.
        yomi.push_back(static_cast<char>(0x9F + pick(rng, 0xF1 - 0x9F + 1)));
    }
    return yomi;
}

// Draws again until the reading is new to used. The loop ends only while unused readings remain;
// six characters alone allow over 300 billion.
std::string distinctReading(std::mt19937& rng, std::unordered_set<std::string>& used)
{
    for (;;) {
        std::string yomi = randomReading(rng);
        if (used.insert(yomi).second)
            return yomi;
    }
}

// Faces mixing ASCII and two-byte Shift_JIS characters.
std::string randomFace(std::mt19937& rng)
{
    static const char* const eyes[] = {
        "^",
        "*",
        "o",
        "-",
        ">",
        "T",
        ";",
        "\x81\x45", // ・
        "\x81\x4F", // ＾
        "\x81\x4C", // ´
        "\x81\x86", // ≧
    };
    static const char* const mouths[] = {
        "_",
        "o",
        "-",
        "^",
        ".",
        "\x81\x45", // ・
        "\x83\xD6", // ω
        "\x81\xCD", // ∀
        "\x81\xA4", // ▽
        "\x81\x5B", // ー
        "\x83\xC3", // ε
    };
    // The three empty entries are weights: a side has no arm in 3 of 8 draws.
    static const char* const arms[] = {
        "",
        "",
        "",
        "o",
        "\x81\x52", // ヽ
        "\x83\x6D", // ノ
        "\x81\xF4", // ♪
        "!",
    };
    // Each draw has its own statement, which fixes their order; within one expression the compiler
    // could choose it.
    std::string face = arms[pick(rng, std::size(arms))];
    const char* eye = eyes[pick(rng, std::size(eyes))];
    face += '(';
    face += eye;
    face += mouths[pick(rng, std::size(mouths))];
    // The view compares the bytes; comparing the two pointers would compare addresses.
    face += std::string_view(eye) == "\x81\x4C" ? "\x81\x4D" : eye; // ´ looks at ｀
    face += ')';
    face += arms[pick(rng, std::size(arms))];
    return face;
}

// A face file in the IME layout (Shift_JIS, CR LF, ";" comments) or the
// same lines, with the same draws, in the Mozc one (UTF-8, LF, "#").
FaceFile generateFaceFile(const std::string& path, int entryLines, bool mozc)
{
    static const std::string kMark = "\x8A\xE7\x95\xB6\x8E\x9A"; // 顔文字
    // The seed depends on the size but not on the format, so both formats of one size get the same
    // draws.
    std::mt19937 rng(kSeed + static_cast<std::uint32_t>(entryLines));
    std::unordered_set<std::string> used;
    FaceFile result;
    result.path = path;
    // Lines are composed in Shift_JIS and converted only when appended, so the format never
    // influences a draw.
    const auto text = [mozc](const std::string& sjis) { return mozc ? Cp932ToUtf8(sjis) : sjis; };
    const std::string lineEnd = mozc ? "\n" : "\r\n";
    const std::string comment = mozc ? "# " : "; ";

    std::string out;
    out.reserve(static_cast<std::size_t>(entryLines) * (mozc ? 40 : 32));
    out += comment + text(kMark) + " bench data, " + (mozc ? "Mozc" : "IME") + lineEnd;
    const int probeLine = entryLines / 2;
    int written = 0;
    std::string line;
    while (written < entryLines) {
        // Readings are distinct, so the probe's faces are exactly its group.
        const std::string yomi = distinctReading(rng, used);
        // A group has 3 to 7 faces, cut to what is left: with 2 lines to go, a draw of 6 becomes
        // 2, and the file ends at exactly entryLines.
        const int group = std::min<int>(3 + static_cast<int>(pick(rng, 5)), entryLines - written);
        // Groups follow each other without gaps, so exactly one contains probeLine. With 10 lines
        // probeLine is 5; if the groups have 4 and 6 faces, the second covers 4 to 9 and is the
        // probe.
        const bool probe = written <= probeLine && probeLine < written + group;
        if (probe)
            result.yomi = yomi;
        for (int i = 0; i < group; ++i) {
            const std::string face = randomFace(rng);
            line.assign(yomi).append("\t").append(face).append("\t").append(kMark);
            out.append(text(line)).append(lineEnd);
            if (probe)
                result.faces.push_back(text(face));
        }
        written += group;
        // Both draws are made after every group, whatever the format. The extra lines do not count
        // towards written.
        if (pick(rng, 150) == 0)
            out += comment + text("\x82\xA9\x82\xA8") + " group " + std::to_string(written) + lineEnd;
        if (pick(rng, 100) == 0)
            out += lineEnd;
    }
    replaceDurably(path, out);
    result.bytes = out.size();
    return result;
}

// Only builds the content; the benchmarks write it to targets of their own. The other nine
// categories are listed but get no section.
CategoryFile generateCategoryFile()
{
    constexpr int kCategories = 10;
    constexpr int kKeys = 10000;
    constexpr int kBurst = 1000;
    std::mt19937 rng(kSeed + 1);
    std::unordered_set<std::string> used;
    CategoryFile result;

    std::vector<std::string> categories;
    for (int i = 0; i < kCategories; ++i)
        categories.push_back(distinctReading(rng, used));
    result.section = categories.front();

    std::string& out = result.content;
    out += "[Sections]\r\n";
    for (const std::string& name : categories)
        out.append(name).append("=\r\n");
    out.append("\r\n[").append(result.section).append("]\r\n");
    for (int i = 0; i < kKeys; ++i)
        out.append(distinctReading(rng, used)).append("=\r\n");

    // The set already holds the names and keys of the file, so these readings are new to it and to
    // each other.
    result.newKey = distinctReading(rng, used);
    for (int i = 0; i < kBurst; ++i)
        result.burstKeys.push_back(distinctReading(rng, used));
    return result;
}

// A reading as a category holds them: mostly hiragana, some katakana, some
// with a long vowel mark, and some ASCII words in more than one letter case,
// which the list sorts as equal and then by their bytes.
std::string categoryReading(std::mt19937& rng)
{
    // Of 100 values, 2 give an ASCII word, 4 katakana, 3 a long vowel mark and 91 plain hiragana.
    const std::uint32_t kind = pick(rng, 100);
    if (kind < 2) {
        static const char* const words[]
            = {"kao", "Kao", "KAO", "smile", "Smile", "cry", "CRY", "wink", "Wink"};
        return std::string(words[pick(rng, std::size(words))]) + std::to_string(pick(rng, 300));
    }
    std::string yomi = randomReading(rng);
    if (kind < 6) {
        // Katakana: 0x83 0x40 .. 0x83 0x93 without 0x7F.
        for (std::size_t i = 0; i < yomi.size(); i += 2) {
            yomi[i] = '\x83';
            // Draws one of 83 values and skips 0x7F by moving the upper part: 0x7E stays, 0x7F
            // becomes 0x80 and 0x92 becomes 0x93.
            std::uint32_t trail = 0x40 + pick(rng, 0x93 - 0x40);
            if (trail >= 0x7F)
                ++trail;
            yomi[i + 1] = static_cast<char>(trail);
        }
    } else if (kind < 9) {
        yomi.insert(2, "\x81\x5B"); // ー after the first kana
    }
    return yomi;
}

ReadingsFile generateReadingsFile(const std::string& path, int readings)
{
    constexpr int kCategories = 10;
    constexpr int kSmallCategory = 20;
    std::mt19937 rng(kSeed + 2 + static_cast<std::uint32_t>(readings));
    // Shared by all categories, so a reading is filed in only one of them and never equals a
    // category name.
    std::unordered_set<std::string> used;
    ReadingsFile result;
    result.path = path;
    for (int i = 0; i < kCategories; ++i)
        result.categories.push_back(distinctReading(rng, used));

    std::string out = "[Sections]\r\n";
    for (const std::string& name : result.categories)
        out.append(name).append("=\r\n");
    for (const std::string& name : result.categories) {
        out.append("\r\n[").append(name).append("]\r\n");
        // The big category is recognised by its address, so name must stay a reference into
        // result.categories.
        const int count = &name == &result.categories.front() ? readings : kSmallCategory;
        // i advances only when a reading is accepted, so duplicates, likely among the few ASCII
        // words, do not shorten the category.
        for (int i = 0; i < count;) {
            std::string yomi = categoryReading(rng);
            if (!used.insert(yomi).second)
                continue;
            out.append(yomi).append("=\r\n");
            if (&name == &result.categories.front())
                result.readings.push_back(std::move(yomi));
            ++i;
        }
    }
    replaceDurably(path, out);
    result.bytes = out.size();
    return result;
}

} // namespace

BenchData& BenchData::instance()
{
    // Made on the first call and destroyed at normal exit, which removes the folder.
    static BenchData data;
    return data;
}

BenchData::BenchData()
{
    // mkdtemp replaces the six X in place, so the string must be writable and afterwards holds the
    // folder's name.
    std::string pattern = (std::filesystem::temp_directory_path() / "nikoriba-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throwErrno("mkdtemp " + pattern);
    m_folder = pattern;
}

BenchData::~BenchData()
{
    // The overload with an error code reports a failed removal there instead of throwing from the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}

std::string BenchData::file(std::string_view name) const
{
    return m_folder + "/" + std::string(name);
}

const FaceFile& BenchData::faceFile(int entryLines)
{
    return cachedFaceFile(m_faceFiles, entryLines, false);
}

const FaceFile& BenchData::mozcFaceFile(int entryLines)
{
    return cachedFaceFile(m_mozcFaceFiles, entryLines, true);
}

// The reference returned is valid until the same list grows, since adding an entry may move the
// others.
const FaceFile& BenchData::cachedFaceFile(std::vector<std::pair<int, FaceFile>>& files, int entryLines,
                                          bool mozc)
{
    for (const auto& [lines, face] : files) {
        if (lines == entryLines)
            return face;
    }
    const std::string name = (mozc ? "mozc-" : "kao-") + std::to_string(entryLines) + ".txt";
    files.emplace_back(entryLines, generateFaceFile(file(name), entryLines, mozc));
    return files.back().second;
}

const CategoryFile& BenchData::categoryFile()
{
    // The flag is set after generation, so a call that throws leaves the next one to try again.
    if (!m_haveCategoryFile) {
        m_categoryFile = generateCategoryFile();
        m_haveCategoryFile = true;
    }
    return m_categoryFile;
}

const ReadingsFile& BenchData::readingsFile(int readings)
{
    for (const auto& [count, file] : m_readingsFiles) {
        if (count == readings)
            return file;
    }
    // The loop's file was the cached record; here the name means the member function again.
    m_readingsFiles.emplace_back(
        readings, generateReadingsFile(file("bunrui-" + std::to_string(readings) + ".bnr"), readings));
    return m_readingsFiles.back().second;
}

void readWhole(const std::string& path, std::string& buffer)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throwErrno("open " + path);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        throw std::system_error(err, std::generic_category(), "fstat " + path);
    }
    // The size is only a first guess; the end of the file is what read reports as 0.
    buffer.resize(static_cast<std::size_t>(st.st_size));
    std::size_t have = 0;
    for (;;) {
        // A full buffer also needs room to detect the end. A file of 100 bytes fills the buffer,
        // which grows to 65,636; the next read returns 0 and the final resize trims it to 100.
        if (have == buffer.size())
            buffer.resize(buffer.size() + 65536); // the file grew
        const ssize_t n = ::read(fd, buffer.data() + have, buffer.size() - have);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // Saved because close may overwrite errno.
            const int err = errno;
            ::close(fd);
            throw std::system_error(err, std::generic_category(), "read " + path);
        }
        if (n == 0)
            break;
        have += static_cast<std::size_t>(n);
    }
    buffer.resize(have);
    ::close(fd);
}

void replaceDurably(const std::string& target, std::string_view data)
{
    // In the same folder, so that rename stays within one file system. The name is fixed per
    // target, so two calls for one target must not overlap.
    const std::string temp = target + ".copy.tmp";
    // O_TRUNC empties a temporary file left by a failed call.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        throwErrno("open " + temp);
    // write may take only part of the data; the rest is offered again. Empty data gives an empty
    // file.
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            ::close(fd);
            throw std::system_error(err, std::generic_category(), "write " + temp);
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    // The data must be on the disk before the rename, or a crash could leave the target's name on
    // incomplete content.
    if (::fsync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        throw std::system_error(err, std::generic_category(), "fsync " + temp);
    }
    if (::close(fd) != 0)
        throwErrno("close " + temp);
    // Until this succeeds the target keeps its old content, whichever step failed.
    if (::rename(temp.c_str(), target.c_str()) != 0)
        throwErrno("rename " + temp);
}

// Uses a new buffer each time; timed loops call readWhole with a kept one.
std::string readFileBytes(const std::string& path)
{
    std::string bytes;
    readWhole(path, bytes);
    return bytes;
}
