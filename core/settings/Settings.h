#pragma once

#include "core/kaofile/FaceFormat.h"
#include "core/settings/WindowLayout.h"

#include <string>

// The three settings: read at start, replaced when the user saves new ones.
extern std::string BunruiFile; // path of the category file
extern std::string KaoFile;    // path of the face file
extern std::string FepKind;    // format name of the face file

// Paste after a copy: off unless the store says "1".
extern bool PasteAfterCopyOn;
// More terminals' window classes or app ids, comma separated, as stored.
extern std::string PasteKeyTerminals;

// The main window as it was left, as the store held it at start.
extern WindowLayout MainWindowLayout;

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

// Reads MainWindowLayout from the store; LoadSettings does it too.
void LoadWindowLayout();

// Stores the main window as it is left. Throws NikoribaError; the writes
// after a failing one are skipped. MainWindowLayout stays as read.
void SaveWindowLayout(const WindowLayout& layout);

// SaveWindowLayout that reports nothing: false when the store could not be
// written.
bool RememberWindowLayout(const WindowLayout& layout);
