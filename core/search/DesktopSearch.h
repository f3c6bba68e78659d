#pragma once

#include "core/search/FaceSearch.h"

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class LiveCollection;

// A face found for the desktop's own search (GNOME Shell, KRunner), with an
// id that finds it again later.
struct DesktopResult {
    std::string id;
    FoundKao found;
    std::string text;   // the face as UTF-8 text
    std::string bunrui; // its category as UTF-8 text; empty when filed nowhere
};

// The find bar's search for callers outside the window: the same folding
// and order, a few rows, each with an id made of the reading and the face,
// so that a later activation needs no state of ours beyond the last answer.
class DesktopSearch
{
public:
    explicit DesktopSearch(LiveCollection& collection);

    // The desktop splits what was typed into terms; they are searched as
    // the one query the find bar would have been given; one that is not
    // UTF-8 finds nothing. Throws FileError, NikoribaError.
    std::vector<DesktopResult> Find(const std::vector<std::string>& terms, std::size_t limit);
    std::vector<DesktopResult> Find(std::string_view query, std::size_t limit);

    // The face of an id given before, as the files hold it now; nothing for
    // an id that names no face of theirs. Throws FileError, NikoribaError.
    std::optional<DesktopResult> Resolve(std::string_view id);
    // The same, from the last answer where it is there: what is shown of
    // the faces just found, without a search each.
    std::optional<DesktopResult> Describe(std::string_view id);

    // "<bytes of the reading>:<reading><face>", both UTF-8.
    static std::string IdOf(const Face& face);

private:
    LiveCollection& m_collection;
    std::mutex m_mutex;
    std::vector<DesktopResult> m_last; // the last answer: its metas are asked for next
};
