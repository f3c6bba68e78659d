/*
 * Walks the category file and the face file together and hands each face to export to a callback,
 * the user's favourites ahead of a reading's other faces. The first part goes by the category
 * file: its list, each section's keys, and the index's faces for each key. The second part, for
 * UTF-8 face files, goes by the index's runs and picks those whose reading has no filed form. Both
 * gather a reading's faces for reordering only when it has favourites, and otherwise pass them
 * straight on.
 */
#include "core/export/FiledFaces.h"

#include "core/ini/IniDocument.h"
#include "core/io/FileError.h"
#include "core/io/ReadFile.h"
#include "core/kaofile/CommonUtil.h"
#include "core/kaofile/FaceIndex.h"
#include "core/text/Cp932.h"
#include "core/text/Utf8.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace {

// The favourite faces' texts by reading: the filed form, or the text of one
// that has none.
using FavoriteTexts = std::unordered_map<std::string_view, std::vector<std::string_view>>;

// Visits the faces of one reading, those among favored first; each group in
// the order given. Only a reading with favourites converts its faces.
template<typename Visit>
void visitFavoredFirst(const std::vector<std::string_view>& kaos,
                       const std::vector<std::string_view>& favored, FaceFormat format, const Visit& visit)
{
    // Favourites are visited during the first pass and the rest during the second, so faces A, B,
    // C with favourites C, A come out as A, C, B. A favourite the face file does not hold is not
    // visited.
    std::vector<bool> first(kaos.size());
    std::string text;
    for (std::size_t i = 0; i < kaos.size(); ++i) {
        // Favourites are compared as UTF-8 text. A face that does not decode leaves text with no
        // usable value, so the search is skipped and the face goes with the rest.
        first[i] = KaoText(kaos[i], format, text)
                   && std::find(favored.begin(), favored.end(), text) != favored.end();
        if (first[i])
            visit(kaos[i]);
    }
    for (std::size_t i = 0; i < kaos.size(); ++i) {
        if (!first[i])
            visit(kaos[i]);
    }
}

} // namespace

void ForEachExportedFace(const std::string& bunruiFile, const std::string& kaoFile, FaceFormat format,
                         const FiledFaceVisitor& visit, const UnfileableFaceVisitor& visitUnfileable,
                         const std::vector<Face>& favorites)
{
    std::string text;
    // An unreadable category file stops the export here, before the face file is read, where
    // BunruiOfYomi would take it as empty.
    if (const int err = ReadWholeFile(bunruiFile, text))
        throw FileError::fromErrno(err, bunruiFile);
    IniDocument document(text);
    const FaceIndex index(kaoFile, format);
    const FaceIndex* const faces = &index;
    // The keys and faces in both maps are views into favorites, which the caller keeps alive for
    // the whole call.
    FavoriteTexts filedFavorites;
    FavoriteTexts unfileableFavorites;
    for (const Face& favorite : favorites) {
        // The filed reading decides when there is one; the text is used only without it, and a
        // favourite with neither is passed over.
        if (!favorite.yomi.empty())
            filedFavorites[favorite.yomi].push_back(favorite.kao);
        else if (!favorite.yomiText.empty())
            unfileableFavorites[favorite.yomiText].push_back(favorite.kao);
    }
    std::vector<std::string_view> kaos;
    for (const std::string_view bunrui : document.ReadSection(BunruiListSection)) {
        for (const std::string_view yomi : document.ReadSection(bunrui)) {
            const auto favored = filedFavorites.find(yomi);
            if (favored == filedFavorites.end()) {
                faces->ForEachKaoOf(yomi, [&](std::string_view kao) { visit(bunrui, yomi, kao); });
                continue;
            }
            kaos.clear();
            faces->ForEachKaoOf(yomi, [&](std::string_view kao) { kaos.push_back(kao); });
            visitFavoredFirst(
                kaos, favored->second, format, [&](std::string_view kao) { visit(bunrui, yomi, kao); });
        }
    }
    if (!faces->Utf8()) // every Shift_JIS reading is filed as it stands
        return;
    std::string filed;
    for (std::uint32_t run = 0; run < faces->RunCount(); ++run) {
        // A reading with a filed form belongs to the first part. If no category lists it, it is
        // not exported at all.
        if (faces->Filed(run, filed))
            continue;
        const std::string_view yomi = faces->Reading(run);
        const auto favored = unfileableFavorites.find(yomi);
        kaos.clear();
        for (std::uint32_t at = faces->FacesBegin(run); at < faces->FacesEnd(run);) {
            const std::string_view kao = faces->FaceAt(at);
            if (favored == unfileableFavorites.end())
                visitUnfileable(yomi, kao);
            else
                kaos.push_back(kao);
            // Steps over the face and the one byte after it: a face of 5 bytes at 100 puts the
            // next at 106.
            at += static_cast<std::uint32_t>(kao.size()) + 1;
        }
        if (favored != unfileableFavorites.end())
            visitFavoredFirst(
                kaos, favored->second, format, [&](std::string_view kao) { visitUnfileable(yomi, kao); });
    }
}

bool KaoText(std::string_view kao, FaceFormat format, std::string& text)
{
    if (KaoIsUtf8(format)) {
        // Checked before the assignment, so text keeps its old value when the result is false; the
        // Shift_JIS branch decodes into a string of its own for the same effect.
        if (!IsUtf8(kao))
            return false;
        text.assign(kao);
        return true;
    }
    // Code page 932 maps no byte sequence to U+FFFD, so one in the text
    // marks bytes that did not decode.
    std::string decoded = Cp932ToUtf8(kao);
    if (decoded.find("\uFFFD") != std::string::npos)
        return false;
    text = std::move(decoded);
    return true;
}
