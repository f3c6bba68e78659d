#pragma once

#include "core/io/FileIdentity.h"
#include "core/kaofile/FaceFormat.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class IniDocument;

// The category file as a collection: the categories in list order and the
// readings filed under each. Each edit is one user action: it reads the file
// once under its lock, makes the whole change in memory and replaces the file
// once, or leaves it as it was. An edit works on the file as it is at that
// moment, keyed by names, so that what another copy of the program changed in
// between is kept. Names are Shift_JIS bytes. Write failures throw
// IniWriteError.
class BunruiCollection
{
public:
    enum class Outcome {
        Done,
        Unchanged,
        Duplicate, // the new name, or one the same but for letter case, is listed already
        Missing,   // a category named is no longer listed
        Refused,   // the catch-all category, or a name the file cannot carry
    };
    struct Result {
        Outcome outcome = Outcome::Unchanged;
        // The file's category list after the edit (as it was when nothing
        // changed).
        std::vector<std::string> bunruis;
    };
    struct FilingResult : Result {
        std::size_t filed = 0;
        // Readings no category holds that the file cannot carry: a "Mozc"
        // reading without a code page 932 form, or one that cannot be a key.
        std::size_t leftOut = 0;
    };

    enum class NameProblem {
        None,
        Empty,
        Syntax,   // "=", "[", "]", a control character, or a leading ";"
        Reserved, // "Sections", the name of the category list itself
    };
    // Whether the file's lines can carry the name. Looks at characters, not
    // bytes: "[" and "]" are also second bytes of two-byte characters.
    static NameProblem CheckName(std::string_view name);

    // Whether two names are one category name: their text (code page 932
    // decoded) is the same when letter case is ignored, Unicode's simple
    // case folding, as QString::toCaseFolded folds. "Neko" and "neko", or
    // "ＡＢＣ" and "ａｂｃ", are one name; "ABC" and "ＡＢＣ", or "かお" and
    // "カオ", are two. Adding and renaming refuse a name the same as any
    // listed one, the category being renamed included.
    static bool SameName(std::string_view a, std::string_view b);

    explicit BunruiCollection(std::string fileName);

    std::vector<std::string> Bunruis() const;

    // Adds the category before the one named, or at the end when that is
    // empty or no longer listed.
    [[nodiscard]] Result AddBunrui(const std::string& name, const std::string& before);
    // Refiles the category's readings under the catch-all category and
    // drops the category.
    [[nodiscard]] Result DeleteBunrui(const std::string& name);
    // Moves the readings the file holds under the old name to the new one,
    // those listed in order first, in that order.
    [[nodiscard]] Result RenameBunrui(const std::string& oldName, const std::string& newName,
                                      const std::vector<std::string>& order);
    // Moves the category to just before or just after the target.
    [[nodiscard]] Result MoveBunrui(const std::string& name, const std::string& target, bool after);
    // Moves those of the readings that the source category holds, filing
    // them in the given order.
    [[nodiscard]] Result MoveYomi(const std::string& from, const std::string& to,
                                  const std::vector<std::string>& readings);

    // A reading counts as filed when the section of a listed category, or
    // the catch-all category's own section, holds it as a key. Files the
    // face file's readings that none holds under the catch-all category,
    // each once, in face file order, and lists that category at the end
    // when the list lacks it. The readings are those MakeBunruiFile would
    // file. A missing category file is made, unless there is nothing to
    // file. Throws FileError for the face file, and NikoribaError when it
    // is the category file.
    [[nodiscard]] FilingResult FileUnfiledYomi(const std::string& kaoFile, FaceFormat format);
    // How many readings FileUnfiledYomi would file now. Writes nothing; a
    // missing category file holds nothing. Throws FileError.
    std::size_t CountUnfiledYomi(const std::string& kaoFile, FaceFormat format) const;

    // The menu's hint, which never reports: CountUnfiledYomi, or no count
    // when it cannot be made (the lists tell what they cannot read). It
    // keeps the face file's identity from just before the count.
    struct UnfiledHint {
        std::optional<std::size_t> count;
        FileIdentity kaoFile;
        // Whether the face file may have changed since the count.
        bool Stale(const std::string& kaoFileName) const;
    };
    UnfiledHint HintUnfiledYomi(const std::string& kaoFile, FaceFormat format) const;

private:
    using Change = std::function<Outcome(IniDocument& document, std::vector<std::string_view>& bunruis)>;
    Result edit(const Change& change);

    std::string m_fileName;
};
