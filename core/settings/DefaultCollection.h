#pragma once

#include <string>

// The default collection's file name ("Kao.bnr", "Kao.txt") to use: the one
// in the program's data folder (with its final "/") while that folder may be
// written, as in a build tree; else, as in an installed copy whose folder
// belongs to root, the user's own copy in $XDG_DATA_HOME/nikoriba (else
// ~/.local/share/nikoriba), copied from the program's the first time so
// that edits can be saved. When no copy can be made, the program's file.
std::string DefaultCollectionFile(const std::string& dataFolder, const std::string& name,
                                  bool dataFolderWritable);
