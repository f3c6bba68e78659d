/*
 * Joins the XDG state base folder and the program's own subfolder.
 */
#include "core/state/StateFolder.h"

#include "core/io/XdgFolders.h"

std::string StateFolder()
{
    return XdgBaseFolder("XDG_STATE_HOME", ".local/state") + "/nikoriba";
}
