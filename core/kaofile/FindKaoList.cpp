/*
 * Answers from the shared in-memory index, passing each face on as a string.
 */
#include "core/kaofile/FindKaoList.h"

#include "core/kaofile/FaceIndex.h"

void FindKaoList(const std::string& kaoFile, FaceFormat format, const std::string& yomi,
                 const std::function<void(const std::string&)>& addKao)
{
    // Overwritten for each face, so addKao must copy what it keeps.
    std::string kao;
    FaceIndex::Current(kaoFile, format)->ForEachKaoOf(yomi, [&](std::string_view face) {
        kao.assign(face);
        addKao(kao);
    });
}
