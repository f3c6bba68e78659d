#pragma once

#include "core/kaofile/FaceFormat.h"

#include <functional>
#include <string>

// Calls addKao with every face the face file holds for the reading, in file
// order, the file as it is at that moment (FaceIndex::Current). A "WXG"
// entry without a face field adds nothing. Throws FileError.
//
// For "Mozc" the reading is given as the category file holds it (code page
// 932) and the faces come as the file's UTF-8 bytes: every entry whose
// reading is filed as those bytes (Utf8ToCp932Mapped) adds its face, so a
// reading written with 〜 and one written with ～ both come under ～.
void FindKaoList(const std::string& kaoFile, FaceFormat format, const std::string& yomi,
                 const std::function<void(const std::string&)>& addKao);
