#pragma once

#include <string>

// A small collection for the find bar's tests: two categories, a reading
// filed under each, one filed nowhere, faces holding ω.
namespace FindCollection {

inline const std::string kBunrui = "[Sections]\r\nねこ科=\r\nその他=\r\n\r\n"
                                   "[ねこ科]\r\nねこ=\r\nこねこ=\r\n\r\n"
                                   "[その他]\r\nかお=\r\n";
// まねこ is filed nowhere.
inline const std::string kKao = "ねこ\t(=^・^=)\tn\r\n"
                                "かお\t(・ω・)\tn\r\n"
                                "まねこ\t(^・ω・^)\tn\r\n"
                                "こねこ\t(=ﾟωﾟ=)\tn\r\n"
                                "ねこ\tﾆｬｰ\tn\r\n";

} // namespace FindCollection
