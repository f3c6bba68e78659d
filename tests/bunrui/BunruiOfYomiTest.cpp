#include "core/bunrui/BunruiOfYomi.h"

#include "core/collection/LiveCollection.h"
#include "core/ini/IniDocument.h"
#include "core/text/Cp932.h"
#include "tests/support/CollectionFiles.h"
#include "tests/support/TempDir.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <stdexcept>
#include <sys/stat.h>

namespace {

class Files
{
public:
    std::string write(const std::string& name, const std::string& bytes)
    {
        const std::string path = m_dir.file(name);
        writeBytes(path, bytes);
        return path;
    }

private:
    TempDir m_dir;
};

// Random category files against the store's own reading of them: each
// section "Sections" lists, in its order, and the first that holds a key.
// Keys of one byte and the empty key, comment lines, values holding "=",
// lines with no "=", sections written twice, every line end, long lines.
TEST(BunruiOfYomi, FilesAsTheStoreReadsTheListedSections)
{
    const std::vector<std::string> keys{"a",
                                        "b",
                                        "ab",
                                        "",
                                        sjis("ね"),
                                        sjis("ねこ"),
                                        sjis("か"),
                                        std::string(70, 'x'),
                                        sjis("ねこ") + std::string(60, 'y')};
    const std::vector<std::string> names{"A", "B", "C", sjis("その他")};
    const std::vector<std::string> ends{"\r\n", "\r", "\n"};
    std::mt19937 random(2024);
    const auto pick = [&](const std::vector<std::string>& from) { return from[random() % from.size()]; };
    Files files;
    for (int round = 0; round < 300; ++round) {
        std::string text;
        if (random() % 4 == 0)
            text += "a=" + pick(ends); // before any section
        text += "[Sections]" + pick(ends);
        const int listed = static_cast<int>(random() % 5);
        for (int i = 0; i < listed; ++i)
            text += pick(names) + "=" + pick(ends);
        const int sections = static_cast<int>(random() % 6);
        for (int i = 0; i < sections; ++i) {
            text += "[" + pick(names) + "]" + pick(ends);
            if (round % 2 == 0)
                text += std::string(62, 'x') + "=\n"; // the next line starts 64 bytes on
            const int lines = static_cast<int>(random() % 12);
            for (int j = 0; j < lines; ++j) {
                switch (random() % 6) {
                case 0:
                    text += ";" + pick(keys) + "=";
                    break;
                case 1:
                    text += pick(keys); // no "="
                    break;
                case 2:
                    text += pick(keys) + "=" + pick(keys) + "=" + pick(keys);
                    break;
                default:
                    text += pick(keys) + "=";
                    break;
                }
                // The last line of the file may have no end.
                if (random() % 20 != 0 || j + 1 < lines || i + 1 < sections)
                    text += pick(ends);
            }
        }
        const std::string path = files.write("kao.bnr", text);

        std::string copy = text;
        IniDocument document(copy);
        std::vector<std::string> listedNames;
        for (const std::string_view name : document.ReadSection("Sections"))
            listedNames.emplace_back(name);
        std::vector<std::string_view> sought(keys.begin(), keys.end());
        sought.push_back("zz");    // filed nowhere
        sought.push_back(keys[1]); // asked twice
        sought.push_back(";a");    // only ever in comment lines
        std::vector<std::string> expected(sought.size());
        for (std::size_t i = 0; i < sought.size(); ++i) {
            for (const std::string& name : listedNames) {
                const std::vector<std::string_view> held = document.ReadSection(name);
                if (std::find(held.begin(), held.end(), sought[i]) != held.end()) {
                    expected[i] = name;
                    break;
                }
            }
        }
        const BunruiOfYomi filing(path);
        std::vector<std::string> found;
        for (const std::string_view yomi : sought)
            found.emplace_back(filing.BunruiOf(yomi));
        ASSERT_EQ(found, expected) << "round " << round << "\n" << text;
    }
}

// The bar stays open while the user edits the categories: each look-up
// takes the file as it is then, whether it was replaced, written over in
// place with as many bytes, or removed.
TEST(BunruiOfYomi, TakesTheFileAsItIsAtEachLookUp)
{
    Files files;
    const auto write = [&](const char* category) {
        return sjis(std::string("[Sections]\r\n") + category + "=\r\n[" + category + "]\r\nねこ=\r\n");
    };
    const std::string path = files.write("kao.bnr", write("動物"));
    const std::string neko = sjis("ねこ");
    LiveCollection live(LiveCollection::Files{{}, FaceFormat::Ime, path}, "C");
    const auto categoryNow = [&] { return Cp932ToUtf8(live.Bunruis()->BunruiOf(neko)); };
    EXPECT_EQ(categoryNow(), "動物");

    struct Step {
        const char* what;
        std::function<void()> change;
        const char* category;
    };
    const std::vector<Step> steps{
        {"replaced",
         [&] {
             const std::string next = files.write("kao.bnr.new", write("その他"));
             std::filesystem::rename(next, path);
         },
         "その他"},
        {"written over in place",
         [&] {
             // As many bytes, and a time of its own, as a second edit in
             // the same tick of a coarse clock would not give.
             std::ofstream(path, std::ios::binary | std::ios::in) << write("食べ物");
             const timespec times[2] = {{0, UTIME_OMIT}, {1234567890, 0}};
             ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
         },
         "食べ物"},
        {"removed", [&] { std::filesystem::remove(path); }, ""},
        {"written again", [&] { files.write("kao.bnr", write("動物")); }, "動物"},
    };
    for (const Step& step : steps) {
        step.change();
        EXPECT_EQ(categoryNow(), step.category) << step.what;
    }
}

} // namespace
