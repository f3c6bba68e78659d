#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>

// The one converter between code page 932 (Shift_JIS as Windows writes it)
// and Unicode, for the core and the view alike. Text is UTF-8.

// The text of the bytes. Bytes that do not decode, a lead byte cut off at
// the end among them, show as U+FFFD.
std::string Cp932ToUtf8(std::string_view bytes);

// The bytes of the text; false when the text is not valid UTF-8 or holds a
// character code page 932 cannot hold. bytes is written only on success.
[[nodiscard]] bool Utf8ToCp932(std::string_view text, std::string& bytes);

// Input methods type some characters as code points code page 932 has no
// place for, beside look-alikes it does have: 〜 − ‖ ¢ £ ¬ become ～ － ∥
// ￠ ￡ ￢. Everything else is kept as it is.
std::string MapToCp932Forms(std::string_view text);

// The pairs MapToCp932Forms works with, each typed form (UTF-8) beside the
// form code page 932 holds: what a search for a filed reading must accept in
// either spelling.
std::span<const std::pair<std::string_view, std::string_view>> Cp932LookAlikes();

// The UTF-16 units of the text; false when it is not valid UTF-8. units is
// written only on success.
[[nodiscard]] bool Utf8ToUtf16(std::string_view text, std::u16string& units);

// Utf8ToCp932 after MapToCp932Forms: how typed names and readings are filed.
[[nodiscard]] bool Utf8ToCp932Mapped(std::string_view text, std::string& bytes);
