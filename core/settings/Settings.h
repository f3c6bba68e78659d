#pragma once

#include "core/kaofile/FaceFormat.h"

#include <string>

// The three settings: read at start, replaced when the user saves new ones.
extern std::string BunruiFile; // path of the category file
extern std::string KaoFile;    // path of the face file
extern std::string FepKind;    // format name of the face file

// Paste after a copy: off unless the store says "1".
extern bool PasteAfterCopyOn;
// More terminals' window classes or app ids, comma separated, as stored.
extern std::string PasteKeyTerminals;

// The format FepKind names.
FaceFormat KaoFormat();

// The executable's folder with its final "/".
std::string ProgramDirectory();

// Reads the settings from the per-user store, with their defaults.
void LoadSettings();

// Replaces the three settings, then stores them in this order. Throws
// NikoribaError; the writes after a failing one are skipped.
void SaveSettings(const std::string& bunruiFile, const std::string& kaoFile, const std::string& fepKind);

// Turns paste after a copy on or off and stores it. Throws NikoribaError;
// the setting in memory changes only once it is stored.
void SavePasteAfterCopy(bool on);
