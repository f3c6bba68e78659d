/*
 * Edits a serialized user dictionary storage by swapping whole top-level fields, so what is not
 * touched goes back out as it came. Parse cuts the bytes into parts, one for each top-level field,
 * and notes a name and id on those that are dictionaries. Lookups and edits find parts by that
 * name, and Serialize joins the raw bytes in order. Entries can ignore the results of its field
 * walks, because Parse has refused malformed dictionaries and SetDictionary writes well-formed
 * ones.
 */
#include "core/feed/mozc/MozcStorage.h"

#include "core/feed/mozc/ProtoWire.h"

#include <algorithm>
#include <random>

namespace {

constexpr int kLengthDelimited = 2;
constexpr int kVarint = 0;

// UserDictionaryStorage
constexpr std::uint32_t kDictionaries = 2;
// UserDictionary
constexpr std::uint32_t kId = 1;
constexpr std::uint32_t kName = 3;
constexpr std::uint32_t kEntries = 4;
// UserDictionary.Entry
constexpr std::uint32_t kKey = 1;
constexpr std::uint32_t kValue = 2;
constexpr std::uint32_t kComment = 4;
constexpr std::uint32_t kPos = 5;

// Walks the fields without using them: the walk's result alone tells whether the bytes are well
// formed.
bool isEntry(std::string_view bytes)
{
    return ForEachProtoField(bytes, [](const ProtoField&) {});
}

// A dictionary Mozc reads: its entries well formed too.
bool readDictionary(std::string_view bytes, std::optional<std::string>& name, std::uint64_t& id)
{
    // A flag, because the callback cannot stop the walk or return a result. Once an entry has
    // failed, the later ones are not checked.
    bool entriesRead = true;
    const bool read = ForEachProtoField(bytes, [&](const ProtoField& field) {
        // Number and wire type must both match. A field with a known number but another wire type
        // is passed over here and still survives in the part's raw bytes. If a field is repeated,
        // the last one wins.
        if (field.number == kName && field.wireType == kLengthDelimited)
            name = std::string(field.payload);
        else if (field.number == kId && field.wireType == kVarint)
            id = field.varint;
        else if (field.number == kEntries && field.wireType == kLengthDelimited)
            entriesRead = entriesRead && isEntry(field.payload);
    });
    return read && entriesRead;
}

std::string entryBytes(const MozcEntry& entry)
{
    std::string out;
    AppendProtoBytes(out, kKey, entry.key);
    AppendProtoBytes(out, kValue, entry.value);
    // An empty comment is left out and reads back as empty, so the entry still compares equal.
    if (!entry.comment.empty())
        AppendProtoBytes(out, kComment, entry.comment);
    AppendProtoVarint(out, kPos, static_cast<std::uint64_t>(entry.pos));
    return out;
}

} // namespace

std::optional<MozcStorage> MozcStorage::Parse(std::string_view bytes)
{
    MozcStorage storage;
    bool dictionariesRead = true;
    const bool read = ForEachProtoField(bytes, [&](const ProtoField& field) {
        // Copies the bytes, since field.raw is a view into the caller's buffer. A part that is no
        // dictionary keeps an empty optional as its name, which equals no string, not even "", so
        // the lookups by name pass it over.
        Part part{std::string(field.raw), std::nullopt, 0};
        if (field.number == kDictionaries && field.wireType == kLengthDelimited) {
            std::optional<std::string> name;
            dictionariesRead = dictionariesRead && readDictionary(field.payload, name, part.id);
            // A dictionary with no name field is named "".
            part.name = name.value_or(std::string());
        }
        storage.m_parts.push_back(std::move(part));
    });
    if (!read || !dictionariesRead)
        return std::nullopt;
    return storage;
}

std::optional<std::uint64_t> MozcStorage::DictionaryId(std::string_view name) const
{
    const auto it
        = std::find_if(m_parts.begin(), m_parts.end(), [&](const Part& p) { return p.name == name; });
    // Nothing means no such dictionary; an id of 0 means there is one whose id is missing or zero.
    if (it == m_parts.end())
        return std::nullopt;
    return it->id;
}

std::vector<MozcEntry> MozcStorage::Entries(std::string_view name) const
{
    std::vector<MozcEntry> entries;
    for (const Part& part : m_parts) {
        // A part's raw bytes still begin with the outer tag, so the first walk below yields the
        // dictionary field itself and the second the fields inside it. Dictionaries that share the
        // name add their entries in file order.
        if (part.name != name)
            continue;
        (void)ForEachProtoField(part.raw, [&](const ProtoField& dictionary) {
            (void)ForEachProtoField(dictionary.payload, [&](const ProtoField& field) {
                if (field.number != kEntries || field.wireType != kLengthDelimited)
                    return;
                MozcEntry entry;
                (void)ForEachProtoField(field.payload, [&](const ProtoField& f) {
                    if (f.number == kKey && f.wireType == kLengthDelimited)
                        entry.key = f.payload;
                    else if (f.number == kValue && f.wireType == kLengthDelimited)
                        entry.value = f.payload;
                    else if (f.number == kComment && f.wireType == kLengthDelimited)
                        entry.comment = f.payload;
                    else if (f.number == kPos && f.wireType == kVarint)
                        entry.pos = static_cast<int>(f.varint);
                });
                entries.push_back(std::move(entry));
            });
        });
    }
    return entries;
}

void MozcStorage::SetDictionary(std::string_view name, const std::vector<MozcEntry>& entries)
{
    std::optional<std::uint64_t> id = DictionaryId(name);
    // Must run before the old part is replaced, as its id is carried over. An id of 0 counts as
    // none.
    if (!id || *id == 0) {
        // Mozc gives a dictionary without one a random id; so do we.
        std::random_device device;
        std::mt19937_64 random((static_cast<std::uint64_t>(device()) << 32) | device());
        do
            id = random();
        // Draws again on 0, which stands for no id here, and on an id that another dictionary has.
        while (*id == 0 || std::any_of(m_parts.begin(), m_parts.end(), [&](const Part& p) {
            return p.name && p.id == *id;
        }));
    }
    // Built from nothing, so fields of the old dictionary other than its id and name, and unknown
    // fields in its entries, are not carried over.
    std::string dictionary;
    AppendProtoVarint(dictionary, kId, *id);
    AppendProtoBytes(dictionary, kName, name);
    for (const MozcEntry& entry : entries)
        AppendProtoBytes(dictionary, kEntries, entryBytes(entry));
    Part ours{std::string(), std::string(name), *id};
    AppendProtoBytes(ours.raw, kDictionaries, dictionary);

    const auto first
        = std::find_if(m_parts.begin(), m_parts.end(), [&](const Part& p) { return p.name == name; });
    // Appending may move the vector's storage and invalidate first, so this branch returns at
    // once.
    if (first == m_parts.end()) {
        m_parts.push_back(std::move(ours));
        return;
    }
    *first = std::move(ours);
    // Starts after first, so the new part, which has the same name, is not erased with the
    // duplicates.
    m_parts.erase(
        std::remove_if(std::next(first), m_parts.end(), [&](const Part& p) { return p.name == name; }),
        m_parts.end());
}

bool MozcStorage::RemoveDictionary(std::string_view name)
{
    const auto end
        = std::remove_if(m_parts.begin(), m_parts.end(), [&](const Part& p) { return p.name == name; });
    // Has to be read before the erase, which invalidates end.
    const bool removed = end != m_parts.end();
    m_parts.erase(end, m_parts.end());
    return removed;
}

std::string MozcStorage::Serialize() const
{
    std::string out;
    for (const Part& part : m_parts)
        out.append(part.raw);
    return out;
}
