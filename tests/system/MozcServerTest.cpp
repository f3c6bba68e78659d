// Our dictionary in the real Mozc server: mozc_server and mozc_emacs_helper
// (which drives it as an input method would) run as a user of their own
// with a home the test makes; mozc_server refuses root.
#include "core/feed/mozc/MozcFeed.h"
#include "core/feed/mozc/MozcStorage.h"
#include "core/feed/mozc/ProtoWire.h"
#include "tests/support/TempDir.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <optional>
#include <poll.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// SetUp skips the tests unless both programs are there and can be run.
constexpr const char* kServer = "/usr/lib/mozc/mozc_server";
constexpr const char* kHelper = "/usr/bin/mozc_emacs_helper";

using namespace std::chrono_literals;

// Key names as the helper's SendKey takes them; typed characters are sent as numbers instead.
const std::vector<std::string> kConvert = {"space"};
// Tab takes the suggestions shown; moving on past the last of them opens
// every prediction.
const std::vector<std::string> kPredict = {"tab"};

// Who the input method runs as: nobody for root, else the user running the test.
struct RunAs {
    uid_t uid = ::getuid();
    gid_t gid = ::getgid();
    // Set only when the test runs as root: an ordinary user may not call setgroups, and has
    // nothing to give up.
    bool drop = false;
    // Decides where Mozc and the feed look for their files, through HOME.
    std::string home;

    // In a child: become that user with that home.
    void become() const
    {
        // The order matters: once setuid has given up root, the groups can no longer be changed.
        // It cannot be undone either, so this runs only in a forked child. The environment is then
        // emptied, so nothing of the test's own settings reaches Mozc.
        if (drop && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0))
            ::_exit(126);
        ::clearenv();
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("PATH", "/usr/bin:/bin", 1);
    }
};

// A negative descriptor stands for /dev/null; the error output goes there in any case. The ends
// the child uses are copies made by dup2, which stay open across exec, while the pipes' own
// descriptors are closed by O_CLOEXEC. 127 is the usual status for a program that could not be
// run.
pid_t spawn(const RunAs& as, const char* program, int in, int out)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        as.become();
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(in >= 0 ? in : null, 0);
        ::dup2(out >= 0 ? out : null, 1);
        ::dup2(null, 2);
        ::execl(program, program, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

// mozc_emacs_helper: one S-expression a line each way.
class EmacsHelper
{
public:
    // Returns only after the helper has spoken, so a helper that cannot start shows up here as an
    // exception.
    explicit EmacsHelper(const RunAs& as)
    {
        int toHelper[2];
        int fromHelper[2];
        // With O_CLOEXEC the started program does not inherit this side's ends. Otherwise the
        // helper would hold the writing end of its own input and never see it close.
        if (::pipe2(toHelper, O_CLOEXEC) != 0 || ::pipe2(fromHelper, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe");
        // The child's two ends are closed here right after the fork. While this process kept the
        // writing end of the answers open, readLine() could not notice that the helper had ended.
        m_pid = spawn(as, kHelper, toHelper[0], fromHelper[1]);
        ::close(toHelper[0]);
        ::close(fromHelper[1]);
        m_in = toHelper[1];
        m_out = fromHelper[0];
        // It has to be taken out of the way, or every later call() would get the answer to the
        // command before it.
        readLine(); // the greeting
    }
    // Nothing is asked of the helper at the end, it is simply killed; waitpid then leaves no
    // zombie behind.
    ~EmacsHelper()
    {
        ::close(m_in);
        ::close(m_out);
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    // A copy would close the same descriptors and kill the same process a second time.
    EmacsHelper(const EmacsHelper&) = delete;
    EmacsHelper& operator=(const EmacsHelper&) = delete;

    // Numbers the commands itself: the first is "(0 CreateSession)", a later one "(5 SendKey 1
    // 110)". The number in the answer is not compared; it is the strict turn of one line out and
    // one line back that pairs them.
    std::string call(const std::string& command)
    {
        const std::string line = "(" + std::to_string(m_event++) + " " + command + ")\n";
        if (::write(m_in, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            throw std::runtime_error("write to the helper");
        return readLine();
    }

    // The candidates the server offers after typing the romaji, then the
    // keys (none: the suggestions; "space": the conversions), in their order.
    std::vector<std::string> candidates(const std::string& romaji, const std::vector<std::string>& keys)
    {
        // A session for each query, so no half typed text or open candidate list passes from one
        // to the next.
        const std::string created = call("CreateSession");
        const std::string marker = "(emacs-session-id . ";
        const std::size_t at = created.find(marker);
        if (at == std::string::npos)
            throw std::runtime_error("no session: " + created);
        // Takes what stands between the marker and the next bracket: "(emacs-session-id . 7)"
        // gives "7".
        const std::string session
            = created.substr(at + marker.size(), created.find(')', at) - at - marker.size());
        // Only the answer to the last key counts, as each one shows the state after that key. The
        // romaji goes as character codes, so "n" is sent as 110.
        std::string last;
        for (const char c : romaji)
            last = call("SendKey " + session + " " + std::to_string(static_cast<int>(c)));
        // Counted before any further key, while the answer still lists the suggestions.
        const std::size_t suggested = values(last).size();
        for (const std::string& key : keys)
            last = call("SendKey " + session + " " + key);
        // With 3 suggestions Tab enters the list and 3 times down moves past its end, which opens
        // the full predictions. With none, Tab is the only key sent.
        if (keys == kPredict) {
            for (std::size_t i = 0; i < suggested; ++i)
                last = call("SendKey " + session + " down");
        }
        call("DeleteSession " + session);
        return values(last);
    }

private:
    // Searches the text instead of parsing the S-expression, and only inside the list of all
    // candidates, so a value elsewhere in the answer is not taken for a candidate. An answer
    // without that list gives an empty result.
    static std::vector<std::string> values(const std::string& output)
    {
        std::vector<std::string> found;
        const std::size_t begin = output.find("(all-candidate-words . ");
        if (begin == std::string::npos)
            return found;
        const std::size_t end = output.find("(removed-candidate-words-for-debug", begin);
        const std::string marker = "(value . \"";
        // When no marker is left, find gives npos, which is never below end, so the loop stops.
        // That also holds if the closing name is absent and end itself is npos.
        for (std::size_t at = output.find(marker, begin); at < end; at = output.find(marker, at)) {
            at += marker.size();
            std::string value;
            while (at < output.size() && output[at] != '"') {
                // Skips the backslash and takes the next character as it is, so \" does not end
                // the value and a face with quotes or backslashes comes out whole.
                if (output[at] == '\\')
                    ++at;
                value.push_back(output[at++]);
            }
            found.push_back(value);
        }
        return found;
    }

    // Throws, instead of returning an empty line, when the helper is silent for 20 s or has ended,
    // so that a dead helper is not mistaken for one with no candidates.
    std::string readLine()
    {
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        for (;;) {
            // What is left after the newline stays in m_buffer for the next call.
            if (const std::size_t nl = m_buffer.find('\n'); nl != std::string::npos) {
                line = m_buffer.substr(0, nl);
                m_buffer.erase(0, nl + 1);
                return line;
            }
            pollfd p{m_out, POLLIN, 0};
            // Waits at most a second at a time, so the deadline is looked at again even when
            // nothing comes.
            if (std::chrono::steady_clock::now() > deadline || ::poll(&p, 1, 1000) < 0)
                throw std::runtime_error("no answer from the helper");
            // A hang-up goes on to read() as well: it first gives what is still in the pipe, then
            // 0, which is reported as the helper's end.
            if (!(p.revents & (POLLIN | POLLHUP)))
                continue;
            char chunk[65536];
            const ssize_t n = ::read(m_out, chunk, sizeof chunk);
            if (n <= 0)
                throw std::runtime_error("the helper ended");
            m_buffer.append(chunk, static_cast<std::size_t>(n));
        }
    }

    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    int m_event = 0;
    std::string m_buffer;
};

// Counts from 0. In a condition the optional tells only whether the face is there: a face in first
// place holds 0 and still counts as found.
std::optional<std::size_t> rankOf(const std::vector<std::string>& list, const std::string& face)
{
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i] == face)
            return i;
    }
    return std::nullopt;
}

// For people, so it counts from 1: index 0 is printed as "1", a missing face as "-".
std::string rankText(const std::optional<std::size_t>& rank)
{
    return rank ? std::to_string(*rank + 1) : "-";
}

// Every test gets a new home, a new server and a new helper, so what Mozc learns in one test does
// not change the order in another.
class MozcServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (::access(kServer, X_OK) != 0 || ::access(kHelper, X_OK) != 0)
            GTEST_SKIP() << "needs mozc-server and emacs-mozc-bin (" << kServer << ", " << kHelper << ")";
        if (::geteuid() == 0) {
            const passwd* nobody = ::getpwnam("nobody");
            if (!nobody)
                GTEST_SKIP() << "mozc_server refuses root, and there is no user nobody to run it as";
            // The one case in which become() changes the user; otherwise the defaults of RunAs
            // stand.
            m_as.uid = nobody->pw_uid;
            m_as.gid = nobody->pw_gid;
            m_as.drop = true;
        }
        ::chmod(m_dir.path().c_str(), 0755);
        // Lies inside the test's folder, which was opened to others just above: the user nobody
        // has to pass through it to reach its home.
        m_as.home = m_dir.file("home");
        m_folder = m_as.home + "/.config/mozc";
        // Mozc makes its own folder but not the ones above it.
        for (const std::string& folder : {m_as.home, m_as.home + "/.config", m_folder}) {
            ::mkdir(folder.c_str(), 0700);
            // Parents come first in the list, so each folder has a place to be made in. The result
            // of mkdir is not looked at, but a folder that is not there makes this chown fail.
            if (::chown(folder.c_str(), m_as.uid, m_as.gid) != 0)
                FAIL() << "chown " << folder;
        }
        // The user's own words, which must stay as they are.
        std::string entry;
        // Built from the inside out: the entry goes into the dictionary as its field 4, and the
        // dictionary into the file as its field 2. The word 保解 for ほげ is what the first test later
        // asks the server for.
        AppendProtoBytes(entry, 1, "ほげ");
        AppendProtoBytes(entry, 2, "保解");
        AppendProtoVarint(entry, 5, 1);
        std::string dictionary;
        AppendProtoVarint(dictionary, 1, 4242);
        AppendProtoBytes(dictionary, 3, "ユーザー辞書 1");
        AppendProtoBytes(dictionary, 4, entry);
        AppendProtoBytes(m_theirs, 2, dictionary);
        // Kept apart from m_theirs, so that the two can be compared later even when another
        // dictionary stands in the file.
        AppendProtoVarint(m_head, 1, 1);
        // Has to be there before the server starts, so that it begins with the user's words
        // already in place.
        put(m_folder + "/user_dictionary.db", m_head + m_theirs);

        m_server = spawn(m_as, kServer, -1, -1);
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        // The server makes this file for its clients to find it by, so it serves as the sign that
        // the helper can be started. A FAIL here leaves the helper unset, but TearDown still ends
        // the server.
        while (::access((m_folder + "/.session.ipc").c_str(), F_OK) != 0) {
            if (std::chrono::steady_clock::now() > deadline)
                FAIL() << "mozc_server did not start";
            std::this_thread::sleep_for(50ms);
        }
        m_helper.emplace(m_as);
    }

    // The helper goes first, as it is the server's client. Both steps do nothing if SetUp skipped
    // before starting either.
    void TearDown() override
    {
        m_helper.reset();
        if (m_server > 0) {
            ::kill(m_server, SIGKILL);
            ::waitpid(m_server, nullptr, 0);
        }
    }

    // The file has to belong to the input method's user: the server reads it, and send() rewrites
    // it under that user.
    void put(const std::string& path, const std::string& bytes)
    {
        writeBytes(path, bytes);
        if (::chown(path.c_str(), m_as.uid, m_as.gid) != 0)
            FAIL() << "chown " << path;
    }

    // Sends as the input method's user, as the program would run as it.
    FeedReport send(const std::vector<FeedFace>& faces, MozcFeed::Ranking ranking)
    {
        int result[2];
        if (::pipe(result) != 0)
            throw std::runtime_error("pipe");
        // A child is needed because become() cannot be taken back: the test itself has to stay
        // root to clean up. The child leaves through _exit, so it never runs the fixture's
        // destructors, which would kill the helper the parent still uses.
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(result[0]);
            m_as.become();
            std::string answer;
            try {
                // The report crosses the pipe as text: 2 faces sent, none left out and not
                // deferred is "ok 2 0 0". An exception sends its message instead.
                const FeedReport report = MozcFeed(ranking).Send(faces);
                answer = "ok " + std::to_string(report.sent) + " " + std::to_string(report.leftOut) + " "
                         + (report.deferred ? "1" : "0");
            } catch (const std::exception& e) {
                answer = e.what();
            }
            (void)!::write(result[1], answer.data(), answer.size());
            ::_exit(0);
        }
        ::close(result[1]);
        std::string answer;
        char chunk[1024];
        // Reads until the end of the pipe, which comes only because the parent closed its own
        // writing end first.
        for (ssize_t n; (n = ::read(result[0], chunk, sizeof chunk)) > 0;)
            answer.append(chunk, static_cast<std::size_t>(n));
        ::close(result[0]);
        ::waitpid(pid, nullptr, 0);
        FeedReport report;
        unsigned long sent = 0;
        unsigned long leftOut = 0;
        int deferred = 0;
        // Anything but the three numbers is the child's error text, and it is thrown again here,
        // so a failed send ends the test with its reason.
        if (std::sscanf(answer.c_str(), "ok %lu %lu %d", &sent, &leftOut, &deferred) != 3)
            throw std::runtime_error("send failed: " + answer);
        report.sent = sent;
        report.leftOut = leftOut;
        report.deferred = deferred != 0;
        return report;
    }

    // Waits for the server's reload to show: what returns true, in time.
    template<typename Check>
    bool eventually(Check check)
    {
        // The check runs at least once and a true result returns at once. The time is looked at
        // only between checks, so a slow check can run past the 15 s.
        const auto deadline = std::chrono::steady_clock::now() + 15s;
        while (!check()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(200ms);
        }
        return true;
    }

    // Looks in the suggestions, then in the predictions if the face is not there; conversions do
    // not count. Each look is a session of its own.
    bool offered(const std::string& romaji, const std::string& face)
    {
        return rankOf(m_helper->candidates(romaji, {}), face)
               || rankOf(m_helper->candidates(romaji, kPredict), face);
    }

    // Gathers the file's field 1 and the dictionary with the user's name on it and leaves out the
    // rest, which is where ours is. Putting the head first makes the result independent of the
    // order in the file, so it can be compared byte for byte with m_head + m_theirs.
    std::string theirsNow()
    {
        const std::string bytes = readBytes(m_folder + "/user_dictionary.db");
        std::string theirs;
        std::string head;
        (void)ForEachProtoField(bytes, [&](const ProtoField& field) {
            if (field.number == 2 && field.raw.find("ユーザー辞書 1") != std::string_view::npos)
                theirs += field.raw;
            else if (field.number == 1)
                head += field.raw;
        });
        return head + theirs;
    }

    // First of the members, so it is destroyed last, after the helper that runs in a home inside
    // it.
    TempDir m_dir;
    RunAs m_as;
    std::string m_folder;
    std::string m_head;
    std::string m_theirs;
    pid_t m_server = -1;
    // Optional because it can be made only when the server is up, and has to be gone before the
    // server is killed.
    std::optional<EmacsHelper> m_helper;
};

TEST_F(MozcServerTest, TheRunningServerOffersOurFacesAfterEachSend)
{
    // Checked before anything is sent: if 猫 were not first on its own, the later checks for it
    // would say nothing about our faces.
    const std::vector<std::string> before = m_helper->candidates("neko", kConvert);
    ASSERT_FALSE(before.empty());
    ASSERT_EQ(before.front(), "猫");

    // The reading is in katakana here and in hiragana for the second face, yet typing "neko" has
    // to offer both.
    std::vector<FeedFace> faces = {{"ネコ", "(=^・^=)", "動物"}};
    EXPECT_EQ(send(faces, MozcFeed().ranking()).sent, 1u);
    EXPECT_TRUE(eventually([&] { return offered("neko", "(=^・^=)"); }));
    // Ordinary typing is as it was.
    EXPECT_EQ(m_helper->candidates("neko", kConvert).front(), "猫");

    // A new face, as an edit of a category gives; the server is not restarted.
    faces.push_back({"ねこ", "ฅ(^ω^ฅ)", "動物"});
    // Each send carries the whole list, so the count is 2, not just the one new face.
    EXPECT_EQ(send(faces, MozcFeed().ranking()).sent, 2u);
    EXPECT_TRUE(eventually([&] { return offered("neko", "ฅ(^ω^ฅ)"); }));
    // No waiting here: both faces came with the same send, and the new one has already shown.
    EXPECT_TRUE(offered("neko", "(=^・^=)"));
    EXPECT_EQ(m_helper->candidates("neko", kConvert).front(), "猫");
    // The user's own words still come, and their bytes are as they were.
    EXPECT_TRUE(rankOf(m_helper->candidates("hoge", kConvert), "保解"));
    EXPECT_EQ(theirsNow(), m_head + m_theirs);
}

TEST_F(MozcServerTest, WhereOurFacesRank)
{
    struct Case {
        const char* romaji;
        const char* reading;
        const char* face;
    };
    const std::vector<Case> cases = {
        {"neko", "ねこ", "(=^・^=)"},
        {"inu", "いぬ", "U・ᴥ・U"},
        {"warai", "わらい", "(^▽^)"},
    };
    // The first conversion of each reading before any of our faces is known, to compare with
    // later. at(0) throws on an empty list, so a server that converts nothing ends the test here.
    std::vector<std::string> firstBefore;
    for (const Case& c : cases)
        firstBefore.push_back(m_helper->candidates(c.romaji, kConvert).at(0));
    // Filled in the first round and read in the second, so SuggestionOnly has to come before
    // Emoticon below.
    std::vector<std::optional<std::size_t>> suggestedRank(cases.size());
    std::vector<FeedFace> faces;
    for (const Case& c : cases)
        faces.push_back({c.reading, c.face, ""});

    for (const MozcFeed::Ranking ranking : {MozcFeed::Ranking::SuggestionOnly, MozcFeed::Ranking::Emoticon}) {
        const bool emoticon = ranking == MozcFeed::Ranking::Emoticon;
        SCOPED_TRACE(emoticon ? "EMOTICON" : "SUGGESTION_ONLY");
        send(faces, ranking);
        // The reload shows: predicted at first, then converted sooner than
        // when only suggested.
        EXPECT_TRUE(eventually([&] {
            for (std::size_t i = 0; i < cases.size(); ++i) {
                const Case& c = cases[i];
                if (!emoticon && !rankOf(m_helper->candidates(c.romaji, kPredict), c.face))
                    return false;
                const std::optional<std::size_t> rank
                    = rankOf(m_helper->candidates(c.romaji, kConvert), c.face);
                // The old dictionary already offers the faces as predictions, so seeing them there
                // would not show that the second reload is through. Instead each face has to
                // convert at a lower index than before: from 5, a 5 is not enough and a 4 is.
                // Where it was not converted at all before, any place will do.
                if (emoticon && (!rank || (suggestedRank[i] && *rank >= *suggestedRank[i])))
                    return false;
            }
            return true;
        }));
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const Case& c = cases[i];
            const std::vector<std::string> conversion = m_helper->candidates(c.romaji, kConvert);
            const std::vector<std::string> suggestion = m_helper->candidates(c.romaji, {});
            const std::vector<std::string> prediction = m_helper->candidates(c.romaji, kPredict);
            // The places are printed for whoever has to choose between the rankings; only the
            // checks below decide the test.
            std::printf("%s %s: conversion %s of %zu (first %s, before %s), suggestion %s of %zu, "
                        "prediction %s of %zu\n",
                        emoticon ? "EMOTICON" : "SUGGESTION_ONLY",
                        c.reading,
                        rankText(rankOf(conversion, c.face)).c_str(),
                        conversion.size(),
                        conversion.at(0).c_str(),
                        firstBefore[i].c_str(),
                        rankText(rankOf(suggestion, c.face)).c_str(),
                        suggestion.size(),
                        rankText(rankOf(prediction, c.face)).c_str(),
                        prediction.size());
            // Either list is enough, as a face can be missing from the short suggestions and still
            // be among the predictions.
            EXPECT_TRUE(rankOf(suggestion, c.face) || rankOf(prediction, c.face)) << c.reading;
            if (emoticon) {
                EXPECT_TRUE(rankOf(conversion, c.face)) << c.reading;
            } else {
                suggestedRank[i] = rankOf(conversion, c.face);
                // Asked only of SuggestionOnly, which must not push aside the word that came
                // first. Emoticon only has to bring the face into the conversions, wherever it
                // lands.
                EXPECT_EQ(conversion.at(0), firstBefore[i]) << c.reading;
            }
        }
    }
}

} // namespace
