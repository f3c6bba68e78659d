/*
 * Keeps the program's settings as strings in one section of an ini store. The two file names and
 * the format kind are also held in globals, which LoadSettings fills and SaveSettings replaces, so
 * KaoFormat depends on one of them having run. The other settings are read from the store on each
 * load and handed to the caller.
 */
#include "core/settings/Settings.h"

#include "core/ini/RegIniFile.h"
#include "core/io/NikoribaError.h"
#include "core/settings/DefaultCollection.h"

#include <charconv>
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
    // The final "/" stays, as callers append to it directly: /opt/app/bin/prog gives
    // /opt/app/bin/.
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
    // An empty stored name counts as none. The default chosen here goes into the global only and
    // is not written to the store.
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
    // Set after the write, so that a write that throws leaves the flag as it was.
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
        // Only a NikoribaError becomes false; other exceptions still reach the caller.
        return false;
    }
}

// Key "X" is read from "FeedX" and "FeedXSentAt". A key of "MozcConvert" would share its name with
// the setting of LoadFeedMozcConvert. A time such as "12x", " 12", "-5" or one too large for 64
// bits leaves sentAt at its initial value.
FeedState LoadFeedState(const std::string& key)
{
    const TRegIniFile store(kKey);
    FeedState state;
    state.on = store.ReadString(kSection, "Feed" + key, "0") == "1";
    const std::string sentAt = store.ReadString(kSection, "Feed" + key + "SentAt", "0");
    std::int64_t seconds = 0;
    const auto [end, error] = std::from_chars(sentAt.data(), sentAt.data() + sentAt.size(), seconds);
    // Anything but a whole count of seconds since 1970 is no send.
    if (error == std::errc() && end == sentAt.data() + sentAt.size() && seconds > 0)
        state.sentAt = seconds;
    return state;
}

void SaveFeedOn(const std::string& key, bool on)
{
    TRegIniFile store(kKey);
    // The time of the last send has its own name and outlasts switching the feed off and on.
    store.WriteString(kSection, "Feed" + key, on ? "1" : "0");
}

void SaveFeedSentAt(const std::string& key, std::int64_t sentAt)
{
    TRegIniFile store(kKey);
    store.WriteString(kSection, "Feed" + key + "SentAt", std::to_string(sentAt));
}

bool LoadFeedMozcConvert()
{
    const std::string stored
        = TRegIniFile(kKey).ReadString(kSection, "FeedMozcConvert", FeedMozcConvertByDefault ? "1" : "0");
    // The default applies only when nothing is stored; a stored value other than "1" means off.
    return stored == "1";
}

void SaveFeedMozcConvert(bool on)
{
    TRegIniFile store(kKey);
    store.WriteString(kSection, "FeedMozcConvert", on ? "1" : "0");
}
