/*
 * Checks how a base folder is chosen from an XDG variable, HOME and the user database, first
 * through the general lookup and then through the settings class. Each table row sets the
 * variables, asks for the folder and compares the path as a string. An absolute variable wins; an
 * unset, empty or relative one gives way to the default folder under HOME, and an unset or empty
 * HOME to the user database.
 */
#include "core/io/XdgFolders.h"

#include "core/ini/RegIniFile.h"
#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <pwd.h>
#include <string>
#include <unistd.h>

namespace {

// An empty optional means the variable is unset, which the table keeps apart from one set to an
// empty string. Slashes at the end are dropped from either value: "/s//" gives "/s", and a HOME of
// "/h/" gives "/h/.local/state".
struct BaseCase {
    const char* name;
    friend void PrintTo(const BaseCase& c, std::ostream* os) { *os << c.name; }
    std::optional<std::string> variable;
    std::optional<std::string> home;
    std::string expected; // "~" for the home folder the user database names
};

class XdgBaseFolderTest : public testing::TestWithParam<BaseCase>
{
protected:
    // A fixture member, so it exists before the test body changes the two variables and until
    // after the body ends.
    ScopedEnvironment m_environment{{"XDG_STATE_HOME", "HOME"}};
};

TEST_P(XdgBaseFolderTest, TakesAnAbsoluteVariableElseTheFolderInHome)
{
    ScopedEnvironment::set("XDG_STATE_HOME", GetParam().variable);
    ScopedEnvironment::set("HOME", GetParam().home);
    std::string expected = GetParam().expected;
    // The real home folder differs between machines, so it is filled in at run time: with a home
    // of /home/u, "~/.local/state" becomes "/home/u/.local/state". A user without a database entry
    // fails the test here, before the null pointer is used.
    if (expected.starts_with("~")) {
        const passwd* pw = ::getpwuid(::getuid());
        ASSERT_NE(pw, nullptr);
        expected.replace(0, 1, pw->pw_dir);
    }
    EXPECT_EQ(XdgBaseFolder("XDG_STATE_HOME", ".local/state"), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, XdgBaseFolderTest,
    testing::Values(BaseCase{"Variable", "/s", "/h", "/s"},
                    BaseCase{"VariableWithSlashes", "/s//", "/h", "/s"},
                    BaseCase{"VariableAsItsBytes", "/ユーザー 状態", "/h", "/ユーザー 状態"},
                    BaseCase{"VariableUnset", std::nullopt, "/h", "/h/.local/state"},
                    BaseCase{"VariableEmpty", "", "/h", "/h/.local/state"},
                    BaseCase{"VariableRelative", "s", "/h/", "/h/.local/state"},
                    BaseCase{"HomeUnset", std::nullopt, std::nullopt, "~/.local/state"},
                    BaseCase{"HomeEmpty", "rel", "", "~/.local/state"}),
    [](const testing::TestParamInfo<BaseCase>& test) { return std::string(test.param.name); });

struct ConfigCase {
    const char* name;
    friend void PrintTo(const ConfigCase& c, std::ostream* os) { *os << c.name; }
    std::optional<std::string> variable;
    std::string expected;
};

class ConfigFolderTest : public testing::TestWithParam<ConfigCase>
{
protected:
    ScopedEnvironment m_environment{{"XDG_CONFIG_HOME", "HOME"}};
};

// The settings find their folder by the same rule as the other base folders.
TEST_P(ConfigFolderTest, TakesAnAbsoluteVariableElseDotConfigInHome)
{
    ScopedEnvironment::set("XDG_CONFIG_HOME", GetParam().variable);
    // HOME stays fixed, as these rows vary only the XDG variable; the fallbacks for HOME itself
    // are covered by the table above.
    ScopedEnvironment::set("HOME", "/h");
    EXPECT_EQ(TRegIniFile::ConfigFolder(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Folders, ConfigFolderTest,
                         testing::Values(ConfigCase{"Variable", "/c", "/c"},
                                         ConfigCase{"VariableWithSlashes", "/c//", "/c"},
                                         ConfigCase{"VariableUnset", std::nullopt, "/h/.config"},
                                         ConfigCase{"VariableRelative", "c", "/h/.config"}),
                         [](const testing::TestParamInfo<ConfigCase>& test) {
                             return std::string(test.param.name);
                         });

} // namespace
