#include "core/FiledFaces.h"

#include "core/CommonUtil.h"
#include "core/Cp932.h"
#include "core/FileError.h"
#include "core/FileUpdate.h"
#include "core/IniDocument.h"
#include "core/KaoLookup.h"
#include "core/TextFileReader.h"

#include <unicode/ustring.h>
#include <unordered_map>
#include <vector>

namespace {

using FacesByYomi = std::unordered_map<std::string_view, std::vector<std::string>>;

// The faces of every wanted reading in one pass, line by line as
// FindKaoList parses the lines it finds, so both give the same faces.
void collectInOnePass(const std::string& kaoFile, const std::string& fepKind, FacesByYomi& faces)
{
    TextFileReader reader(kaoFile);
    std::string yomi;
    std::string kao;
    while (!reader.eof()) {
        bool kaoWritten = false;
        if (ParseKaoLineView(fepKind, reader.readLine(), yomi, kao, &kaoWritten) != OtherLine || !kaoWritten)
            continue;
        const auto wanted = faces.find(yomi);
        if (wanted != faces.end())
            wanted->second.push_back(kao);
    }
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

    if (fepKind == "IME" || fepKind == "WXG") {
        collectInOnePass(kaoFile, fepKind, faces);
    } else {
        // Formats with a reader of their own are left to FindKaoList, at one
        // pass over the file per reading.
        for (auto& [yomi, found] : faces)
            FindKaoList(kaoFile, fepKind, std::string(yomi), [&found](const std::string& kao) {
                found.push_back(kao);
            });
    }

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
