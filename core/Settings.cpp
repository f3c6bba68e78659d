/*
 * Holds the settings in globals, and loads and saves them through TRegIniFile. The globals start
 * empty, so LoadSettings has to run before they are of use.
 */
#include "core/Settings.h"

#include "core/RegIniFile.h"

#include <climits>
#include <unistd.h>

std::string BunruiFile;
std::string KaoFile;
std::string FepKind;

namespace {
const char kKey[] = "Kirinoha";
const char kSection[] = "Nikoriba";
} // namespace

std::string ProgramDirectory()
{
    std::string path(PATH_MAX, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0)
        return "./";
    // readlink adds no terminator and returns the length, so the buffer is cut to it.
    path.resize(static_cast<std::size_t>(n));
    return path.substr(0, path.find_last_of('/') + 1);
}

void LoadSettings()
{
    const TRegIniFile store(kKey);
    BunruiFile = store.ReadString(kSection, "BunruiFile", "");
    KaoFile = store.ReadString(kSection, "KaoFile", "");
    FepKind = store.ReadString(kSection, "FepKind", "IME");
    // Tested after the read, not passed as the default, so a path stored as empty also becomes the
    // one beside the executable.
    if (BunruiFile.empty())
        BunruiFile = ProgramDirectory() + "data/Kao.bnr";
    if (KaoFile.empty())
        KaoFile = ProgramDirectory() + "data/Kao.txt";
}

void SaveSettings(const std::string& bunruiFile, const std::string& kaoFile, const std::string& fepKind)
{
    TRegIniFile store(kKey);
    BunruiFile = bunruiFile;
    KaoFile = kaoFile;
    FepKind = fepKind;
    store.WriteString(kSection, "BunruiFile", BunruiFile);
    store.WriteString(kSection, "KaoFile", KaoFile);
    store.WriteString(kSection, "FepKind", FepKind);
}
