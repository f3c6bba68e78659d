#pragma once

#include <string>

// The program's own folder for what it keeps between runs (the recent and
// favourite faces, the portal token): $XDG_STATE_HOME/nikoriba, or
// ~/.local/state/nikoriba when XDG_STATE_HOME is not an absolute path.
std::string StateFolder();
