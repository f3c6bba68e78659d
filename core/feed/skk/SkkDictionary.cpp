/*
 * Turns faces into the text of an SKK dictionary. MakeSkkDictionary normalizes each reading with
 * SkkReading, escapes each face with SkkCandidate, and groups the candidates by reading in a
 * sorted map before it writes them out. Since the grouping uses the normalized reading, spellings
 * that fold to the same one share a single entry.
 */
#include "core/feed/skk/SkkDictionary.h"

#include "core/export/MozcExport.h"

#include <algorithm>
#include <map>

namespace {

// libskk aborts on a coding system it does not know, such as utf-8-unix.
constexpr std::string_view kHeader = ";; -*- coding: utf-8 -*-\n"
                                     ";; okuri-ari entries.\n"
                                     ";; okuri-nasi entries.\n";

// The face must not be empty, as front() needs a character; SkkCandidate checks that first. A "("
// matters in first place alone.
bool needsQuoting(std::string_view face)
{
    return face.front() == '(' || face.find_first_of("/;\"\\\n\r") != std::string_view::npos;
}

} // namespace

// On false, reading keeps its old value, since the work is done on a local string.
bool SkkReading(std::string_view text, std::string& reading)
{
    std::string folded;
    if (!MozcReading(text, folded) || folded.front() == ';')
        return false;
    reading.clear();
    constexpr std::string_view kVu = "ゔ";
    // Goes byte by byte, which is enough in UTF-8: the bytes of ゔ cannot match from the middle of
    // another character.
    for (std::size_t at = 0; at < folded.size();) {
        if (folded.compare(at, kVu.size(), kVu) == 0) {
            reading.append("う゛");
            at += kVu.size();
        } else {
            reading.push_back(folded[at++]);
        }
    }
    return true;
}

std::string SkkCandidate(std::string_view face)
{
    if (face.empty() || !needsQuoting(face))
        return std::string(face);
    // Octal, not \n: libskk reads "\n" as "n". Emacs and libskk both stop an
    // octal escape after three digits, so a digit may follow one.
    std::string quoted = "(concat \"";
    // For example a/b becomes (concat "a\057b"), with no slash left that would end the candidate
    // early.
    for (const char c : face) {
        switch (c) {
        case '/':
            quoted.append("\\057");
            break;
        case ';':
            quoted.append("\\073");
            break;
        case '\n':
            quoted.append("\\012");
            break;
        case '\r':
            quoted.append("\\015");
            break;
        case '"':
            quoted.append("\\\"");
            break;
        case '\\':
            quoted.append("\\\\");
            break;
        default:
            quoted.push_back(c);
        }
    }
    quoted.append("\")");
    return quoted;
}

SkkDictionary MakeSkkDictionary(const std::vector<FeedFace>& faces)
{
    SkkDictionary dictionary;
    // std::string orders by unsigned bytes, as libskk's strcmp does.
    std::map<std::string, std::vector<std::string>> entries;
    std::string reading;
    for (const FeedFace& face : faces) {
        // Checked before the map is touched, so an entry exists only once it has a candidate and
        // no line is written without one.
        if (face.face.empty() || !SkkReading(face.reading, reading)) {
            ++dictionary.leftOut;
            continue;
        }
        std::vector<std::string>& candidates = entries[reading];
        std::string candidate = SkkCandidate(face.face);
        // Compares escaped candidates in the order they came. A repeat is dropped without being
        // counted in sent or leftOut.
        if (std::find(candidates.begin(), candidates.end(), candidate) == candidates.end()) {
            candidates.push_back(std::move(candidate));
            ++dictionary.sent;
        }
    }
    dictionary.text = kHeader;
    for (const auto& [key, candidates] : entries) {
        // Candidates a and b under くま give the line "くま /a/b/": the opening slash is written here,
        // and each candidate adds the one after it.
        dictionary.text.append(key).append(" /");
        for (const std::string& candidate : candidates)
            dictionary.text.append(candidate).push_back('/');
        dictionary.text.push_back('\n');
    }
    return dictionary;
}
