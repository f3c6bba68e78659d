#pragma once

#include "core/kaofile/FaceFormat.h"

#include <functional>
#include <string>
#include <string_view>

using FiledFaceVisitor
    = std::function<void(std::string_view bunrui, std::string_view yomi, std::string_view kao)>;
using UnfileableFaceVisitor = std::function<void(std::string_view yomiText, std::string_view kao)>;

// The faces the exports write. First visit with every face of every reading
// the category file files: the categories in the order its category list
// names them, each category's readings in its section's key order, each
// reading's faces as FindKaoList gives them (face file order). Bytes as the
// files hold them; a reading filed under two categories comes under each.
// Then visitUnfileable with every face of the readings no category file can
// file (a "Mozc" reading without a code page 932 form), the reading as the
// face file spells it, run by run in face file order. The category file is
// read once, and the face file once (FaceIndex). Throws FileError.
void ForEachExportedFace(const std::string& bunruiFile, const std::string& kaoFile, FaceFormat format,
                         const FiledFaceVisitor& visit, const UnfileableFaceVisitor& visitUnfileable);

// The face as UTF-8 text: a UTF-8 format's face as it stands, a Shift_JIS
// one converted. False for bytes that are not text in the format's
// encoding (ill-formed UTF-8, or bytes code page 932 does not decode).
[[nodiscard]] bool KaoText(std::string_view kao, FaceFormat format, std::string& text);
