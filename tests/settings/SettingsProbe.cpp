// A program that only loads the settings, so that a test can run it from a
// folder of its own, with the data folder it chooses beside it: prints the
// category file's and the face file's names, one a line.
#include "core/settings/Settings.h"

#include <cstdio>
#include <exception>

int main()
{
    try {
        LoadSettings();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::printf("%s\n%s\n", BunruiFile.c_str(), KaoFile.c_str());
    return 0;
}
