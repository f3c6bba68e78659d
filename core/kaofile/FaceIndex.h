#pragma once

#include "core/io/FileIdentity.h"
#include "core/kaofile/ByteArena.h"
#include "core/kaofile/FaceFormat.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Every entry of a face file, in memory: what a click on a reading and the
// find bar both answer from. Made by one pass of the format's reader and
// parser (ForEachKaoEntry); never changed after. Entries are kept in runs
// of lines of one reading, in file order.
class FaceIndex
{
public:
    // Reads the whole file. Throws FileError.
    FaceIndex(const std::string& kaoFile, FaceFormat format);

    FaceIndex(const FaceIndex&) = delete;
    FaceIndex& operator=(const FaceIndex&) = delete;

    // Whether this index still stands for the file in that format: the
    // same file, unchanged since it was read (FileIdentity::StillHolds).
    bool StillFor(const std::string& kaoFile, FaceFormat format) const;

    // Calls addKao with each face of the reading as category files hold it,
    // in file order ("Mozc": the entries whose reading is filed as those
    // bytes, Utf8ToCp932Mapped).
    template<typename AddKao>
    void ForEachKaoOf(std::string_view yomi, AddKao&& addKao) const
    {
        std::string key;
        if (!keyOf(yomi, key))
            return;
        for (std::uint32_t run = firstKeyed(key); run != kNoRun; run = m_nextKeyedAlike[run]) {
            for (std::uint32_t at = FacesBegin(run); at < FacesEnd(run);) {
                const std::string_view kao = FaceAt(at);
                addKao(kao);
                at += static_cast<std::uint32_t>(kao.size()) + 1;
            }
        }
    }

    bool Utf8() const { return m_utf8; }
    std::uint32_t RunCount() const { return static_cast<std::uint32_t>(m_runFacesAt.size() - 1); }

    // A run's reading as the file spells it.
    std::string_view Reading(std::uint32_t run) const;
    // The reading as category files hold it, and whether it has such a form
    // (a "Mozc" reading may have none).
    bool Filed(std::uint32_t run, std::string& yomi) const;

    // Every face, each followed by CR (which no face holds); a run's faces
    // are those from FacesBegin to FacesEnd.
    static constexpr char EndOfFace = '\r';
    std::string_view FaceText() const { return m_faces.view(); }
    std::uint32_t FacesBegin(std::uint32_t run) const { return m_runFacesAt[run]; }
    std::uint32_t FacesEnd(std::uint32_t run) const { return m_runFacesAt[run + 1]; }
    std::string_view FaceAt(std::uint32_t at) const;

    // The bytes kept.
    std::size_t MemoryBytes() const;

private:
    void take(std::string_view yomi, std::string_view kao);
    void startRun(std::string_view yomi);
    static constexpr std::uint32_t kNoRun = 0xFFFFFFFF;
    // What the runs are looked up by: the reading, or for "Mozc" its text
    // with the look-alikes mapped (MapToCp932Forms), which is what a filed
    // reading decodes to.
    std::string_view key(std::uint32_t run) const;
    bool keyOf(std::string_view yomi, std::string& key) const;
    void tableKeys();
    std::uint32_t firstKeyed(std::string_view key) const;

    std::string m_path;
    FaceFormat m_format;
    FileIdentity m_identity;
    bool m_utf8 = false;

    std::string m_readings;
    std::vector<std::uint32_t> m_readingAt;
    ByteArena m_faces;
    std::vector<std::uint32_t> m_runFacesAt;
    // "Mozc": each run's reading with the look-alikes mapped, empty where
    // that is the reading itself.
    std::string m_mapped;
    std::vector<std::uint32_t> m_mappedAt;
    // The runs by key: a hash table of the first run of each key (run + 1;
    // 0 for none) beside the key's hash, which spares most compares, and
    // each run's next of the same key.
    struct Slot {
        std::uint32_t firstRun = 0;
        std::uint32_t hash = 0;
    };
    std::vector<Slot> m_firstKeyed;
    std::vector<std::uint32_t> m_nextKeyedAlike;
};
