#pragma once

#include "core/kaofile/FaceFormat.h"
#include "core/settings/WindowLayout.h"

#include <cstdint>
#include <string>

// The three settings: read at start, replaced when the user saves new ones.
extern std::string BunruiFile; // path of the category file
extern std::string KaoFile;    // path of the face file
extern std::string FepKind;    // format name of the face file

// The program's own settings, beside the three in the same store under
// keys of their own; read at start and handed to the windows that use them.
struct ProgramSettings {
    // Paste after a copy: off unless the store says "1".
    bool pasteAfterCopy = false;
    // More terminals' window classes or app ids, comma separated, as stored.
    std::string pasteKeyTerminals;
    // The main window as it was left, as the store held it at start.
    WindowLayout windowLayout;
};

// The format FepKind names.
FaceFormat KaoFormat();

// The executable's folder with its final "/".
std::string ProgramDirectory();

// Reads the three settings from the per-user store, with their defaults.
void LoadSettings();

// The program's own settings from the store, with their defaults.
ProgramSettings LoadProgramSettings();

// Replaces the three settings, then stores them in this order. Throws
// NikoribaError; the writes after a failing one are skipped.
void SaveSettings(const std::string& bunruiFile, const std::string& kaoFile, const std::string& fepKind);

// Turns paste after a copy on or off and stores it. Throws NikoribaError;
// settings change only once it is stored.
void SavePasteAfterCopy(ProgramSettings& settings, bool on);

// The main window as the store keeps it; LoadProgramSettings reads it too.
WindowLayout LoadWindowLayout();

// Stores the main window as it is left. Throws NikoribaError; the writes
// after a failing one are skipped.
void SaveWindowLayout(const WindowLayout& layout);

// SaveWindowLayout that reports nothing: false when the store could not be
// written.
bool RememberWindowLayout(const WindowLayout& layout);

// What the store keeps of one input method's dictionary of ours, under the
// feed's key stem (Feed<key>, Feed<key>SentAt): whether the user turned it
// on (off unless "1"), and when it was last sent (Unix seconds, 0 for never).
struct FeedState {
    bool on = false;
    std::int64_t sentAt = 0;
};
FeedState LoadFeedState(const std::string& key);
// Throw NikoribaError.
void SaveFeedOn(const std::string& key, bool on);
void SaveFeedSentAt(const std::string& key, std::int64_t sentAt);

// Whether the Mozc dictionary's faces are offered among the conversions too
// (FeedMozcConvert), and what it is before the user chose.
inline constexpr bool FeedMozcConvertByDefault = false;
bool LoadFeedMozcConvert();
// Throws NikoribaError.
void SaveFeedMozcConvert(bool on);
