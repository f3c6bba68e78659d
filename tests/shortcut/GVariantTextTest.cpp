/*
 * Checks the reading and writing of strings and string lists in GVariant's text form, as gsettings
 * prints it. Parsing is tested on fixed texts, then quoting and formatting are tested by reading
 * their output back with the parsers. Text that is not well formed gives an empty optional, which
 * differs from an empty list.
 */
#include "core/shortcut/GVariantText.h"

#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

struct ParseCase {
    std::string text;
    std::optional<Strings> strings;
    friend void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.text; }
};

class GVariantTextParseTest : public testing::TestWithParam<ParseCase>
{};

TEST_P(GVariantTextParseTest, ReadsWhatGsettingsPrints)
{
    EXPECT_EQ(GVariantText::ParseStrings(GetParam().text), GetParam().strings);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, GVariantTextParseTest,
    testing::Values(ParseCase{"@as []", Strings{}}, ParseCase{"[]\n", Strings{}},
                    ParseCase{"['/a/custom0/', '/a/custom1/']", Strings{"/a/custom0/", "/a/custom1/"}},
                    ParseCase{"['<Super>Tab', '<Alt>Tab']", Strings{"<Super>Tab", "<Alt>Tab"}},
                    ParseCase{"'<Super>l'", Strings{"<Super>l"}}, ParseCase{"\"it's\"", Strings{"it's"}},
                    ParseCase{"['a\\'b', 'c\\\\d', '\\u30cb\\n']", Strings{"a'b", "c\\d", "ニ\n"}},
                    ParseCase{"['a', 'b'", std::nullopt}, ParseCase{"['a' 'b']", std::nullopt},
                    ParseCase{"['a'] x", std::nullopt}, ParseCase{"'unterminated", std::nullopt},
                    ParseCase{"'\\ud800'", std::nullopt}, ParseCase{"true", std::nullopt}));

TEST(GVariantTextTest, QuotedTextReadsBackAsItWas)
{
    const Strings strings{"", "plain", "it's", "back\\slash", "\"double\"", "ニコリバ", "tab\there", "\x7f"};
    for (const std::string& text : strings)
        EXPECT_EQ(GVariantText::ParseString(GVariantText::Quote(text)), text) << GVariantText::Quote(text);
    EXPECT_EQ(GVariantText::ParseStrings(GVariantText::FormatStrings(strings)), strings);
    // An empty list has no element to show its type, so it is written with the prefix @as.
    EXPECT_EQ(GVariantText::FormatStrings({}), "@as []");
    EXPECT_EQ(GVariantText::FormatStrings({"/a/", "b'"}), "['/a/', 'b\\'']");
}

} // namespace
