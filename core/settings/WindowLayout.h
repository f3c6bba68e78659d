#pragma once

#include <array>
#include <optional>
#include <string>

class TRegIniFile;

// The main window as the user left it, as the settings store keeps it:
//   WindowRect=x,y,width,height    (the height without the find bar)
//   ColumnWidths=a,b,c             (the three lists, left to right)
//   FindBarOpen=1 or 0
//   FontSize=N                     (the lists' font in pixels)
// A value that is missing, malformed or out of range is absent, and the
// window uses its first look for it.
struct WindowLayout {
    struct Rect {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        bool operator==(const Rect&) const = default;
    };
    using Columns = std::array<int, 3>;

    // The lists' font: 12 pixels is the program's font and the first look.
    static constexpr int DefaultFontSize = 12;
    static constexpr int MinFontSize = 8;
    static constexpr int MaxFontSize = 48;

    std::optional<Rect> rect;
    std::optional<Columns> columnWidths;
    std::optional<bool> findBarOpen;
    std::optional<int> fontSize;

    bool operator==(const WindowLayout&) const = default;

    // Reads the four values from the section; never fails.
    static WindowLayout Load(const TRegIniFile& store, const std::string& section);
    // Writes the values present, one key at a time. Throws NikoribaError;
    // the writes after a failing one are skipped.
    void Save(TRegIniFile& store, const std::string& section) const;

    // Each value's text as stored, and back.
    static std::optional<Rect> ParseRect(const std::string& text);
    static std::optional<Columns> ParseColumns(const std::string& text);
    static std::optional<bool> ParseFlag(const std::string& text);
    static std::optional<int> ParseFontSize(const std::string& text);
    static std::string FormatRect(const Rect& rect);
    static std::string FormatColumns(const Columns& columns);
};
