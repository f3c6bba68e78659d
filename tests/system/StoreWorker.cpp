// A child process for the reliability tests: runs store operations or the
// generator so that a test can kill it at any moment, or run two at once.
#include "core/bunrui/BunruiCollection.h"
#include "core/bunrui/BunruiGenerator.h"
#include "core/ini/IniFile.h"
#include "core/kaofile/CommonUtil.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;
using Outcome = BunruiCollection::Outcome;

std::string joined(const Names& names)
{
    std::string line;
    for (const std::string& name : names)
        line += " " + name;
    return line;
}

// Random edits of every kind, as a person at one copy of the program would
// make them. Only the categories this copy added (named PREFIX...) are
// renamed or deleted. The journal gets, before each edit, "B subject list"
// (the file's list then) and after it "A list"; at the end, "own" and this
// copy's categories. Each line ends with " .": a kill can cut a line short
// where the kernel copies it in pieces, and a cut line has no end mark.
int randomEdits(const std::string& path, const std::string& prefix, int count, unsigned seed,
                const std::string& journalPath)
{
    std::mt19937 random(seed);
    std::ofstream journal(journalPath, std::ios::app);
    BunruiCollection collection(path);
    Names own;
    int made = 0;
    const auto pick = [&](const Names& from) { return from[random() % from.size()]; };
    for (int i = 0; i < count; ++i) {
        const Names listed = collection.Bunruis();
        Names movable;
        std::copy_if(listed.begin(), listed.end(), std::back_inserter(movable), [](const std::string& name) {
            return name != SonotaBunrui;
        });
        const int kind = static_cast<int>(random() % 5);
        std::string subject;
        if ((kind == 1 || kind == 2 || kind == 3) && !own.empty())
            subject = pick(own);
        journal << "B " << (subject.empty() ? "-" : subject) << joined(listed) << " ." << std::endl;
        BunruiCollection::Result result;
        if (kind == 0 || (subject.empty() && kind != 4)) {
            const std::string name = prefix + std::to_string(made++);
            result = collection.AddBunrui(name, listed.empty() || random() % 3 == 0 ? "" : pick(listed));
            if (result.outcome == Outcome::Done)
                own.push_back(name);
        } else if (kind == 1) {
            Names shown;
            TIniFile(path).ReadSection(subject, shown);
            std::reverse(shown.begin(), shown.end());
            const std::string name = prefix + std::to_string(made++);
            result = collection.RenameBunrui(subject, name, shown);
            if (result.outcome == Outcome::Done)
                *std::find(own.begin(), own.end(), subject) = name;
        } else if (kind == 2) {
            result = collection.DeleteBunrui(subject);
            if (result.outcome == Outcome::Done)
                own.erase(std::find(own.begin(), own.end(), subject));
        } else if (kind == 3) {
            if (!movable.empty())
                result = collection.MoveBunrui(subject, pick(movable), random() % 2 == 0);
        } else if (!listed.empty()) {
            const std::string from = pick(listed);
            const std::string to = pick(listed);
            Names held;
            TIniFile(path).ReadSection(from, held);
            Names moving;
            std::copy_if(held.begin(), held.end(), std::back_inserter(moving), [&](const std::string&) {
                return random() % 2 == 0;
            });
            result = collection.MoveYomi(from, to, moving);
        }
        journal << "A" << joined(collection.Bunruis()) << " ." << std::endl;
    }
    journal << "own" << joined(own) << " ." << std::endl;
    return 0;
}

} // namespace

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
    if (mode == "edits" && argc == 7)
        return randomEdits(
            argv[2], argv[3], std::atoi(argv[4]), static_cast<unsigned>(std::atoi(argv[5])), argv[6]);
    if (mode == "generate" && argc == 4) {
        MakeBunruiFile(argv[2], argv[3], "IME");
        return 0;
    }
    std::fprintf(stderr,
                 "usage: store_worker move FILE N | keys FILE PREFIX N | edits FILE PREFIX N SEED JOURNAL"
                 " | generate KAO BNR\n");
    return 2;
}
