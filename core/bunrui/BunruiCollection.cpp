/*
 * Edits the category file and counts the face file's readings it does not hold yet. An edit passes
 * edit() a lambda that checks its names against the current list, changes an IniDocument in memory
 * and returns an Outcome; edit() has the text written back for Done alone. The category list and
 * the readings are separate sections, so a change to a category has to keep both in step, with
 * saveList rewriting the list. The lists handled here are mostly views, so the document, the
 * arguments and the UnfiledYomi behind them must live until the last write.
 */
#include "core/bunrui/BunruiCollection.h"

#include "core/bunrui/UnfiledYomi.h"
#include "core/ini/IniDocument.h"
#include "core/ini/IniFile.h"
#include "core/ini/IniWriteError.h"
#include "core/ini/ViewSet.h"
#include "core/io/FileError.h"
#include "core/io/FileUpdate.h"
#include "core/io/ReadFile.h"
#include "core/kaofile/CommonUtil.h"
#include "core/text/CaseFold.h"
#include "core/text/Cp932.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <unordered_set>

namespace {

using Outcome = BunruiCollection::Outcome;
using Names = std::vector<std::string_view>;

const std::string_view kSonota = SonotaBunrui;

bool isLeadByte(unsigned char c)
{
    // 0xA1 to 0xDF are left out because in Shift_JIS they are half-width katakana, one byte each.
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// Compares bytes exactly, unlike listedAlike. An absent name gives names.end(), which AddBunrui
// uses as the place to insert.
Names::iterator find(Names& names, std::string_view name)
{
    return std::find(names.begin(), names.end(), name);
}

bool listed(Names& names, std::string_view name)
{
    return find(names, name) != names.end();
}

std::string nameKey(std::string_view name)
{
    // Decoded before folding because a second byte can look like a letter: "ア" is 0x83 0x41, and
    // 0x41 alone is "A".
    return SimpleCaseFold(Cp932ToUtf8(name));
}

// Whether the list holds the name or one the same but for letter case.
bool listedAlike(const Names& names, std::string_view name)
{
    const std::string key = nameKey(name);
    // The byte comparison comes first so that an identical name needs no decoding.
    return std::any_of(names.begin(), names.end(), [&](std::string_view listedName) {
        return listedName == name || nameKey(listedName) == key;
    });
}

// The readings the categories hold. Filing lists the catch-all category
// again, so its section counts even where the list lacks it.
Names heldReadings(IniDocument& document, Names& names)
{
    Names held;
    for (const std::string_view name : names) {
        const Names keys = document.ReadSection(name);
        held.insert(held.end(), keys.begin(), keys.end());
    }
    // Read here only when the loop above has not done so, or its readings would be gathered twice.
    if (!listed(names, kSonota)) {
        const Names keys = document.ReadSection(kSonota);
        held.insert(held.end(), keys.begin(), keys.end());
    }
    return held;
}

// Filing into the face file would break it as a face file.
bool sameFile(const std::string& kaoFile, const std::string& bunruiFile)
{
    std::error_code error; // either one missing: not the same file
    // Compares the files themselves rather than the path text, so another spelling of the path or
    // a link to the file still matches.
    return std::filesystem::equivalent(kaoFile, bunruiFile, error);
}

// The category list rewritten as a whole: erased, then written key by key.
void saveList(IniDocument& document, const Names& names)
{
    // Erasing first drops names that left the list and lets the order of the vector become the
    // order in the file. The names are read after the erase, so their views must still be valid
    // then.
    document.EraseSection(BunruiListSection);
    for (const std::string_view name : names)
        document.WriteKey(BunruiListSection, name);
}

} // namespace

BunruiCollection::NameProblem BunruiCollection::CheckName(std::string_view name)
{
    // Has to come first: front() on an empty view is undefined.
    if (name.empty())
        return NameProblem::Empty;
    if (name.front() == ';')
        return NameProblem::Syntax;
    for (std::size_t i = 0; i < name.size(); ++i) {
        // As a plain char, a byte from 0x80 up may be negative and would pass for a control
        // character below.
        const auto c = static_cast<unsigned char>(name[i]);
        // Steps over both bytes of a two-byte character. "ゼ" is 0x83 0x5B: 0x83 is a lead byte, so
        // 0x5B is not taken for "[".
        if (isLeadByte(c) && i + 1 < name.size()) {
            ++i;
            continue;
        }
        if (c < 0x20 || c == 0x7F || c == '=' || c == '[' || c == ']')
            return NameProblem::Syntax;
    }
    if (name == BunruiListSection)
        return NameProblem::Reserved;
    return NameProblem::None;
}

bool BunruiCollection::SameName(std::string_view a, std::string_view b)
{
    return a == b || nameKey(a) == nameKey(b);
}

BunruiCollection::BunruiCollection(std::string fileName)
    : m_fileName(std::move(fileName))
{
}

std::vector<std::string> BunruiCollection::Bunruis() const
{
    std::vector<std::string> names;
    // Read from the file at each call; the object keeps nothing but the file name.
    TIniFile(m_fileName).ReadSection(BunruiListSection, names);
    return names;
}

BunruiCollection::Result BunruiCollection::edit(const Change& change)
{
    Result result;
    const int err = UpdateFile(m_fileName, [&](std::string_view current, std::string& changed) {
        IniDocument document(current);
        Names names = document.ReadSection(BunruiListSection);
        result.outcome = change(document, names);
        if (result.outcome == Outcome::Done) {
            changed = document.text();
            // Read again because a change may alter the list in the document without touching
            // names, as FileUnfiledYomi does.
            names = document.ReadSection(BunruiListSection);
        }
        // Copied into strings, since the document ends with this callback and the result goes to
        // the caller.
        result.bunruis.assign(names.begin(), names.end());
        return result.outcome == Outcome::Done;
    });
    // The outcome may already say Done here, so a failed write must throw rather than return the
    // result.
    if (err != 0)
        throw IniWriteError(m_fileName);
    return result;
}

BunruiCollection::Result BunruiCollection::AddBunrui(const std::string& name, const std::string& before)
{
    return edit([&](IniDocument& document, Names& names) {
        if (CheckName(name) != NameProblem::None)
            return Outcome::Refused;
        if (listedAlike(names, name))
            return Outcome::Duplicate;
        // With "A", "B" listed and before "B", adding "C" gives "A", "C", "B". Only the list is
        // written; the new category gets no section yet.
        names.insert(before.empty() ? names.end() : find(names, before), name);
        saveList(document, names);
        return Outcome::Done;
    });
}

BunruiCollection::Result BunruiCollection::DeleteBunrui(const std::string& name)
{
    return edit([&](IniDocument& document, Names& names) {
        // The list's own section is refused too, as erasing it would lose the whole category list.
        if (name == kSonota || name == BunruiListSection)
            return Outcome::Refused;
        const auto at = find(names, name);
        if (at == names.end())
            return Outcome::Missing;
        names.erase(at);
        // Must run before the erase below, which removes the section these readings are read from.
        document.WriteKeys(kSonota, document.ReadSection(name));
        document.EraseSection(name);
        saveList(document, names);
        return Outcome::Done;
    });
}

BunruiCollection::Result BunruiCollection::RenameBunrui(const std::string& oldName,
                                                        const std::string& newName,
                                                        const std::vector<std::string>& order)
{
    return edit([&](IniDocument& document, Names& names) {
        if (oldName == kSonota || oldName == BunruiListSection || CheckName(newName) != NameProblem::None)
            return Outcome::Refused;
        if (listedAlike(names, newName))
            return Outcome::Duplicate;
        // The new name takes the old one's slot, so the category keeps its place in the list.
        const auto at = find(names, oldName);
        if (at == names.end())
            return Outcome::Missing;
        *at = newName;

        // The readings shown first, in the order shown; then any the file
        // holds that were not shown.
        const Names held = document.ReadSection(oldName);
        // Holds what is still to be placed. If the file holds A, B, C, D and order is C, X, A, the
        // first loop takes C and A and skips X, the second adds B and D, and the result is C, A,
        // B, D. A reading repeated in order is no longer in the set the second time.
        std::unordered_set<std::string_view> left(held.begin(), held.end());
        Names readings;
        readings.reserve(held.size());
        for (const std::string& reading : order) {
            const auto hit = left.find(reading);
            if (hit == left.end())
                continue;
            readings.push_back(*hit);
            left.erase(hit);
        }
        for (const std::string_view reading : held) {
            if (left.count(reading))
                readings.push_back(reading);
        }
        document.EraseSection(oldName);
        document.WriteKeys(newName, readings);
        saveList(document, names);
        return Outcome::Done;
    });
}

BunruiCollection::Result BunruiCollection::MoveBunrui(const std::string& name, const std::string& target,
                                                      bool after)
{
    return edit([&](IniDocument& document, Names& names) {
        if (name == kSonota || target == kSonota)
            return Outcome::Refused;
        if (name == target)
            return Outcome::Unchanged;
        const auto from = find(names, name);
        if (from == names.end() || !listed(names, target))
            return Outcome::Missing;
        // The target is looked up after the erase because erasing shifts the places. Moving "A"
        // after "C" in "A", "B", "C" leaves "B", "C"; "C" is at 1, so "A" goes in at 2. The target
        // is known to be listed and differs from the name, so adding 1 stays within the list.
        names.erase(from);
        names.insert(find(names, target) + (after ? 1 : 0), name);
        saveList(document, names);
        return Outcome::Done;
    });
}

BunruiCollection::Result BunruiCollection::MoveYomi(const std::string& from, const std::string& to,
                                                    const std::vector<std::string>& readings)
{
    return edit([&](IniDocument& document, Names& names) {
        if (from == to)
            return Outcome::Unchanged;
        // Only the target has to be listed, so readings can still leave a catch-all section that
        // the list lacks.
        if (!listed(names, to))
            return Outcome::Missing;
        // Removing first and filing after gives the same file as filing and
        // removing one reading at a time: the two sections are apart.
        const std::unordered_set<std::string_view> wanted(readings.begin(), readings.end());
        const auto held = document.DeleteKeys(from, wanted);
        if (held.empty())
            return Outcome::Unchanged;
        // Goes through the caller's readings, not held, to keep the caller's order. If the source
        // gave up A and B, then B, Z, A files B and A.
        for (const std::string& reading : readings) {
            if (held.count(reading))
                document.WriteKey(to, reading);
        }
        return Outcome::Done;
    });
}

BunruiCollection::FilingResult BunruiCollection::FileUnfiledYomi(const std::string& kaoFile,
                                                                 FaceFormat format)
{
    if (sameFile(kaoFile, m_fileName))
        throw NikoribaError("分類ファイルと顔文字ファイルが同じです");
    // Read before the lock is taken: the lock guards the category file only.
    const UnfiledYomi found(kaoFile, format, {});
    FilingResult result;
    // Assigns the base part alone, so the filed and leftOut counts the lambda has set survive.
    static_cast<Result&>(result) = edit([&](IniDocument& document, Names& names) {
        const Names held = heldReadings(document, names);
        // Sized for every key that can go in, so the table never has to grow: 20 keys get 64
        // slots, and growing starts above half full.
        ViewSet keys(held.size() + found.readings().size() + found.unfit().size());
        for (const std::string_view key : held)
            keys.insert(key);
        // The face file's readings are distinct: a key goes in only when no
        // category holds it.
        result.leftOut = found.unconvertible().size();
        // Unfit keys can be compared with what the categories hold, so those already held are not
        // counted. Unconvertible readings have no key to compare, so all of them count.
        for (const std::string_view key : found.unfit())
            result.leftOut += keys.insert(key) ? 1 : 0;
        Names fresh;
        for (const std::string_view key : found.readings()) {
            if (keys.insert(key))
                fresh.push_back(key);
        }
        result.filed = fresh.size();
        // Leaves the file untouched, while leftOut still reaches the caller.
        if (fresh.empty())
            return Outcome::Unchanged;
        if (!listed(names, kSonota))
            document.WriteKey(BunruiListSection, kSonota);
        document.WriteKeys(kSonota, fresh);
        return Outcome::Done;
    });
    return result;
}

std::size_t BunruiCollection::CountUnfiledYomi(const std::string& kaoFile, FaceFormat format) const
{
    // The same file gives zero here, where FileUnfiledYomi throws.
    if (kaoFile.empty() || sameFile(kaoFile, m_fileName))
        return 0;
    std::string text;
    if (const int err = ReadWholeFile(m_fileName, text); err != 0 && err != ENOENT)
        throw FileError::fromErrno(err, m_fileName);
    IniDocument document(text);
    Names names = document.ReadSection(BunruiListSection);
    // The held readings are passed in to be excluded. FileUnfiledYomi passes none and filters by
    // itself, because it reads the face file before it knows the category file's contents.
    return UnfiledYomi(kaoFile, format, heldReadings(document, names)).readings().size();
}

BunruiCollection::UnfiledHint BunruiCollection::HintUnfiledYomi(const std::string& kaoFile,
                                                                FaceFormat format) const
{
    UnfiledHint hint;
    // Taken first, so a change made during the count shows as one.
    hint.kaoFile = FileIdentity::Of(kaoFile);
    try {
        // Assigned only once the count returns, so after an exception the optional is still empty,
        // which differs from a count of zero.
        hint.count = CountUnfiledYomi(kaoFile, format);
    } catch (const NikoribaError&) {
        // A hint only: no count, and nothing to say.
    }
    return hint;
}

bool BunruiCollection::UnfiledHint::Stale(const std::string& kaoFileName) const
{
    // A change within the tick of the look may keep every field.
    return !kaoFile.StillHolds(kaoFileName);
}
