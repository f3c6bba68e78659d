// The real Anthy and libskk convert readings into the faces of our
// dictionaries: anthy-agent (Anthy's own front end) and skk (libskk-utils'
// command line front end), each with a home and XDG folders of the test's
// own.
#include "core/feed/anthy/AnthyFeed.h"
#include "core/feed/skk/SkkFeed.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iconv.h>
#include <poll.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// A program with its standard input and output on pipes, in an environment
// whose home and XDG folders are the test's.
class Child
{
public:
    Child(const std::vector<std::string>& argv, const std::string& home)
    {
        int in[2];
        int out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::close(in[1]);
            ::close(out[0]);
            ::setenv("HOME", home.c_str(), 1);
            ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
            ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
            ::setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
            ::setenv("XDG_STATE_HOME", (home + "/.local/state").c_str(), 1);
            std::vector<char*> args;
            for (const std::string& arg : argv)
                args.push_back(const_cast<char*>(arg.c_str()));
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        m_in = in[1];
        m_out = out[0];
    }
    ~Child()
    {
        if (m_in >= 0)
            ::close(m_in);
        if (m_out >= 0)
            ::close(m_out);
        if (m_pid > 0 && !waitExit(m_pid, std::chrono::seconds(5))) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // Writes the line and reads one line back (without its CR LF); empty
    // when none came within 10 s.
    std::string ask(const std::string& line)
    {
        if (!tell(line))
            return {};
        return readLine();
    }

    // Writes the line.
    bool tell(const std::string& line)
    {
        const std::string text = line + "\n";
        return ::write(m_in, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    }

    // Closes the input and reads everything the program prints until it ends.
    std::string rest()
    {
        ::close(m_in);
        m_in = -1;
        std::string all;
        for (std::string line; !(line = readLine()).empty() || !m_ended;)
            all += line + "\n";
        return all;
    }

private:
    std::string readLine()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (true) {
            const std::size_t end = m_buffer.find('\n');
            if (end != std::string::npos) {
                std::string line = m_buffer.substr(0, end);
                m_buffer.erase(0, end + 1);
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                return line;
            }
            if (m_ended || std::chrono::steady_clock::now() > deadline) {
                m_ended = true;
                std::string line;
                line.swap(m_buffer);
                return line;
            }
            pollfd wait{m_out, POLLIN, 0};
            if (::poll(&wait, 1, 100) <= 0)
                continue;
            char block[4096];
            const ssize_t n = ::read(m_out, block, sizeof block);
            if (n <= 0)
                m_ended = true;
            else
                m_buffer.append(block, static_cast<std::size_t>(n));
        }
    }

    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    std::string m_buffer;
    bool m_ended = false;
};

std::string eucJpToUtf8(const std::string& bytes)
{
    iconv_t convert = ::iconv_open("UTF-8", "EUC-JP");
    std::string in = bytes;
    std::string out(bytes.size() * 2 + 16, '\0');
    char* from = in.data();
    char* to = out.data();
    std::size_t fromLeft = in.size();
    std::size_t toLeft = out.size();
    const std::size_t done = ::iconv(convert, &from, &fromLeft, &to, &toLeft);
    ::iconv_close(convert);
    if (done == static_cast<std::size_t>(-1))
        return "(not EUC-JP)";
    out.resize(out.size() - toLeft);
    return out;
}

// The strings anthy-agent quotes in a reply, its backslashes taken away.
std::vector<std::string> quotedIn(const std::string& reply)
{
    std::vector<std::string> strings;
    for (std::size_t at = reply.find('"'); at != std::string::npos; at = reply.find('"', at + 1)) {
        std::string text;
        for (++at; at < reply.size() && reply[at] != '"'; ++at) {
            if (reply[at] == '\\')
                ++at;
            text += reply[at];
        }
        strings.push_back(eucJpToUtf8(text));
    }
    return strings;
}

class RealAnthyTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_agent = findInPath("anthy-agent");
        if (m_agent.empty() || !exists("/etc/anthy/anthy-conf"))
            GTEST_SKIP() << "anthy-agent (Debian's anthy) is not installed";
        std::filesystem::create_directories(m_dir.file("home"));
        // anthy takes its home from the user database, and then from the
        // HOME its configuration sets: this one points it at the test's.
        writeBytes(m_dir.file("anthy-conf"),
                   "HOME " + m_dir.file("home") + "\n" + readBytes("/etc/anthy/anthy-conf"));
    }

    AnthyFeed feed() const { return AnthyFeed({m_dir.file("home"), m_dir.file("home/.config"), "/etc"}); }

    // What Anthy offers for the reading typed as romaji: every candidate of
    // its first segment, which must be the whole reading unless split is true
    // (then what the other segments show comes too).
    static std::vector<std::string> candidates(Child& agent, const std::string& romaji, bool split = false)
    {
        const std::string reply = agent.ask(romaji + "(space)");
        std::vector<std::string> offered;
        // "(3 ((UL RV) "face" 0 N))": one segment, N candidates.
        std::size_t segments = 0;
        for (std::size_t at = reply.find("((UL"); at != std::string::npos; at = reply.find("((UL", at + 1))
            ++segments;
        if (!split) {
            EXPECT_EQ(segments, 1u) << "the reading split into segments: " << eucJpToUtf8(reply);
        } else {
            offered = quotedIn(reply);
        }
        const std::size_t count = std::stoul(reply.substr(reply.rfind(' ') + 1));
        for (std::size_t i = 0; i < count; ++i) {
            const std::vector<std::string> quoted
                = quotedIn(agent.ask(" GET_CANDIDATE " + std::to_string(i)));
            if (!quoted.empty())
                offered.push_back(quoted.front());
        }
        agent.ask("(esc)");
        agent.ask("(esc)");
        return offered;
    }

    Child agent() const
    {
        return Child({m_agent, "--conffile", m_dir.file("anthy-conf")}, m_dir.file("home"));
    }

    TempDir m_dir;
    std::string m_agent;
};

TEST_F(RealAnthyTest, ConvertsReadingsIntoOurFaces)
{
    // Not in Anthy's order: the file must be sorted for its scan to find them.
    const std::vector<FeedFace> faces = {
        {"にこりば", "( ^ω^ )", ""},
        {"にこりば", "o/;x", ""},
        {"ニコリバ", "q\"\\e", ""},
        {"かおもじ", "(´・ω・`)", ""},
        {"ヴァイオリン", "♪(^o^)", ""},
    };
    ASSERT_EQ(feed().Send(faces).sent, faces.size());
    Child anthy = agent();
    const std::vector<std::string> nikoriba = candidates(anthy, "nikoriba");
    for (const char* face : {"( ^ω^ )", "o/;x", "q\"\\e"})
        EXPECT_NE(std::find(nikoriba.begin(), nikoriba.end(), face), nikoriba.end()) << face;
    const std::vector<std::string> kaomoji = candidates(anthy, "kaomoji");
    EXPECT_NE(std::find(kaomoji.begin(), kaomoji.end(), "(´・ω・`)"), kaomoji.end());
    // Anthy types ヴ and looks it up as う゛.
    const std::vector<std::string> violin = candidates(anthy, "vaiorin");
    EXPECT_NE(std::find(violin.begin(), violin.end(), "♪(^o^)"), violin.end());
}

TEST_F(RealAnthyTest, AChangedFileIsReadAtTheNextConversionAndWithdrawnOnesAreGone)
{
    ASSERT_EQ(feed().Send({{"にこりば", "(*^^*)", ""}}).sent, 1u);
    Child anthy = agent();
    std::vector<std::string> offered = candidates(anthy, "nikoriba");
    EXPECT_NE(std::find(offered.begin(), offered.end(), "(*^^*)"), offered.end());

    feed().Send({{"にこりば", "(^_-)", ""}});
    offered = candidates(anthy, "nikoriba");
    EXPECT_NE(std::find(offered.begin(), offered.end(), "(^_-)"), offered.end());
    EXPECT_EQ(std::find(offered.begin(), offered.end(), "(*^^*)"), offered.end());

    feed().Withdraw();
    offered = candidates(anthy, "nikoriba", true);
    EXPECT_EQ(std::find(offered.begin(), offered.end(), "(^_-)"), offered.end());
    EXPECT_FALSE(offered.empty());
}

class RealSkkTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_skk = findInPath("skk");
        if (m_skk.empty())
            GTEST_SKIP() << "skk (libskk-utils) is not installed";
        std::filesystem::create_directories(m_dir.file("home"));
    }

    SkkFeed feed() const { return SkkFeed({m_dir.file("home/.local/share"), {}}, {}); }

    // What libskk commits for the keys, typed into a context with our file
    // dictionary alone.
    std::string commits(const std::string& keys) const
    {
        Child skk({m_skk, "--file-dict", feed().DictionaryFile()}, m_dir.file("home"));
        // skk prints when its input ends.
        skk.tell(keys + " C-j");
        const std::string line = skk.rest();
        // { "input": "…", "output": "…", "preedit": "…" }, quotes in the
        // output after a backslash.
        const std::string start = "\"output\": \"";
        const std::size_t from = line.find(start);
        const std::size_t to = line.rfind("\", \"preedit\"");
        if (from == std::string::npos || to == std::string::npos || to < from)
            return "(no output in: " + line + ")";
        std::string output = line.substr(from + start.size(), to - from - start.size());
        for (std::size_t at = output.find("\\\""); at != std::string::npos; at = output.find("\\\"", at + 1))
            output.erase(at, 1);
        return output;
    }

    TempDir m_dir;
    std::string m_skk;
};

TEST_F(RealSkkTest, ConvertsReadingsIntoOurFaces)
{
    struct Case {
        FeedFace face;
        std::string keys;
    };
    // Up to three candidates a reading: the fourth space opens libskk's list.
    const std::vector<Case> cases = {
        {{"にこ", "o/", ""}, "N i k o space"},
        {{"にこ", "a;b", ""}, "N i k o space space"},
        {{"にこ", "1/2", ""}, "N i k o space space space"},
        {{"かお", "q\"\\e", ""}, "K a o space"},
        {{"カオ", "(pwd)", ""}, "K a o space space"},
        {{"かお", "(;_;)", ""}, "K a o space space space"},
        {{"ヴァ", "v(^_^)v", ""}, "V a space"},
        {{"ｓｍｉｌｅ", "(*^^*)/", ""}, "slash s m i l e space"},
        {{"まる", "(^o^) ＼(^o^)／", ""}, "M a r u space"},
        {{"ぎょう", "two\nlines", ""}, "G y o u space"},
    };
    std::vector<FeedFace> faces;
    for (const Case& c : cases)
        faces.push_back(c.face);
    ASSERT_EQ(feed().Send(faces).sent, faces.size());
    for (const Case& c : cases)
        EXPECT_EQ(commits(c.keys), c.face.face) << c.keys;
}

TEST_F(RealSkkTest, AReadingNotInTheDictionaryFindsNone)
{
    feed().Send({{"にこ", "o/", ""}});
    // libskk offers to register the word: nothing is committed.
    EXPECT_EQ(commits("N i k u space"), "");
}

} // namespace
