#pragma once

#include "tests/support/TempDir.h"

#include <string>

// A home, XDG folders and a runtime folder of the test process's own, set
// for its whole life: whatever the code under test, Qt or a library keeps
// there (caches, settings, sockets) never reaches the user's. Made before
// QApplication, which reads some of them once.
class OwnHome
{
public:
    OwnHome();

    OwnHome(const OwnHome&) = delete;
    OwnHome& operator=(const OwnHome&) = delete;

    const std::string& path() const { return m_dir.path(); }

private:
    TempDir m_dir;
};
