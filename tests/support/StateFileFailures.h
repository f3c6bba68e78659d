#pragma once

#include "core/io/FileError.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <vector>

// The ways a write of a small file in the state folder fails, shared by the
// lists kept there.

// The names in a folder, sorted: what a failed write must not leave behind.
inline std::vector<std::string> filesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

struct StateWriteFailure {
    const char* name;
    friend void PrintTo(const StateWriteFailure& c, std::ostream* os) { *os << c.name; }
    void (*prepare)(const std::string& folder, const std::string& file);
    std::string message;
    bool diskFull; // writes past a few bytes fail
};

inline std::vector<StateWriteFailure> stateWriteFailures()
{
    return {StateWriteFailure{"DiskFull",
                              [](const std::string&, const std::string&) {},
                              "I/O ｴﾗｰ (" + std::to_string(EFBIG) + ")",
                              true},
            StateWriteFailure{"FileWhereTheFolderWas",
                              [](const std::string& folder, const std::string&) {
                                  std::filesystem::remove_all(folder);
                                  writeBytes(folder, "x");
                              },
                              "不正なﾌｧｲﾙ名です",
                              false},
            StateWriteFailure{"FolderWhereTheFileWas",
                              [](const std::string&, const std::string& file) {
                                  std::filesystem::remove(file);
                                  ::mkdir(file.c_str(), 0700);
                                  writeBytes(file + "/kept", "x");
                              },
                              "ﾌｧｲﾙへのｱｸｾｽが拒否されました",
                              false}};
}

// Puts the failure in place for the file at path in folder, then runs each
// write, which must throw FileError with the failure's message, and then
// quiet, under the same failure. The file, where there is one, and the
// folder's names must be as they were. Whether a file was there.
inline bool expectWritesFail(const StateWriteFailure& failure, const std::string& folder,
                             const std::string& path, const std::vector<std::function<void()>>& writes,
                             const std::function<void()>& quiet = {})
{
    failure.prepare(folder, path);
    const bool fileThere = std::filesystem::is_regular_file(path);
    const std::string before = fileThere ? readBytes(path) : "";
    const std::vector<std::string> namesBefore
        = std::filesystem::is_directory(folder) ? filesIn(folder) : std::vector<std::string>{};
    {
        FileSizeLimit limit(failure.diskFull ? 10 : RLIM_INFINITY);
        for (const std::function<void()>& write : writes) {
            try {
                write();
                ADD_FAILURE() << "no error";
            } catch (const FileError& e) {
                EXPECT_EQ(e.what(), failure.message);
            }
        }
        if (quiet)
            quiet();
    }
    if (fileThere) {
        EXPECT_EQ(readBytes(path), before) << "a failed write changed the file";
    }
    if (std::filesystem::is_directory(folder)) {
        EXPECT_EQ(filesIn(folder), namesBefore) << "a temporary file was left behind";
    }
    return fileThere;
}
