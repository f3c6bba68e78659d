// Takes the input as a category file and runs TIniFile's reads and changes
// on it, checking each against the line rules:
//   a line ends at CR LF, CR or LF; "[name]" is a header; inside a section a
//   line not starting with ";" that holds "=" is a key, named by the text
//   before its first "=".
#include "core/ini/IniFile.h"
#include "core/io/NikoribaError.h"
#include "tests/fuzz/FuzzCheck.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

using Keys = std::vector<std::string>;
using Sections = std::map<std::string, Keys>; // name -> keys in file order, each once

// A per-process folder (in memory where possible), removed at exit.
struct WorkDir {
    std::string dir;
    std::string file;

    WorkDir()
    {
        for (const char* base : {"/dev/shm", "/tmp"}) {
            std::string tmpl = std::string(base) + "/nikoriba-fuzz-ini-XXXXXX";
            if (::mkdtemp(tmpl.data())) {
                dir = tmpl;
                break;
            }
        }
        if (dir.empty()) {
            std::perror("mkdtemp");
            std::abort();
        }
        file = dir + "/bunrui.ini";
    }

    ~WorkDir()
    {
        if (DIR* d = ::opendir(dir.c_str())) {
            while (const dirent* e = ::readdir(d)) {
                const std::string name = e->d_name;
                if (name != "." && name != "..")
                    ::unlink((dir + "/" + name).c_str());
            }
            ::closedir(d);
        }
        ::rmdir(dir.c_str());
    }
};

void writeFile(const std::string& path, std::string_view content)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    FUZZ_CHECK(fd >= 0);
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        FUZZ_CHECK(n > 0);
        done += static_cast<std::size_t>(n);
    }
    FUZZ_CHECK(::close(fd) == 0);
}

std::string readFile(const std::string& path)
{
    std::string out;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    FUZZ_CHECK(fd >= 0);
    char block[65536];
    for (;;) {
        const ssize_t n = ::read(fd, block, sizeof block);
        FUZZ_CHECK(n >= 0);
        if (n == 0)
            break;
        out.append(block, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return out;
}

// The sections and keys the rules give, found independently of TIniFile.
Sections model(std::string_view data)
{
    Sections sections;
    Keys* current = nullptr;
    std::size_t pos = 0;
    while (pos < data.size()) {
        std::size_t stop = pos;
        while (stop < data.size() && data[stop] != '\r' && data[stop] != '\n')
            ++stop;
        const std::string_view text = data.substr(pos, stop - pos);
        pos = stop;
        if (pos < data.size())
            pos += (data[pos] == '\r' && pos + 1 < data.size() && data[pos + 1] == '\n') ? 2 : 1;

        if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
            current = &sections[std::string(text.substr(1, text.size() - 2))];
            continue;
        }
        if (!current || text.empty() || text.front() == ';')
            continue;
        const auto eq = text.find('=');
        if (eq == std::string_view::npos)
            continue;
        const std::string_view key = text.substr(0, eq);
        if (std::find(current->begin(), current->end(), key) == current->end())
            current->emplace_back(key);
    }
    return sections;
}

Keys readSection(const TIniFile& ini, const std::string& section)
{
    Keys keys;
    ini.ReadSection(section, keys);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const std::string& key = keys[i];
        FUZZ_CHECK(key.find_first_of("\r\n=") == std::string::npos);
        FUZZ_CHECK(key.empty() || key.front() != ';');
        for (std::size_t j = 0; j < i; ++j)
            FUZZ_CHECK(keys[j] != key);
    }
    return keys;
}

// Every section TIniFile shows matches the model of the file's bytes.
void checkAgainstModel(const TIniFile& ini, const Sections& sections)
{
    for (const auto& [name, keys] : sections)
        FUZZ_CHECK(readSection(ini, name) == keys);
}

// A name or key taken from the input, keeping only bytes a line can carry.
std::string pick(std::string_view input, std::uint64_t h, std::string_view banned)
{
    std::string out;
    if (input.empty())
        return out;
    const std::size_t from = h % input.size();
    const std::size_t length = (h >> 32) % 12;
    for (const char c : input.substr(from, length)) {
        if (banned.find(c) == std::string_view::npos)
            out.push_back(c);
    }
    return out;
}

Keys without(Keys keys, const std::string& key)
{
    keys.erase(std::remove(keys.begin(), keys.end(), key), keys.end());
    return keys;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const WorkDir work;
    const std::string_view input = fuzz::bytes(data, size);
    writeFile(work.file, input);
    TIniFile ini(work.file);

    const std::uint64_t h = fuzz::hashOf(input);
    const Sections before = model(input);
    const std::string freshSection = pick(input, fuzz::draw(h, 0), std::string_view("\r\n", 2));
    checkAgainstModel(ini, before);

    // The section: one the file holds or a new one. The key: one of that
    // section, one of another section (a reading being moved) or a new one.
    std::string section = freshSection;
    if (const std::size_t slot = fuzz::draw(h, 1) % (before.size() + 1); slot < before.size())
        section = std::next(before.begin(), static_cast<std::ptrdiff_t>(slot))->first;
    const auto found = before.find(section);
    Keys candidates = found == before.end() ? Keys() : found->second;
    for (const auto& [name, keys] : before) {
        if (name != section)
            candidates.insert(candidates.end(), keys.begin(), keys.end());
    }
    std::string key = pick(input, fuzz::draw(h, 2), std::string_view("\r\n=", 3));
    while (!key.empty() && key.front() == ';')
        key.erase(0, 1);
    if (const std::size_t slot = fuzz::draw(h, 3) % (candidates.size() + 1); slot < candidates.size())
        key = candidates[slot];

    try {
        ini.WriteString(section, key, "");
    } catch (const NikoribaError& e) {
        std::fprintf(stderr, "WriteString failed: %s (errno %d)\n", e.what(), errno);
        FUZZ_CHECK(false);
    }

    // The key is added once at the end of the section's keys (or was there
    // already); every other section keeps its keys; no section comes or goes.
    Sections afterWrite = before;
    Keys& written = afterWrite[section];
    if (std::find(written.begin(), written.end(), key) == written.end())
        written.push_back(key);
    // The other sections are judged on the file's bytes: ReadSection itself
    // was held against the model above, and one read here is much cheaper
    // than one per section.
    FUZZ_CHECK(model(readFile(work.file)) == afterWrite);
    FUZZ_CHECK(readSection(ini, section) == afterWrite[section]);
    FUZZ_CHECK(ini.ReadString(section, key, "\x01 default") == "");

    // Removing it takes it out of that section only.
    ini.DeleteKey(section, key);
    Sections afterDelete = afterWrite;
    afterDelete[section] = without(afterWrite[section], key);
    FUZZ_CHECK(model(readFile(work.file)) == afterDelete);
    FUZZ_CHECK(readSection(ini, section) == afterDelete[section]);
    return 0;
}
