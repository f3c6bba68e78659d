/*
 * Gathers the filed faces in memory as UTF-8 text. ForEachExportedFace drives it: its callbacks
 * convert a category or reading when the name changes, and add then either stores the face or
 * counts it as left out. No input method's limits are applied, and repeated faces are kept.
 */
#include "core/feed/FeedFaces.h"

#include "core/export/FiledFaces.h"
#include "core/text/Cp932.h"

#include <optional>
#include <string_view>

FeedFaces CollectFeedFaces(const std::string& bunruiFile, const std::string& kaoFile, FaceFormat format,
                           const std::vector<Face>& favorites)
{
    FeedFaces result;
    std::string kaoText;
    // These views hold no copy, so the bytes of a name passed to one callback have to stay valid
    // until a later call has compared its own name with them.
    std::optional<std::string_view> lastBunrui;
    std::optional<std::string_view> lastYomi;
    std::string bunruiText;
    std::string yomiText;
    const auto add = [&](std::string_view kao, const std::string& reading, const std::string& category) {
        if (kao.empty() || !KaoText(kao, format, kaoText)) {
            ++result.notText;
            return;
        }
        result.faces.push_back({reading, kaoText, category});
    };
    const auto addFiled = [&](std::string_view bunrui, std::string_view yomi, std::string_view kao) {
        if (!lastBunrui || *lastBunrui != bunrui) {
            lastBunrui = bunrui;
            bunruiText = Cp932ToUtf8(bunrui);
        }
        if (!lastYomi || *lastYomi != yomi) {
            lastYomi = yomi;
            yomiText = Cp932ToUtf8(yomi);
        }
        add(kao, yomiText, bunruiText);
    };
    const std::string none;
    const auto addUnfileable
        = [&](std::string_view text, std::string_view kao) { add(kao, std::string(text), none); };
    ForEachExportedFace(bunruiFile, kaoFile, format, addFiled, addUnfileable, favorites);
    return result;
}
