#include "core/search/KaoFinder.h"

#include "core/io/NikoribaError.h"
#include "core/kaofile/CommonUtil.h"
#include "core/kaofile/ImeFileText.h"
#include "core/kaofile/ImeLineScanner.h"
#include "core/kaofile/KaoEntries.h"
#include "core/search/BunruiIndex.h"
#include "core/text/Cp932.h"
#include "core/text/Cp932Table.h"
#include "core/text/SearchFold.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <mutex>
#include <unicode/utf8.h>

namespace {

KaoIndex indexOfLines(std::string_view first, std::string_view second)
{
    KaoIndex index(false, first.size() + second.size());
    ImeLineScanner<KaoIndex> scanner(index);
    scanner.block(first);
    scanner.block(second);
    return index;
}

// The lines of the file that hold a code where asked, an index for each
// block made on the thread that read it.
std::vector<KaoIndex> indexOfEachBlock(const ImeFileText& text, const std::vector<std::string>& codes,
                                       ImeFileText::Where where, const std::function<void()>& alongside)
{
    std::mutex partsLock;
    std::vector<KaoIndex> parts;
    const std::vector<ImeFileText::Lines> blocks
        = text.LinesHolding(codes, where, alongside, [&](std::size_t block, ImeFileText::Lines& lines) {
              KaoIndex part = indexOfLines(lines.starting, lines.others);
              const std::lock_guard lock(partsLock);
              while (parts.size() <= block)
                  parts.emplace_back(false, 0);
              parts[block] = std::move(part);
          });
    // Blocks after the one with the Ctrl-Z gave lines of no entry.
    parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(std::min(parts.size(), blocks.size())),
                parts.end());
    while (parts.size() < blocks.size())
        parts.emplace_back(false, 0);
    return parts;
}

// Parts of an index, one for each block, put together in file order.
KaoIndex joined(std::vector<KaoIndex>& parts)
{
    KaoIndex index(false, 0);
    for (KaoIndex& part : parts)
        index.append(std::move(part));
    index.finish();
    return index;
}

} // namespace

struct KaoFinder::State {
    bool utf8 = false;
    std::string kaoFile;
    std::string bunruiFile;
    KaoIndex::Collator collator;
    std::mutex collatorLock;
    // "IME": the file, looked through for each query, and the categories,
    // read alongside the first time.
    std::unique_ptr<ImeFileText> text;
    std::once_flag bunruisRead;
    std::unique_ptr<BunruiIndex> bunruis;
    // Every entry: made at once for other formats, and for an "IME" file
    // the first time a query has too many codes to look for.
    std::mutex indexLock;
    std::unique_ptr<KaoIndex> index;

    std::function<void()> readBunruis()
    {
        return [this] {
            std::call_once(bunruisRead, [this] { bunruis = std::make_unique<BunruiIndex>(bunruiFile); });
        };
    }
};

KaoFinder::KaoFinder(const std::string& kaoFile, const std::string& fepKind, const std::string& bunruiFile,
                     const std::string& localeName)
    : m_state(std::make_unique<State>())
{
    State& state = *m_state;
    state.utf8 = KaoIsUtf8(fepKind);
    state.kaoFile = kaoFile;
    state.bunruiFile = bunruiFile;
    if (fepKind == "IME") {
        state.text = std::make_unique<ImeFileText>(kaoFile);
    } else {
        std::error_code ignored;
        const auto fileSize = std::filesystem::file_size(kaoFile, ignored);
        state.index
            = std::make_unique<KaoIndex>(state.utf8, ignored ? 0 : static_cast<std::size_t>(fileSize));
        ForEachKaoEntry(kaoFile, fepKind, *state.index);
        state.index->finish();
        state.readBunruis()();
    }

    state.collator = KaoIndex::ReadingCollator(localeName);
}

KaoFinder::~KaoFinder() = default;
KaoFinder::KaoFinder(KaoFinder&&) noexcept = default;
KaoFinder& KaoFinder::operator=(KaoFinder&&) noexcept = default;

std::optional<std::vector<std::string>> KaoFinder::codesToLookFor(std::string_view query,
                                                                  std::string_view foldedQuery)
{
    const Cp932Table& table = Cp932Table::instance();
    // A reading matches only where the folded query's first character is
    // in its folded text.
    UChar32 first = 0;
    std::int32_t at = 0;
    U8_NEXT(foldedQuery.data(), at, static_cast<std::int32_t>(foldedQuery.size()), first);
    if (first < 0 || first == 0xFFFD) // bytes that are no code fold to U+FFFD
        return std::nullopt;
    std::vector<std::string> codes = table.codesFoldingWith(static_cast<char32_t>(first));

    // A face holds the query as typed only where each character of it is:
    // one of them will do, but not U+FFFD, which stands for bytes that are
    // no code.
    std::u16string units;
    if (!Utf8ToUtf16(query, units))
        return std::nullopt;
    const auto typed
        = std::find_if(units.begin(), units.end(), [](char16_t unit) { return unit != u'\uFFFD'; });
    if (typed == units.end())
        return std::nullopt;
    for (std::string& code : table.codesOf(*typed))
        codes.push_back(std::move(code));

    if (!ImeFileText::CanLookFor(codes))
        return std::nullopt;
    return codes;
}

const KaoIndex& KaoFinder::wholeIndex() const
{
    State& state = *m_state;
    const std::lock_guard lock(state.indexLock);
    if (!state.index) {
        auto index = std::make_unique<KaoIndex>(false, 0);
        ForEachKaoEntry(state.kaoFile, "IME", *index);
        index->finish();
        state.index = std::move(index);
    }
    state.readBunruis()();
    return *state.index;
}

std::vector<FoundKao> KaoFinder::Find(std::string_view query, std::size_t limit) const
{
    State& state = *m_state;
    const std::string foldedQuery = FoldForSearch(query);
    if (foldedQuery.empty() || limit == 0)
        return {};
    if (!state.text)
        return state.index->Find(query, limit, state.collator.get(), state.collatorLock, *state.bunruis);

    const std::optional<std::vector<std::string>> codes = codesToLookFor(query, foldedQuery);
    if (!codes) {
        const KaoIndex& index = wholeIndex();
        return index.Find(query, limit, state.collator.get(), state.collatorLock, *state.bunruis);
    }
    // A query of one character is mostly answered by the readings that
    // start with it, and the lines that start with one of the codes are
    // found by a look at the first bytes of each line: each block's are
    // taken apart as soon as the block has given them. Longer queries
    // seldom are, and go to every line that holds a code at once.
    std::int32_t afterFirst = 0;
    UChar32 first = 0;
    U8_NEXT(foldedQuery.data(), afterFirst, static_cast<std::int32_t>(foldedQuery.size()), first);
    if (static_cast<std::size_t>(afterFirst) == foldedQuery.size()) {
        std::vector<KaoIndex> parts
            = indexOfEachBlock(*state.text, *codes, ImeFileText::Where::LineStart, state.readBunruis());
        const KaoIndex starting = joined(parts);
        if (auto found
            = starting.FindLeading(query, limit, state.collator.get(), state.collatorLock, *state.bunruis))
            return std::move(*found);
    }
    // A reading's lines are all among those that hold a code.
    std::vector<KaoIndex> parts
        = indexOfEachBlock(*state.text, *codes, ImeFileText::Where::Anywhere, state.readBunruis());
    const KaoIndex lines = joined(parts);
    return lines.Find(query, limit, state.collator.get(), state.collatorLock, *state.bunruis);
}

std::size_t KaoFinder::MemoryBytes() const
{
    const State& state = *m_state;
    std::size_t bytes = 0;
    if (state.bunruis)
        bytes += state.bunruis->memoryBytes();
    if (state.index)
        bytes += state.index->MemoryBytes();
    return bytes;
}
