#include "core/export/FiledFaces.h"

#include "core/ini/IniDocument.h"
#include "core/io/FileError.h"
#include "core/io/FileUpdate.h"
#include "core/kaofile/CommonUtil.h"
#include "core/kaofile/KaoEntries.h"
#include "core/text/Cp932.h"

#include <unicode/ustring.h>
#include <unordered_map>
#include <vector>

namespace {

using FacesByYomi = std::unordered_map<std::string_view, std::vector<std::string>>;

// The faces of every wanted reading, in one pass over the face file. A
// "Mozc" reading is wanted as it is filed, in its code page 932 form.
void collectInOnePass(const std::string& kaoFile, const std::string& fepKind, FacesByYomi& faces)
{
    const bool mapped = fepKind == "Mozc";
    std::string filedYomi;
    ForEachKaoEntry(kaoFile, fepKind, [&](std::string_view yomi, std::string_view kao, bool) {
        if (mapped) {
            if (!Utf8ToCp932Mapped(yomi, filedYomi))
                return;
            yomi = filedYomi;
        }
        const auto wanted = faces.find(yomi);
        if (wanted != faces.end())
            wanted->second.emplace_back(kao);
    });
}

bool isUtf8(std::string_view bytes)
{
    // Preflighting still checks every byte; ICU refuses any ill-formed
    // sequence when it is given no substitute.
    UErrorCode error = U_ZERO_ERROR;
    int32_t length = 0;
    u_strFromUTF8(nullptr, 0, &length, bytes.data(), static_cast<int32_t>(bytes.size()), &error);
    return error == U_BUFFER_OVERFLOW_ERROR || U_SUCCESS(error);
}

} // namespace

void ForEachFiledFace(const std::string& bunruiFile, const std::string& kaoFile, const std::string& fepKind,
                      const FiledFaceVisitor& visit)
{
    std::string text;
    if (const int err = ReadWholeFile(bunruiFile, text))
        throw FileError::fromErrno(err, bunruiFile);
    IniDocument document(text);
    std::vector<std::pair<std::string_view, std::vector<std::string_view>>> filed;
    FacesByYomi faces;
    for (const std::string_view bunrui : document.ReadSection(BunruiListSection)) {
        filed.emplace_back(bunrui, document.ReadSection(bunrui));
        for (const std::string_view yomi : filed.back().second)
            faces.try_emplace(yomi);
    }

    collectInOnePass(kaoFile, fepKind, faces);

    for (const auto& [bunrui, yomis] : filed) {
        for (const std::string_view yomi : yomis) {
            for (const std::string& kao : faces.at(yomi))
                visit(bunrui, yomi, kao);
        }
    }
}

bool KaoText(std::string_view kao, std::string_view fepKind, std::string& text)
{
    if (KaoIsUtf8(fepKind)) {
        if (!isUtf8(kao))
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
