/*
 * Turns the main window's layout into text for the settings store and back. Load reads each key
 * and hands the text to its Parse method, which gives nullopt for what it does not accept; Save
 * writes the values that are present. Each value is judged alone, so a damaged one does not cost
 * the others. Numbers go through parseInts, and its callers check count and range.
 */
#include "core/settings/WindowLayout.h"

#include "core/ini/RegIniFile.h"

#include <charconv>
#include <vector>

namespace {

// X11 keeps window coordinates and sizes in 16 bits: anything beyond is no
// window a user left.
constexpr int kMaxCoordinate = 32767;
constexpr int kMinCoordinate = -32768;
// Smaller than this is no window one could find again on the screen.
constexpr int kMinWindowSide = 50;

const char kRectKey[] = "WindowRect";
const char kColumnsKey[] = "ColumnWidths";
const char kFindBarKey[] = "FindBarOpen";
const char kFontSizeKey[] = "FontSize";

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Decimal integers separated by commas, blanks around each allowed; nothing
// else, and none past the int range.
std::optional<std::vector<int>> parseInts(const std::string& text)
{
    std::vector<int> values;
    const char* at = text.data();
    const char* const end = at + text.size();
    while (true) {
        while (at != end && isBlank(*at))
            ++at;
        // from_chars takes a "-" but no "+", and no blank after the sign.
        int value = 0;
        const auto [next, error] = std::from_chars(at, end, value);
        // An empty piece is an error, so "", "1,,2" and "1," all fail; so does a number too large
        // for int.
        if (error != std::errc() || next == at)
            return std::nullopt;
        values.push_back(value);
        at = next;
        while (at != end && isBlank(*at))
            ++at;
        if (at == end)
            return values;
        // "10, 20" gives 10 and 20, but "10 20" stops here at the "2".
        if (*at != ',')
            return std::nullopt;
        ++at;
    }
}

bool inRange(int value, int low, int high)
{
    return value >= low && value <= high;
}

} // namespace

std::optional<WindowLayout::Rect> WindowLayout::ParseRect(const std::string& text)
{
    const auto values = parseInts(text);
    if (!values || values->size() != 4)
        return std::nullopt;
    const Rect rect{(*values)[0], (*values)[1], (*values)[2], (*values)[3]};
    // One bad number refuses the whole rectangle; nothing is clamped. "-5,0,640,480" passes, as
    // positions may be negative, while "0,0,49,300" fails on its width.
    if (!inRange(rect.x, kMinCoordinate, kMaxCoordinate) || !inRange(rect.y, kMinCoordinate, kMaxCoordinate)
        || !inRange(rect.width, kMinWindowSide, kMaxCoordinate)
        || !inRange(rect.height, kMinWindowSide, kMaxCoordinate))
        return std::nullopt;
    return rect;
}

std::optional<WindowLayout::Columns> WindowLayout::ParseColumns(const std::string& text)
{
    const auto values = parseInts(text);
    // The count is checked first because the loop below indexes values by the size of columns.
    if (!values || values->size() != 3)
        return std::nullopt;
    Columns columns{};
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // A width of 0 is refused, so "200,0,150" gives no columns at all.
        if (!inRange((*values)[i], 1, kMaxCoordinate))
            return std::nullopt;
        columns[i] = (*values)[i];
    }
    return columns;
}

std::optional<bool> WindowLayout::ParseFlag(const std::string& text)
{
    if (text == "1")
        return true;
    if (text == "0")
        return false;
    return std::nullopt;
}

std::optional<int> WindowLayout::ParseFontSize(const std::string& text)
{
    const auto values = parseInts(text);
    // The order matters: front() needs a value to be there. "12" gives 12, while "7" and "49" are
    // out of range.
    if (!values || values->size() != 1 || !inRange(values->front(), MinFontSize, MaxFontSize))
        return std::nullopt;
    return values->front();
}

std::string WindowLayout::FormatRect(const Rect& rect)
{
    // The range is not checked here: a rectangle ParseRect would refuse is still written, and
    // reads back as absent.
    return std::to_string(rect.x) + "," + std::to_string(rect.y) + "," + std::to_string(rect.width) + ","
           + std::to_string(rect.height);
}

std::string WindowLayout::FormatColumns(const Columns& columns)
{
    return std::to_string(columns[0]) + "," + std::to_string(columns[1]) + "," + std::to_string(columns[2]);
}

WindowLayout WindowLayout::Load(const TRegIniFile& store, const std::string& section)
{
    WindowLayout layout;
    // The "" default is what makes a missing key absent, since ParseRect refuses empty text. The
    // three reads below rely on the same.
    layout.rect = ParseRect(store.ReadString(section, kRectKey, ""));
    layout.columnWidths = ParseColumns(store.ReadString(section, kColumnsKey, ""));
    layout.findBarOpen = ParseFlag(store.ReadString(section, kFindBarKey, ""));
    layout.fontSize = ParseFontSize(store.ReadString(section, kFontSizeKey, ""));
    return layout;
}

void WindowLayout::Save(TRegIniFile& store, const std::string& section) const
{
    // An absent value leaves its key in the store as it was; it does not clear it.
    if (rect)
        store.WriteString(section, kRectKey, FormatRect(*rect));
    if (columnWidths)
        store.WriteString(section, kColumnsKey, FormatColumns(*columnWidths));
    // Asks whether there is a value, not whether the bar is open; a closed bar is written as "0".
    if (findBarOpen)
        store.WriteString(section, kFindBarKey, *findBarOpen ? "1" : "0");
    if (fontSize)
        store.WriteString(section, kFontSizeKey, std::to_string(*fontSize));
}
