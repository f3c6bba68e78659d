#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// A category file's text in memory, changed by the store's operations with
// exactly the bytes the store would leave in the file, so that a whole edit
// is made here and the file is replaced once. Lines it does not touch keep
// their bytes. The text is split at its section headers only; a section's
// lines are looked at when an operation needs them.
class IniDocument
{
public:
    // The text is not copied: it must outlive the document.
    explicit IniDocument(std::string_view text);

    IniDocument(const IniDocument&) = delete;
    IniDocument& operator=(const IniDocument&) = delete;

    // Every key of the section in file order, each once. The views live as
    // long as the document.
    std::vector<std::string_view> ReadSection(std::string_view section);

    // The store's WriteString with the empty value.
    void WriteKey(std::string_view section, std::string_view ident);

    // WriteKey of each, in order; the keys must be distinct.
    void WriteKeys(std::string_view section, const std::vector<std::string_view>& idents);

    // The store's DeleteKey of each of the keys. Returns those that were
    // there, as views of the given ones.
    std::unordered_set<std::string_view> DeleteKeys(std::string_view section,
                                                    const std::unordered_set<std::string_view>& idents);

    void EraseSection(std::string_view section);

    std::string text() const;

private:
    // A header line and the lines up to the next header, or the lines
    // before the first header. New keys wait in pending until the body is
    // rebuilt or the text is written.
    struct Run {
        bool isSection = false;
        bool erased = false;
        std::string_view name;
        std::string_view header;
        std::string_view headerEnd;
        std::string_view body;
        std::size_t insertAt = std::string_view::npos;
        std::string pending;
    };
    // Per key of a section: whether every line of it is "key=".
    using KeyIndex = std::unordered_map<std::string_view, bool>;

    void materialize(Run& run);
    void setBody(Run& run, std::string body);
    void findInsertPoint(Run& run);
    Run& appendSection(std::string_view section);
    KeyIndex& keyIndex(std::string_view section);
    std::string_view keep(std::string_view bytes);

    std::string_view m_text;
    std::vector<Run> m_runs;
    std::unordered_map<std::string_view, std::vector<std::size_t>> m_runsByName;
    std::unordered_map<std::string_view, KeyIndex> m_keyIndexes;
    // Owned bytes that views point into; never moved or freed before the
    // document.
    std::vector<std::unique_ptr<std::string>> m_owned;
    std::vector<std::unique_ptr<char[]>> m_arena;
    std::size_t m_arenaLeft = 0;
};
