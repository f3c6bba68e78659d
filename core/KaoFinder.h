#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

struct UCollator;

// One face the search found.
struct FoundKao {
    std::string kao;      // the face's bytes as the file holds them (UTF-8 where KaoIsUtf8)
    std::string yomiText; // the reading in UTF-8, for showing
    std::string yomi;     // the reading as category files hold it; empty when it cannot be filed
    std::string bunrui;   // its category from the category file; empty when filed nowhere
};

// A search over every entry of a face file, for a find bar. The file is read
// once; each query then looks only at what is kept in memory.
class KaoFinder
{
public:
    // Reads the whole face file, and the categories of the category file
    // ("Sections" lists them; a reading filed under several counts under
    // the first). A missing category file files nothing. localeName is the
    // locale the reading list sorts in ("ja_JP"; "C" sorts as Japanese, as
    // the list does). Throws FileError for the face file.
    KaoFinder(const std::string& kaoFile, const std::string& fepKind, const std::string& bunruiFile,
              const std::string& localeName);
    ~KaoFinder();

    KaoFinder(KaoFinder&&) noexcept;
    KaoFinder& operator=(KaoFinder&&) noexcept;

    // At most limit faces for the query (UTF-8), best first: readings equal
    // to it, then readings starting with it, then readings holding it, all
    // three after folding both alike (FoldForSearch); then faces whose own
    // text holds the query as typed. Within each, readings in the reading
    // list's order, and a reading's faces in file order. An empty query
    // finds nothing.
    std::vector<FoundKao> Find(std::string_view query, std::size_t limit) const;

    // The bytes the search keeps in memory.
    std::size_t MemoryBytes() const;

private:
    struct CollatorCloser {
        void operator()(UCollator* collator) const;
    };
    class Builder;
    using ReadingEntry = std::pair<std::uint32_t, std::uint32_t>;

    // The readings in the order of the reading list, each with its faces in
    // file order (or, given entries sorted by reading, those of them), until
    // found holds limit faces.
    void appendSorted(const std::vector<std::uint32_t>& readings, const std::vector<ReadingEntry>* entries,
                      std::size_t limit, std::vector<FoundKao>& found) const;
    void findFaces(std::string_view query, std::vector<std::uint32_t>& entries) const;
    bool faceHolds(std::uint32_t entry, std::string_view query) const;
    std::string_view reading(std::uint32_t index) const;
    std::string_view face(std::uint32_t entry) const;
    FoundKao found(std::uint32_t entry) const;

    bool m_utf8 = false;

    // The distinct readings, in the order first met: their bytes, and their
    // folded text each followed by 0xFF, which UTF-8 never holds.
    std::string m_readings;
    std::vector<std::uint32_t> m_readingAt;
    std::string m_folded;
    std::vector<std::uint32_t> m_foldedAt;
    std::vector<std::uint32_t> m_firstEntry;

    // The entries in file order: face bytes, reading, and the next entry of
    // the same reading.
    std::string m_faces;
    std::vector<std::uint32_t> m_faceAt;
    std::vector<std::uint32_t> m_entryReading;
    std::vector<std::uint32_t> m_nextEntry;

    std::vector<std::string> m_bunruis;
    std::unordered_map<std::string, std::uint32_t> m_filedUnder;

    std::unique_ptr<UCollator, CollatorCloser> m_collator;
};
