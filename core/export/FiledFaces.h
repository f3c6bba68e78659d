#pragma once

#include "core/kaofile/Face.h"
#include "core/kaofile/FaceFormat.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

using FiledFaceVisitor
    = std::function<void(std::string_view bunrui, std::string_view yomi, std::string_view kao)>;
using UnfileableFaceVisitor = std::function<void(std::string_view yomiText, std::string_view kao)>;

// The faces the exports write. First visit with every face of every reading
// the category file files: the categories in the order its category list
// names them, each category's readings in its section's key order, each
// reading's faces as the face index gives them (face file order). Bytes as the
// files hold them; a reading filed under two categories comes under each.
// Then visitUnfileable with every face of the readings no category file can
// file (a "Mozc" reading without a code page 932 form), the reading as the
// face file spells it, run by run in face file order. The category file is
// read once, and the face file once (FaceIndex). Throws FileError.
//
// Within a reading's faces (a run's, for one that cannot be filed), those
// favorites holds under that reading come first, in face file order, then
// the rest (fcitx5 offers a key's phrases in the file's order). A
// favourite's filed reading is matched with the category file's
// key, or where it has none its text with the face file's reading; its face
// with the face's text (KaoText). Without favourites the order is the
// file's.
void ForEachExportedFace(const std::string& bunruiFile, const std::string& kaoFile, FaceFormat format,
                         const FiledFaceVisitor& visit, const UnfileableFaceVisitor& visitUnfileable,
                         const std::vector<Face>& favorites = {});

// The face as UTF-8 text: a UTF-8 format's face as it stands, a Shift_JIS
// one converted. False for bytes that are not text in the format's
// encoding (ill-formed UTF-8, or bytes code page 932 does not decode).
[[nodiscard]] bool KaoText(std::string_view kao, FaceFormat format, std::string& text);
