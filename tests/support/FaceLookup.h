#pragma once

#include "core/kaofile/FaceFormat.h"

#include <functional>
#include <string>

// The faces a click on the reading lists, from the file as it is now (one
// read of the whole file, as the window's first click makes).
void ForEachFaceOf(const std::string& kaoFile, FaceFormat format, const std::string& yomi,
                   const std::function<void(const std::string&)>& addKao);
