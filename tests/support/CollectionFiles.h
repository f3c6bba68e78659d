#pragma once

#include "core/text/Cp932.h"

#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Collection files written from UTF-8 text, as the program keeps them.

// The Shift_JIS bytes of the text.
inline std::string sjis(std::string_view text)
{
    std::string bytes;
    if (!Utf8ToCp932(text, bytes))
        ADD_FAILURE() << "no Shift_JIS form: " << text;
    return bytes;
}

using Filing = std::vector<std::pair<std::string, std::vector<std::string>>>;

// A category file listing the categories in order, each section with its
// readings in order, in Shift_JIS with CR LF.
inline std::string bunruiText(const Filing& filing)
{
    std::string text = "[Sections]\r\n";
    for (const auto& [bunrui, yomis] : filing)
        text += sjis(bunrui) + "=\r\n";
    for (const auto& [bunrui, yomis] : filing) {
        text += "\r\n[" + sjis(bunrui) + "]\r\n";
        for (const std::string& yomi : yomis)
            text += sjis(yomi) + "=\r\n";
    }
    return text;
}

// An "IME" face file: "reading TAB face TAB comment" lines in Shift_JIS.
inline std::string imeText(const std::vector<std::pair<std::string, std::string>>& entries)
{
    std::string text;
    for (const auto& [yomi, kao] : entries)
        text += sjis(yomi) + "\t" + sjis(kao) + "\t" + sjis("顔文字") + "\r\n";
    return text;
}
