#pragma once

#include "core/kaofile/FaceFormat.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class ViewSet;

// The readings of a face file that a category file does not hold yet, found
// in one pass over the face file: each once, in face file order, as the
// category file would hold it. The readings are those MakeBunruiFile files:
// every entry's of an "IME" or "WXG" file as its bytes stand, a "Mozc"
// entry's in its code page 932 form (after MapToCp932Forms); other formats
// have none.
class UnfiledYomi
{
public:
    // held: the keys the category file holds. An empty path is a face file
    // without entries. Throws FileError.
    UnfiledYomi(const std::string& kaoFile, FaceFormat format, const std::vector<std::string_view>& held);

    UnfiledYomi(const UnfiledYomi&) = delete;
    UnfiledYomi& operator=(const UnfiledYomi&) = delete;

    // Those the category file can carry as keys. The views live as long as
    // this.
    const std::vector<std::string_view>& readings() const { return m_readings; }
    // Those it cannot: see FitsAsKey.
    const std::vector<std::string_view>& unfit() const { return m_unfit; }
    // "Mozc" readings without a code page 932 form, each text once, as the
    // face file spells it.
    const std::vector<std::string_view>& unconvertible() const { return m_unconvertible; }

    // Whether the line "reading=" reads back as that reading: "=" would cut
    // it short, a line end would split the line, and a line starting with
    // "[" or ";" reads as a header or a comment. The empty reading gives the
    // line "=", which the file carries.
    static bool FitsAsKey(std::string_view yomi);

private:
    void scanShiftJis(const std::string& kaoFile, ViewSet& keys);
    void scanLines(std::string_view run, std::string& last, ViewSet& keys);
    void scanMozc(const std::string& kaoFile, ViewSet& keys);
    void take(std::string_view key, ViewSet& keys);
    // A copy on top of the arena, given back by the next stage unless
    // commit keeps it.
    std::string_view stage(std::string_view bytes);
    void commit(std::string_view staged);

    std::vector<std::string_view> m_readings;
    std::vector<std::string_view> m_unfit;
    std::vector<std::string_view> m_unconvertible;
    std::vector<std::unique_ptr<char[]>> m_arena;
    char* m_arenaTop = nullptr;
    std::size_t m_arenaLeft = 0;
};
