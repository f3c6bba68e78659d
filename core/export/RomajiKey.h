#pragma once

#include <string>
#include <string_view>

// The romaji a Japanese user types for the reading in an input method's
// romaji mode (Mozc's table): katakana made hiragana first, Hepburn
// spellings (shi, chi, tsu, fu, ja), ぢ づ を as di du wo, ー as "-", ん as
// "nn" before a vowel, y or n and "n" elsewhere, a small っ doubling the
// consonant that follows it and "xtu" before anything else, a small kana
// that joins nothing with "x" (xa, xya). ASCII letters, digits and "-" are
// kept, full-width ones made ASCII; every other character is dropped.
// Empty when nothing is left.
std::string RomajiKey(std::string_view text);

// The kana the romaji types, by the same table read backwards: "nn", "n'"
// and an "n" before neither a vowel nor y as ん, a doubled consonant and
// "xtu" as っ, "-" as ー. Empty unless the whole text is small ASCII letters,
// "-" and "'" that read as kana: capitals are taken as meant as they stand.
std::string KanaOfRomaji(std::string_view romaji);
