#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A generated face file and what a lookup of its probe reading must return.
struct FaceFile {
    std::string path;
    std::uint64_t bytes = 0;
    std::string yomi;               // a reading from the middle of the file
    std::vector<std::string> faces; // its faces, in file order
};

// A generated category file: a "[Sections]" list and one big category.
struct CategoryFile {
    std::string content;                // the original bytes
    std::string section;                // the big category
    std::string newKey;                 // a reading the file does not hold
    std::vector<std::string> burstKeys; // more readings it does not hold, distinct
};

// A category file for the windows: "[Sections]" listing the categories, the
// first of which holds many readings and the others a few.
struct ReadingsFile {
    std::string path;
    std::vector<std::string> categories; // as "[Sections]" lists them
    std::vector<std::string> readings;   // of the first category, in file order
    std::uint64_t bytes = 0;
};

// The generated files, made on first use and cached for the process in one
// temporary folder that is removed at exit.
class BenchData
{
public:
    static BenchData& instance();

    const std::string& folder() const { return m_folder; }
    std::string file(std::string_view name) const;

    // A face file of that many entry lines, besides comments and empty lines.
    const FaceFile& faceFile(int entryLines);

    // The same readings and faces as a "Mozc" file: UTF-8, LF, "#" comments.
    // Its reading is still Shift_JIS, as the category file holds it; its
    // faces are UTF-8, as the lookup returns them.
    const FaceFile& mozcFaceFile(int entryLines);

    const CategoryFile& categoryFile();

    // Its first category holds that many readings.
    const ReadingsFile& readingsFile(int readings);

    BenchData(const BenchData&) = delete;
    BenchData& operator=(const BenchData&) = delete;

private:
    BenchData();
    ~BenchData();

    const FaceFile& cachedFaceFile(std::vector<std::pair<int, FaceFile>>& files, int entryLines, bool mozc);

    std::string m_folder;
    std::vector<std::pair<int, FaceFile>> m_faceFiles;
    std::vector<std::pair<int, FaceFile>> m_mozcFaceFiles;
    bool m_haveCategoryFile = false;
    CategoryFile m_categoryFile;
    std::vector<std::pair<int, ReadingsFile>> m_readingsFiles;
};

// Plain file helpers, without the core library, for baselines and set-up.
// They throw std::system_error.

// Reads the whole file into buffer, reusing its capacity.
void readWhole(const std::string& path, std::string& buffer);

// Replaces target the way the store does: a temporary file in the same folder,
// fsync, then rename over the target.
void replaceDurably(const std::string& target, std::string_view data);

std::string readFileBytes(const std::string& path);
