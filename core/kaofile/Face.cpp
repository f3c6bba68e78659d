/*
 * Converts a face's bytes to UTF-8 only when utf8 is false; both readings pass through AsText
 * unchanged.
 */
#include "core/kaofile/Face.h"

#include "core/text/Cp932.h"

#include <utility>

Face Face::OfText(std::string text, std::string yomiText, std::string yomi)
{
    return {std::move(text), std::move(yomiText), std::move(yomi), true};
}

std::string Face::Text() const
{
    return utf8 ? kao : Cp932ToUtf8(kao);
}

Face Face::AsText() const
{
    return utf8 ? *this : Face{Text(), yomiText, yomi, true};
}
