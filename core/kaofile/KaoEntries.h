#pragma once

#include "core/kaofile/CommonUtil.h"
#include "core/kaofile/ImeLineScanner.h"
#include "core/kaofile/MozcFileReader.h"
#include "core/kaofile/TextFileReader.h"

#include <string>
#include <string_view>

// Passes every entry line of the face file to take(yomi, kao, sameYomi), in
// file order: the (reading, face) pairs the file holds as FindKaoList takes
// them, and only those, as the file's bytes ("Mozc": UTF-8, the reading as
// the file spells it, not as it is filed). The views are valid during the
// call only. sameYomi tells that the reading is the one of the entry before;
// false tells nothing. An unknown format has no entries. Throws FileError.
//
// The one place that knows how each format's files are read: whatever reads
// all entries of a face file goes through it.
template<typename Take>
void ForEachKaoEntry(const std::string& kaoFile, const std::string& fepKind, Take&& take)
{
    std::string yomi;
    std::string kao;
    const auto parseLines = [&](auto& reader) {
        while (!reader.eof()) {
            bool kaoWritten = false;
            if (ParseKaoLineView(fepKind, reader.readLine(), yomi, kao, &kaoWritten) == OtherLine
                && kaoWritten)
                take(std::string_view(yomi), std::string_view(kao), false);
        }
    };
    if (fepKind == "Mozc") {
        // UTF-8 or UTF-16 with any line end: its own reader.
        MozcFileReader reader(kaoFile);
        parseLines(reader);
        return;
    }
    TextFileReader reader(kaoFile);
    if (fepKind == "IME") {
        // The scanner looks at every byte anyway, Ctrl-Z among them.
        ImeLineScanner<Take> scanner(take);
        for (std::string_view block = reader.readChunkUncut(); !block.empty();
             block = reader.readChunkUncut()) {
            if (!scanner.block(block))
                break;
        }
        return;
    }
    // "WXG" goes line by line: its escapes need the parser.
    parseLines(reader);
}
