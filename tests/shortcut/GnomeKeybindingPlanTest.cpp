/*
 * Checks the plan for adding the program's shortcut to GNOME's custom keybindings, without
 * touching the desktop. Each test hands Make the listed paths, the custom entries and other
 * bindings, then looks at the path chosen, the new list of paths, whether an entry of ours was
 * found, and who already holds the key.
 */
#include "core/shortcut/GnomeKeybindingPlan.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Custom = GnomeKeybindingPlan::Custom;
using Binding = GnomeKeybindingPlan::Binding;

const std::string kFolder = GnomeKeybindingPlan::CustomFolder;
// The flags are Control, Alt, Shift and Super, in that order.
const ShortcutKey kSuperSemicolon{false, false, false, true, "semicolon"};

GnomeKeybindingPlan plan(const std::vector<std::string>& paths, const std::vector<Custom>& customs,
                         const std::vector<Binding>& others = {}, const ShortcutKey& key = kSuperSemicolon)
{
    return GnomeKeybindingPlan::Make(paths, customs, others, "ニコリバ", "nikoriba", key);
}

// With custom0 and custom2 in use, the gap custom1 is the first free name. Its path still goes to
// the end of the list, so the others keep their order.
TEST(GnomeKeybindingPlanTest, OursGoesAfterTheOthersUnderTheFirstFreeName)
{
    const std::vector<std::string> paths{kFolder + "custom0/", kFolder + "custom2/"};
    const auto made = plan(paths,
                           {{kFolder + "custom0/", "端末", "gnome-terminal", "<Control><Alt>t"},
                            {kFolder + "custom2/", "", "xeyes", ""}});
    EXPECT_EQ(made.takenBy, "");
    EXPECT_FALSE(made.existing);
    EXPECT_EQ(made.path, kFolder + "custom1/");
    EXPECT_EQ(made.paths,
              (std::vector<std::string>{kFolder + "custom0/", kFolder + "custom2/", kFolder + "custom1/"}));
}

TEST(GnomeKeybindingPlanTest, OursAlreadyThereIsUpdatedInPlace)
{
    const std::vector<std::string> paths{kFolder + "custom0/", kFolder + "custom1/"};
    // Found by its command though renamed, its old key not counted as taken.
    const auto made = plan(paths,
                           {{kFolder + "custom0/", "端末", "gnome-terminal", "<Control><Alt>t"},
                            {kFolder + "custom1/", "顔文字", "nikoriba", "<Super>semicolon"}});
    EXPECT_EQ(made.takenBy, "");
    EXPECT_TRUE(made.existing);
    EXPECT_EQ(made.path, kFolder + "custom1/");
    EXPECT_EQ(made.paths, paths);
}

// The entry has our name and command, but its path is not in the list. It is therefore treated as
// new, and custom0 counts as free.
TEST(GnomeKeybindingPlanTest, OneNoLongerListedIsNotOurs)
{
    const auto made = plan({}, {{kFolder + "custom0/", "ニコリバ", "nikoriba", ""}});
    EXPECT_FALSE(made.existing);
    EXPECT_EQ(made.paths, std::vector<std::string>{kFolder + "custom0/"});
}

TEST(GnomeKeybindingPlanTest, AKeyTakenNamesWhoHasIt)
{
    const std::vector<std::string> paths{kFolder + "custom0/"};
    // <Mod4> and <Super> mean the same modifier, so this is the same key as kSuperSemicolon in
    // another spelling.
    const std::vector<Custom> customs{{kFolder + "custom0/", "端末", "gnome-terminal", "<Mod4>semicolon"}};
    EXPECT_EQ(plan(paths, customs).takenBy, "端末");

    const ShortcutKey controlAltT{true, true, false, false, "t"};
    EXPECT_EQ(plan(paths, customs, {}, controlAltT).takenBy, "");
    // <Primary><Alt>T matches Control+Alt+t: keys are compared after parsing, not as text. The
    // answer is then the binding's own name.
    const std::vector<Binding> others{{"org.gnome.desktop.wm.keybindings close", "<Alt>F4"},
                                      {"org.gnome.shell.keybindings open-terminal", "<Primary><Alt>T"}};
    EXPECT_EQ(plan(paths, customs, others, controlAltT).takenBy, "org.gnome.shell.keybindings open-terminal");
}

} // namespace
