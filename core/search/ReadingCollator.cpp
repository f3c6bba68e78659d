/*
 * Turns readings into ICU sort keys for one locale. The constructor opens and sets up the
 * collator, and AppendSortKey brings each reading to UTF-16 and adds its key to the caller's
 * string. The text and key buffers are reused from call to call, so one object must not serve two
 * threads at once.
 */
#include "core/search/ReadingCollator.h"

#include "core/io/NikoribaError.h"
#include "core/text/Cp932.h"
#include "core/text/Cp932Table.h"

#include <unicode/ucol.h>
#include <unicode/ustring.h>

namespace {

std::u16string utf16Of(std::string_view utf8)
{
    // One unit per byte is always room enough: a three-byte character becomes one unit, a
    // four-byte one two.
    std::u16string units(utf8.size(), u'\0');
    int32_t length = 0;
    UErrorCode error = U_ZERO_ERROR;
    u_strFromUTF8WithSub(units.data(),
                         static_cast<int32_t>(units.size()),
                         &length,
                         utf8.data(),
                         static_cast<int32_t>(utf8.size()),
                         0xFFFD,
                         nullptr,
                         &error);
    units.resize(U_SUCCESS(error) ? static_cast<std::size_t>(length) : 0);
    return units;
}

} // namespace

void ReadingCollator::Closer::operator()(UCollator* collator) const
{
    ucol_close(collator);
}

ReadingCollator::ReadingCollator(const std::string& localeName)
    : m_key(64)
{
    const bool bare
        = localeName.empty() || localeName == "C" || localeName == "POSIX" || localeName.starts_with("C.");
    UErrorCode error = U_ZERO_ERROR;
    m_collator.reset(ucol_open(bare ? "ja_JP" : localeName.c_str(), &error));
    if (U_FAILURE(error))
        throw NikoribaError("読みの並べ方を用意できません");
    // As QCollator sets it for a list that ignores case.
    UCollator* collator = m_collator.get();
    // ICU calls do nothing once error holds a failure, so the one check after these four covers
    // them all. With numeric collation off, "10" sorts before "2".
    ucol_setAttribute(collator, UCOL_NORMALIZATION_MODE, UCOL_ON, &error);
    ucol_setAttribute(collator, UCOL_STRENGTH, UCOL_SECONDARY, &error);
    ucol_setAttribute(collator, UCOL_NUMERIC_COLLATION, UCOL_OFF, &error);
    ucol_setAttribute(collator, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &error);
    if (U_FAILURE(error))
        throw NikoribaError("読みの並べ方を用意できません");
}

ReadingCollator::~ReadingCollator() = default;

void ReadingCollator::AppendSortKey(std::string_view bytes, bool utf8, std::string& keys)
{
    m_text.clear();
    if (utf8)
        m_text = utf16Of(bytes);
    else if (!Cp932Table::instance().decode(bytes, m_text))
        m_text = utf16Of(Cp932ToUtf8(bytes));
    const auto length = static_cast<int32_t>(m_text.size());
    UCollator* collator = m_collator.get();
    int32_t size
        = ucol_getSortKey(collator, m_text.data(), length, m_key.data(), static_cast<int32_t>(m_key.size()));
    // ICU returns the full size needed even when the key did not fit: a 90-byte key in the 64-byte
    // buffer returns 90, and the second call fills it.
    if (static_cast<std::size_t>(size) > m_key.size()) {
        m_key.resize(static_cast<std::size_t>(size));
        size = ucol_getSortKey(collator, m_text.data(), length, m_key.data(), size);
    }
    keys.append(reinterpret_cast<const char*>(m_key.data()), static_cast<std::size_t>(size));
}
