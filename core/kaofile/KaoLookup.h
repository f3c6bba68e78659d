#pragma once

#include <functional>
#include <string>
#include <vector>

// Calls addKao with every face the face file holds for the reading, in file
// order, reading the whole file. A "WXG" entry without a face field adds
// nothing. Faces found before a read error have been passed on already.
// Throws FileError.
//
// For "Mozc" the reading is given as the category file holds it (code page
// 932) and the faces come as the file's UTF-8 bytes: every entry whose
// reading is filed as those bytes (Utf8ToCp932Mapped) adds its face, so a
// reading written with 〜 and one written with ～ both come under ～.
void FindKaoList(const std::string& kaoFile, const std::string& fepKind, const std::string& yomi,
                 const std::function<void(const std::string&)>& addKao);

// The ways the search can run, each faster than the last; FindKaoList uses
// the fastest the CPU has. The tests check each one against the others.
enum class KaoSearch { Portable, Sse2, Avx2, Avx512 };
std::vector<KaoSearch> AvailableKaoSearches();
void UseKaoSearch(KaoSearch search);
