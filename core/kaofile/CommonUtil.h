#pragma once

#include "core/kaofile/FaceFormat.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The catch-all category "その他" as the files hold it: Shift_JIS bytes.
inline constexpr char SonotaBunrui[] = "\x82\xBB\x82\xCC\x91\xBC";

// The section of a category file that lists its categories, in order.
inline constexpr char BunruiListSection[] = "Sections";

// What ParseKaoLine found in a line.
enum ParseResult : std::uint8_t {
    EmptyLine = 0,
    CommentLine = 1,
    OtherLine = 2,
};

// The format names a face file can be written in, in list order.
void GetFepKindList(std::vector<std::string>& list);

// Splits one face file line, without its line end, into its reading and
// face. Both are written only where the line yields them; otherwise they
// keep the caller's values.
//
// "Mozc" (UTF-8, "reading TAB face", any further fields after another TAB):
// a line starting with "#" or "!" is a CommentLine; a line with a reading
// and a face gives OtherLine with both written, bytes as they stand and
// with no length limit; any other line (no TAB, an empty reading or face)
// gives OtherLine and writes neither.
ParseResult ParseKaoLine(std::string fepKind, std::string line, std::string& yomi, std::string& kao);

// The same, without copies, for the readers of whole files. kaoWritten tells
// whether kao was assigned (a "WXG" entry without a face field leaves it, and
// a "Mozc" line that is not an entry leaves both).
ParseResult ParseKaoLineView(FaceFormat format, std::string_view line, std::string& yomi, std::string& kao,
                             bool* kaoWritten = nullptr);

// What a line yields, as views: the rules ParseKaoLineView applies, without
// a copy. The views point into the line, or, for a "WXG" face with escapes,
// into unescaped.
struct KaoEntryView {
    ParseResult result = EmptyLine;
    bool hasYomi = false;
    bool hasKao = false;
    std::string_view yomi;
    std::string_view kao;
};
KaoEntryView ParseKaoEntry(FaceFormat format, std::string_view line, std::string& unescaped);
