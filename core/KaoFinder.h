#pragma once

#include "core/BunruiIndex.h"
#include "core/ByteArena.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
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

// A search over every entry of a face file, for a find bar. The files are
// read once; each query then looks only at what was kept in memory. Find may
// run on several threads at once.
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

    // The bytes the search keeps in memory, the sort keys made so far
    // among them.
    std::size_t MemoryBytes() const;

private:
    struct CollatorCloser {
        void operator()(UCollator* collator) const;
    };
    class Builder;
    struct KeyCache;
    // A run and the place of one of its faces in m_faces.
    using RunFace = std::pair<std::uint32_t, std::uint32_t>;

    // The runs in the order of the reading list, and a reading's runs in
    // file order, each with its faces in file order (or only the given
    // ones, sorted), until found holds limit faces.
    void appendSorted(const std::vector<std::uint32_t>& runs, const std::vector<RunFace>* faces,
                      std::size_t limit, std::vector<RunFace>& found) const;
    std::uint32_t makeKey(std::uint32_t run, ByteArena& keys) const;
    std::vector<std::uint32_t> facesHolding(std::string_view query) const;
    std::vector<std::uint32_t> facesWithBytes(const std::vector<std::string>& patterns) const;
    std::string_view reading(std::uint32_t run) const;
    std::string_view folded(std::uint32_t run) const;
    std::string_view faceAt(std::uint32_t at) const;
    std::vector<FoundKao> results(const std::vector<RunFace>& picked) const;

    bool m_utf8 = false;

    // The entries in runs of one reading, in file order: the reading's
    // bytes, its folded text followed by 0xFF (which UTF-8 never holds),
    // and where its faces start in m_faces, which holds every face followed
    // by CR (which no face holds).
    std::string m_readings;
    std::vector<std::uint32_t> m_readingAt;
    ByteArena m_folded;
    std::vector<std::uint32_t> m_foldedAt;
    ByteArena m_faces;
    std::vector<std::uint32_t> m_runFacesAt;

    BunruiIndex m_bunruis;
    std::unique_ptr<UCollator, CollatorCloser> m_collator;
    std::unique_ptr<KeyCache> m_keyCache;
};
