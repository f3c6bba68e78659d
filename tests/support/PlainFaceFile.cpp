/*
 * Reads a whole face file in the constructor and keeps two results: the entries in file order, and
 * the distinct readings. Both come from one pass of one loop, shared by the two reader types.
 * facesOf then searches the entries from start to end.
 */
#include "tests/support/PlainFaceFile.h"

#include "core/kaofile/CommonUtil.h"
#include "core/kaofile/MozcFileReader.h"
#include "core/kaofile/TextFileReader.h"
#include "core/text/Cp932.h"

#include <gtest/gtest.h>
#include <set>

void PrintTo(const FaceEntry& entry, std::ostream* os)
{
    *os << testing::PrintToString(entry.yomi) << " " << testing::PrintToString(entry.kao);
}

PlainFaceFile::PlainFaceFile(const std::string& path, FaceFormat format)
    : m_format(format)
{
    const bool mozc = format == FaceFormat::Mozc;
    std::set<std::string> seen;
    // The caller's strings keep their values over lines that do not write them.
    std::string yomi;
    std::string kao;
    bool leading = true;
    const auto parseLines = [&](auto& reader) {
        while (!reader.eof()) {
            bool written = false;
            if (ParseKaoLineView(format, reader.readLine(), yomi, kao, &written) != OtherLine)
                continue;
            if (written) {
                m_entries.push_back({yomi, kao});
                std::string filed;
                // Every entry gets an element here, even an empty one, because facesOf uses one
                // index for both lists. An empty one matches no reading.
                m_filed.push_back(mozc && Utf8ToCp932Mapped(yomi, filed) ? std::optional(filed)
                                                                         : std::nullopt);
            }
            // For "Mozc" only lines with an entry count. Otherwise an empty reading is skipped
            // until another has been seen, and counts from then on.
            if (mozc ? !written : leading && yomi.empty())
                continue;
            leading = false;
            if (seen.insert(yomi).second)
                m_readings.push_back(yomi);
        }
    };
    if (mozc) {
        MozcFileReader reader(path);
        parseLines(reader);
    } else {
        TextFileReader reader(path);
        parseLines(reader);
    }
}

std::vector<std::string> PlainFaceFile::facesOf(const std::string& yomi) const
{
    std::vector<std::string> faces;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const bool match = m_format == FaceFormat::Mozc ? m_filed[i] == yomi : m_entries[i].yomi == yomi;
        if (match)
            faces.push_back(m_entries[i].kao);
    }
    return faces;
}
