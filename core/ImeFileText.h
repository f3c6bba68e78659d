#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// The bytes of an "IME" face file (code page 932, lines ended by CR),
// read whole on first use, and the lines among them that hold any of a few
// codes. What a search looks for is rare among a million lines, so picking
// those lines by their bytes costs about as much as reading the file, and
// the file is read and looked through in the same pass, a block at a time
// while it is in the cache, on every core. May be used on several threads
// at once.
class ImeFileText
{
public:
    // Throws FileError when the file cannot be opened.
    explicit ImeFileText(const std::string& path);
    ~ImeFileText();

    ImeFileText(const ImeFileText&) = delete;
    ImeFileText& operator=(const ImeFileText&) = delete;

    // Where the bytes of a few codes stand, block by block.
    class Hits
    {
    public:
        std::size_t Blocks() const { return m_blocks.size(); }

    private:
        friend class ImeFileText;
        std::vector<std::vector<std::uint32_t>> m_blocks;
        std::vector<std::size_t> m_lastBefore; // the last hit in the blocks before each
    };

    // Where the bytes of any of the codes (1 or 2 bytes each) stand at the
    // start of a character, as far as the bytes tell: a superset of where
    // the text holds one of them. Only the bytes before the first Ctrl-Z
    // count, as every reader of the file takes them. Reads the file on the
    // first call; alongside runs once, on another thread where there is
    // one, while the file is read. Throws FileError.
    Hits Find(const std::vector<std::string>& codes, const std::function<void()>& alongside);

    // The lines that hold hits of the block, each ended by CR LF, in file
    // order; a line that holds hits of several blocks is the first one's.
    // The lines of all blocks in block order are the lines that hold hits,
    // each once. startingOnly: only those where a code may start the line.
    // May run for several blocks at once.
    std::string LinesOf(const Hits& hits, std::size_t block, bool startingOnly) const;

    // The whole text up to its first Ctrl-Z, read if it was not yet.
    std::string_view Text(const std::function<void()>& alongside);

    // How many different last bytes the codes of one look may have.
    static constexpr std::size_t kMostLastBytes = 8;

    std::size_t MemoryBytes() const;

private:
    struct Look;
    void run(Look& look, const std::function<void()>& alongside);
    std::size_t readBlock(std::size_t block);

    std::string m_path;
    int m_fd = -1;

    std::mutex m_readLock; // held while the file is first read
    std::atomic<bool> m_read = false;
    std::unique_ptr<char[]> m_text;
    std::size_t m_size = 0; // what the file had when it was first read
    std::size_t m_end = 0;  // its first Ctrl-Z, or its size
};
