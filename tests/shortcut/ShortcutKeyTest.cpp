/*
 * Checks a shortcut key's conversion between its modifier flags with key name and the notations of
 * GNOME, the portal and Sway. Known keys are written in the three forms, and the GNOME form is
 * read back; further accelerators test the parser alone. A last test settles which combinations
 * may serve as a shortcut.
 */
#include "core/shortcut/ShortcutKey.h"

#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>

namespace {

// Keeps the flags in the order of ShortcutKey's fields; four bools in a row would not be caught if
// swapped.
ShortcutKey key(bool control, bool alt, bool shift, bool super, std::string keysym)
{
    return ShortcutKey{control, alt, shift, super, std::move(keysym)};
}

// One key and the exact text expected for each desktop.
struct FormCase {
    ShortcutKey key;
    std::string gnome;
    std::string portal;
    std::string sway;
    friend void PrintTo(const FormCase& c, std::ostream* os) { *os << c.gnome; }
};

class ShortcutKeyFormTest : public testing::TestWithParam<FormCase>
{};

TEST_P(ShortcutKeyFormTest, EachDesktopGetsItsOwnForm)
{
    const FormCase& c = GetParam();
    EXPECT_EQ(c.key.GnomeAccelerator(), c.gnome);
    EXPECT_EQ(c.key.PortalTrigger(), c.portal);
    EXPECT_EQ(c.key.SwayKeys(), c.sway);
    // What we write reads back as the same key.
    EXPECT_EQ(ShortcutKey::FromGnomeAccelerator(c.gnome), c.key);
}

// The modifiers come out in a fixed order, Control, Alt, Shift, Super. The names differ: Super is
// LOGO for the portal and Mod4 for Sway, where Alt is Mod1.
INSTANTIATE_TEST_SUITE_P(Keys, ShortcutKeyFormTest,
                         testing::Values(FormCase{key(false, false, false, true, "semicolon"),
                                                  "<Super>semicolon",
                                                  "LOGO+semicolon",
                                                  "Mod4+semicolon"},
                                         FormCase{key(true, true, false, false, "k"),
                                                  "<Control><Alt>k",
                                                  "CTRL+ALT+k",
                                                  "Ctrl+Mod1+k"},
                                         FormCase{key(true, true, true, true, "F5"),
                                                  "<Control><Alt><Shift><Super>F5",
                                                  "CTRL+ALT+SHIFT+LOGO+F5",
                                                  "Ctrl+Mod1+Shift+Mod4+F5"}));

// An empty key means the accelerator must be refused.
struct ParseCase {
    std::string accelerator;
    std::optional<ShortcutKey> key;
    friend void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.accelerator; }
};

class ShortcutKeyParseTest : public testing::TestWithParam<ParseCase>
{};

TEST_P(ShortcutKeyParseTest, ReadsGnomeAcceleratorsAsGtkDoes)
{
    EXPECT_EQ(ShortcutKey::FromGnomeAccelerator(GetParam().accelerator), GetParam().key);
}

// Primary and Ctrl read as Control, Mod1 as Alt and Mod4 as Super, in whatever order they stand. A
// single letter is lowered, K to k, while Page_Up keeps its case. Modifiers without a key, an
// unclosed or unknown modifier and a blank in the key name are refused.
INSTANTIATE_TEST_SUITE_P(
    Accelerators, ShortcutKeyParseTest,
    testing::Values(ParseCase{"<Primary><Alt>K", key(true, true, false, false, "k")},
                    ParseCase{"<Ctrl><Mod1>k", key(true, true, false, false, "k")},
                    ParseCase{"<Alt><Control>k", key(true, true, false, false, "k")},
                    ParseCase{"<Mod4>semicolon", key(false, false, false, true, "semicolon")},
                    ParseCase{"<Shift><Super>Page_Up", key(false, false, true, true, "Page_Up")},
                    ParseCase{"", std::nullopt}, ParseCase{"<Super>", std::nullopt},
                    ParseCase{"<Super", std::nullopt}, ParseCase{"<Bogus>k", std::nullopt},
                    ParseCase{"<Super>a b", std::nullopt}));

// Super or Alt alone is enough, but Shift is not, since Shift+k is ordinary typing. Without a key
// name, even Control does not make a shortcut.
TEST(ShortcutKeyTest, APlainKeyOrNoKeyIsNotAShortcut)
{
    EXPECT_TRUE(key(false, false, false, true, "k").IsUsable());
    EXPECT_TRUE(key(false, true, false, false, "k").IsUsable());
    EXPECT_FALSE(key(false, false, true, false, "k").IsUsable());
    EXPECT_FALSE(key(false, false, false, false, "k").IsUsable());
    EXPECT_FALSE(key(true, false, false, false, "").IsUsable());
}

} // namespace
