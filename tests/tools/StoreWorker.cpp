// A child process for the reliability tests: runs store operations or the
// generator so that a test can kill it at any moment, or run two at once.
#include "core/BunruiGenerator.h"
#include "core/IniFile.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "move" && argc == 4) {
        // Moves every reading from A to B and back, as drags would.
        TIniFile ini(argv[2]);
        const int operations = std::atoi(argv[3]);
        std::vector<std::string> readings;
        ini.ReadSection("A", readings);
        int done = 0;
        for (bool toB = true; done < operations; toB = !toB) {
            for (const std::string& reading : readings) {
                ini.WriteString(toB ? "B" : "A", reading, "");
                ini.DeleteKey(toB ? "A" : "B", reading);
                done += 2;
            }
        }
        return 0;
    }
    if (mode == "keys" && argc == 5) {
        TIniFile ini(argv[2]);
        for (int i = 0; i < std::atoi(argv[4]); ++i)
            ini.WriteString("S", std::string(argv[3]) + std::to_string(i), "");
        return 0;
    }
    if (mode == "generate" && argc == 4) {
        MakeBunruiFile(argv[2], argv[3], "IME");
        return 0;
    }
    std::fprintf(stderr, "usage: store_worker move FILE N | keys FILE PREFIX N | generate KAO BNR\n");
    return 2;
}
