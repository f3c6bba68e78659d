#pragma once

#include "core/kaofile/CommonUtil.h"
#include "core/kaofile/FaceFormat.h"
#include "core/kaofile/MozcFileReader.h"
#include "core/kaofile/TextFileReader.h"

#include <string>
#include <string_view>

// Passes every entry of the face file to take(yomi, kao), in file order:
// each line the format's reader gives that ParseKaoEntry takes as an
// entry with a face, as the file's bytes ("Mozc": UTF-8, the reading as
// the file spells it, not as it is filed). The views are valid during the
// call only. An unknown format has no entries. Throws FileError.
//
// The one place that knows how each format's files are read: whatever reads
// all entries of a face file goes through it.
template<typename Take>
void ForEachKaoEntry(const std::string& kaoFile, FaceFormat format, Take&& take)
{
    std::string unescaped;
    const auto parseLines = [&](auto& reader) {
        while (!reader.eof()) {
            const KaoEntryView entry = ParseKaoEntry(format, reader.readLine(), unescaped);
            if (entry.result == OtherLine && entry.hasKao)
                take(entry.yomi, entry.kao);
        }
    };
    if (format == FaceFormat::Mozc) {
        // UTF-8 or UTF-16 with any line end: its own reader.
        MozcFileReader reader(kaoFile);
        parseLines(reader);
        return;
    }
    // An unknown format's file is still read, so that it fails as any.
    TextFileReader reader(kaoFile);
    parseLines(reader);
}
