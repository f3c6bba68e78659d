#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct UCollator;

// The reading list's order: ICU's collator for the list's locale set up as
// QCollator sets it up for a list that ignores letter case ("C" sorts as
// Japanese, as the list does). Sort keys compare with strcmp.
class ReadingCollator
{
public:
    // Throws NikoribaError when the locale's collator cannot be had.
    explicit ReadingCollator(const std::string& localeName);
    ~ReadingCollator();

    ReadingCollator(const ReadingCollator&) = delete;
    ReadingCollator& operator=(const ReadingCollator&) = delete;

    // Appends the sort key of the reading (Shift_JIS bytes, or UTF-8 ones),
    // its one 0 byte included. Bytes that do not decode count as U+FFFD.
    void AppendSortKey(std::string_view bytes, bool utf8, std::string& keys);

private:
    struct Closer {
        void operator()(UCollator* collator) const;
    };
    std::unique_ptr<UCollator, Closer> m_collator;
    std::u16string m_text;
    std::vector<std::uint8_t> m_key;
};
