/*
 * Builds a FaceIndex anew at each call and passes every face through one reused string, which
 * callbacks must copy to keep.
 */
#include "tests/support/FaceLookup.h"

#include "core/kaofile/FaceIndex.h"

void ForEachFaceOf(const std::string& kaoFile, FaceFormat format, const std::string& yomi,
                   const std::function<void(const std::string&)>& addKao)
{
    std::string kao;
    FaceIndex(kaoFile, format).ForEachKaoOf(yomi, [&](std::string_view face) {
        kao.assign(face);
        addKao(kao);
    });
}
