#include "core/settings/Settings.h"

#include "core/ini/RegIniFile.h"
#include "core/io/NikoribaError.h"
#include "core/settings/DefaultCollection.h"

#include <filesystem>
#include <unistd.h>

std::string BunruiFile;
std::string KaoFile;
std::string FepKind;

namespace {
const char kKey[] = "Kirinoha";
const char kSection[] = "Nikoriba";
} // namespace

FaceFormat KaoFormat()
{
    return FaceFormatOf(FepKind);
}

std::string ProgramDirectory()
{
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || self.empty())
        return "./";
    return self.remove_filename().native();
}

void LoadSettings()
{
    const TRegIniFile store(kKey);
    BunruiFile = store.ReadString(kSection, "BunruiFile", "");
    KaoFile = store.ReadString(kSection, "KaoFile", "");
    FepKind = store.ReadString(kSection, "FepKind", "IME");
    const std::string data = ProgramDirectory() + "data/";
    const bool writable = ::access(data.c_str(), W_OK) == 0;
    if (BunruiFile.empty())
        BunruiFile = DefaultCollectionFile(data, "Kao.bnr", writable);
    if (KaoFile.empty())
        KaoFile = DefaultCollectionFile(data, "Kao.txt", writable);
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

ProgramSettings LoadProgramSettings()
{
    const TRegIniFile store(kKey);
    ProgramSettings settings;
    settings.pasteAfterCopy = store.ReadString(kSection, "PasteAfterCopy", "0") == "1";
    settings.pasteKeyTerminals = store.ReadString(kSection, "PasteKeyTerminals", "");
    settings.windowLayout = WindowLayout::Load(store, kSection);
    return settings;
}

void SavePasteAfterCopy(ProgramSettings& settings, bool on)
{
    TRegIniFile store(kKey);
    store.WriteString(kSection, "PasteAfterCopy", on ? "1" : "0");
    settings.pasteAfterCopy = on;
}

WindowLayout LoadWindowLayout()
{
    return WindowLayout::Load(TRegIniFile(kKey), kSection);
}

void SaveWindowLayout(const WindowLayout& layout)
{
    TRegIniFile store(kKey);
    layout.Save(store, kSection);
}

bool RememberWindowLayout(const WindowLayout& layout)
{
    try {
        SaveWindowLayout(layout);
        return true;
    } catch (const NikoribaError&) {
        return false;
    }
}
