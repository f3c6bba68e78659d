/*
 * Makes home and runtime folders inside the temporary one and points HOME and the XDG variables
 * there, replacing earlier values.
 */
#include "tests/support/OwnHome.h"

#include <cstdlib>
#include <sys/stat.h>

OwnHome::OwnHome()
{
    const std::string home = m_dir.file("home");
    // Mode 0700, as the XDG rules demand of a runtime folder.
    const std::string runtime = m_dir.file("runtime");
    ::mkdir(home.c_str(), 0700);
    ::mkdir(runtime.c_str(), 0700);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (home + "/.local/state").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
}
