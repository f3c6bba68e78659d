#pragma once

#include "core/kaofile/ByteArena.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class BunruiIndex;
struct UCollator;

// One face the search found.
struct FoundKao {
    std::string kao;      // the face's bytes as the file holds them (UTF-8 where KaoIsUtf8)
    std::string yomiText; // the reading in UTF-8, for showing
    std::string yomi;     // the reading as category files hold it; empty when it cannot be filed
    std::string bunrui;   // its category from the category file; empty when filed nowhere
};

// Entries of a face file kept in memory for searching, taken in file order
// as ForEachKaoEntry gives them. Find may run on several threads at once.
class KaoIndex
{
public:
    // utf8: the file's text is UTF-8 ("Mozc"), else code page 932. The
    // faces take about sizeHint bytes (their file's size is a bound).
    struct CollatorCloser {
        void operator()(UCollator* collator) const;
    };
    using Collator = std::unique_ptr<UCollator, CollatorCloser>;
    // What the reading list sorts by in the locale ("ja_JP"; a bare "C"
    // sorts as Japanese, as the list does). Throws NikoribaError.
    static Collator ReadingCollator(const std::string& localeName);

    KaoIndex(bool utf8, std::size_t sizeHint);
    ~KaoIndex();

    KaoIndex(KaoIndex&&) noexcept;
    KaoIndex& operator=(KaoIndex&&) noexcept;

    // One entry; sameYomi tells that the reading is the one of the entry
    // before (false tells nothing). Then finish() once.
    void operator()(std::string_view yomi, std::string_view kao, bool sameYomi);
    void finish();

    // The entries of later after those taken so far, as if taken here.
    // Neither may be finished.
    void append(KaoIndex&& later);

    // At most limit faces for the query (UTF-8), best first: readings equal
    // to it, then readings starting with it, then readings holding it, all
    // three after folding both alike (FoldForSearch); then faces whose own
    // text holds the query as typed. Within each, readings in the
    // collator's order, and a reading's faces in file order. An empty query
    // finds nothing. The collator is used under collatorLock only.
    std::vector<FoundKao> Find(std::string_view query, std::size_t limit, const UCollator* collator,
                               std::mutex& collatorLock, const BunruiIndex& bunruis) const;

    // As Find, when the readings equal to the query or starting with it
    // give limit faces; else none. Those are all it looks at, so an index
    // of only the entries whose readings may start with the query will do.
    std::optional<std::vector<FoundKao>> FindLeading(std::string_view query, std::size_t limit,
                                                     const UCollator* collator, std::mutex& collatorLock,
                                                     const BunruiIndex& bunruis) const;

    // The bytes kept, the sort keys made so far among them.
    std::size_t MemoryBytes() const;

private:
    struct KeyCache;
    // A run and the place of one of its faces in m_faces.
    using RunFace = std::pair<std::uint32_t, std::uint32_t>;

    std::optional<std::vector<FoundKao>> find(std::string_view query, std::size_t limit,
                                              const UCollator* collator, std::mutex& collatorLock,
                                              const BunruiIndex& bunruis, bool leadingOnly) const;
    void startRun(std::string_view yomi);
    std::uint32_t lastRun() const;

    // The runs in the collator's order, and a reading's runs in file
    // order, each with its faces in file order (or only the given ones,
    // sorted), until found holds limit faces.
    void appendSorted(const std::vector<std::uint32_t>& runs, const std::vector<RunFace>* faces,
                      std::size_t limit, const UCollator* collator, std::mutex& collatorLock,
                      std::vector<RunFace>& found) const;
    // The keys of the runs that have none yet, into the cache.
    void makeKeys(const std::vector<std::uint32_t>& runs, const UCollator* collator, std::mutex& collatorLock,
                  KeyCache& cache) const;
    std::uint32_t makeKey(std::uint32_t run, const UCollator* collator, ByteArena& keys) const;
    std::vector<std::uint32_t> facesHolding(std::string_view query) const;
    std::vector<std::uint32_t> facesWithBytes(const std::vector<std::string>& patterns) const;
    std::string_view reading(std::uint32_t run) const;
    std::string_view folded(std::uint32_t run) const;
    std::string_view faceAt(std::uint32_t at) const;
    std::vector<FoundKao> results(const std::vector<RunFace>& picked, const BunruiIndex& bunruis) const;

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

    std::unique_ptr<KeyCache> m_keyCache;
};
