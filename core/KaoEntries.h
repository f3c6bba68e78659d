#pragma once

#include <string>
#include <string_view>

// Takes the entries of a face file one by one.
class KaoEntrySink
{
public:
    // One entry line: its reading and face, bytes as the file holds them.
    // The views are valid during the call only.
    virtual void entry(std::string_view yomi, std::string_view kao) = 0;

protected:
    ~KaoEntrySink() = default;
};

// Passes every entry line of the face file to the sink, in file order: the
// (reading, face) pairs FindKaoList gives for each reading, and only those.
// An unknown format has none. Throws FileError.
void ForEachKaoEntry(const std::string& kaoFile, const std::string& fepKind, KaoEntrySink& sink);
