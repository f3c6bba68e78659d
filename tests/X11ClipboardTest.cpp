// Runs the real program on a virtual X display, copies a face, ends the
// program through its exit confirmation and pastes the face afterwards.
#include "tests/ChildProcess.h"
#include "tests/TempDir.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <xcb/xcb.h>

// POSIX leaves the declaration of this variable to the program. start() reads the inherited
// variables from it.
extern char** environ;

namespace {

using namespace std::chrono_literals;

// programProcesses() compares this text with the target of /proc/<pid>/exe, so a process is found
// only when this is an absolute path without symbolic links.
const std::string kProgram = NIKORIBA_BINARY;
// (・ソ・) in Shift_JIS: its ソ ends in a backslash byte.
const std::string kFace = "(\x81\x45\x83\x5C\x81\x45)";

// Starts a program with the given environment additions; its standard input
// is the text given, its standard output comes back through a pipe.
Process start(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv,
              const std::string& input = {}, bool keepOutput = true)
{
    // The variables given replace inherited ones of the same name (the test
    // command itself runs with QT_QPA_PLATFORM=offscreen).
    std::vector<std::string> env;
    // The "=" stays part of the name compared, so an addition "DISPLAY=:140" drops the inherited
    // "DISPLAY=:0" but leaves a variable such as "DISPLAYS=1" alone. An inherited entry without
    // "=" gives an empty name, which matches any addition.
    for (char** entry = environ; *entry; ++entry) {
        const std::string variable(*entry);
        const std::string name = variable.substr(0, variable.find('=') + 1);
        if (std::none_of(extraEnv.begin(), extraEnv.end(), [&](const std::string& extra) {
                return extra.rfind(name, 0) == 0;
            }))
            env.push_back(variable);
    }
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    // These pointers lead into the strings of env, so env must not grow or shrink from here until
    // the child is spawned.
    std::vector<char*> envp;
    for (std::string& entry : env)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    // posix_spawnp takes pointers to writable characters, which the const arguments cannot give,
    // hence the copy.
    std::vector<std::string> argsCopy = args;
    std::vector<char*> argv;
    for (std::string& arg : argsCopy)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    // Close-on-exec keeps the pipe ends themselves out of the child; only the dup2 copies on
    // descriptors 0 and 1 survive the exec. Otherwise the child would hold the write end of its
    // own standard input and never see it end.
    int in[2];
    int out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    if (keepOutput)
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    else // a server that forks must not hold our pipe open
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    Process process;
    // A name without a slash, such as "xclip", is looked up in PATH. The call returns an error
    // number instead of setting errno.
    const int result = ::posix_spawnp(&process.pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    // The parent gives up the child's two ends as well: with out[1] still open here, reading the
    // output would never reach its end.
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    // No child exists, so the parent's own ends go too and the caller gets a default Process.
    if (result != 0) {
        ::close(in[1]);
        ::close(out[0]);
        return {};
    }
    // The text goes out before anyone reads the child's output, and the write blocks if the text
    // exceeds what the pipe holds and the child does not read. Closing the end afterwards is what
    // tells the child its input is complete; with no text it sees the end at once.
    if (!input.empty() && ::write(in[1], input.data(), input.size()) < 0)
        ADD_FAILURE() << "cannot write to " << args[0];
    ::close(in[1]);
    process.output = out[0];
    return process;
}

// Runs a command to its end and returns what it printed; empty when it
// failed or did not end in time.
std::string run(const std::vector<std::string>& args, const std::vector<std::string>& env,
                const std::string& input = {}, bool keepOutput = true)
{
    // With keepOutput false nobody holds the write end of the pipe, so the result is empty whether
    // the command worked or not.
    return outputOf(start(args, env, input, keepOutput));
}

// The processes running this program's executable.
std::vector<pid_t> programProcesses()
{
    // Searching by executable also finds a process the program left behind, whose pid the test was
    // never told.
    std::vector<pid_t> found;
    DIR* proc = ::opendir("/proc");
    // A null directory handle ends the loop before its first pass and the result is an empty list.
    while (dirent* entry = proc ? ::readdir(proc) : nullptr) {
        // Names that are not numbers, such as "self", become 0 and are skipped.
        const pid_t pid = std::atoi(entry->d_name);
        if (pid <= 0)
            continue;
        char exe[4096];
        const std::string link = "/proc/" + std::string(entry->d_name) + "/exe";
        // readlink does not terminate the text, so its length comes from n. It fails for a process
        // that has just ended or may not be inspected, and that one is passed over.
        const ssize_t n = ::readlink(link.c_str(), exe, sizeof exe - 1);
        if (n > 0 && std::string(exe, static_cast<std::size_t>(n)) == kProgram)
            found.push_back(pid);
    }
    if (proc)
        ::closedir(proc);
    return found;
}

// Owns CLIPBOARD_MANAGER and keeps nothing, as the window manager of
// XWayland does: it refuses every request it gets.
class IdleClipboardManager
{
public:
    // By the time this returns, the selection is owned or owns() is false, so a program started
    // afterwards meets the manager from its beginning. On a failed connection no thread starts.
    explicit IdleClipboardManager(const std::string& display)
        : m_connection(xcb_connect(display.c_str(), nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        const char name[] = "CLIPBOARD_MANAGER";
        // The length leaves out the terminating null byte. The 0 before it asks the server to
        // create the atom if no client has named it yet.
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, sizeof name - 1, name), nullptr);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        if (!atom || !screen) {
            std::free(atom);
            return;
        }
        // A selection is owned by a window, so this one exists only for that and is never mapped.
        const xcb_window_t window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection,
                          XCB_COPY_FROM_PARENT,
                          window,
                          screen->root,
                          0,
                          0,
                          1,
                          1,
                          0,
                          XCB_WINDOW_CLASS_INPUT_ONLY,
                          screen->root_visual,
                          0,
                          nullptr);
        xcb_set_selection_owner(m_connection, window, atom->atom, XCB_CURRENT_TIME);
        // Setting an owner brings no reply. Asking for the owner sends the buffered requests and
        // shows whether the server accepted the window.
        xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
            m_connection, xcb_get_selection_owner(m_connection, atom->atom), nullptr);
        m_owns = owner && owner->owner == window;
        std::free(owner);
        std::free(atom);
        // The thread starts last, when the replies above have been read and m_owns has its final
        // value.
        m_thread = std::thread([this] { refuse(); });
    }
    // The thread uses the connection, so it must be joined before the disconnect. It notices the
    // flag within about 50 ms, the longest it sleeps in poll.
    ~IdleClipboardManager()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        xcb_disconnect(m_connection);
    }
    IdleClipboardManager(const IdleClipboardManager&) = delete;
    IdleClipboardManager& operator=(const IdleClipboardManager&) = delete;

    bool owns() const { return m_owns; }
    int requests() const { return m_requests; }

private:
    // Runs on m_thread until the destructor sets m_stop or the connection breaks.
    void refuse()
    {
        pollfd wait{xcb_get_file_descriptor(m_connection), POLLIN, 0};
        while (!m_stop && !xcb_connection_has_error(m_connection)) {
            // The queue is asked before the descriptor: XCB may already have read an event from
            // the socket, and poll would then sleep although work is waiting.
            xcb_generic_event_t* event = xcb_poll_for_event(m_connection);
            if (!event) {
                ::poll(&wait, 1, 50);
                continue;
            }
            // The top bit only marks events sent by another client, so it is masked off before
            // comparing.
            if ((event->response_type & 0x7f) == XCB_SELECTION_REQUEST) {
                const auto* request = reinterpret_cast<xcb_selection_request_event_t*>(event);
                // A property of None is how a selection owner says no. The other fields repeat the
                // request so that the asking client can match the answer to it.
                xcb_selection_notify_event_t notify{};
                notify.response_type = XCB_SELECTION_NOTIFY;
                notify.time = request->time;
                notify.requestor = request->requestor;
                notify.selection = request->selection;
                notify.target = request->target;
                notify.property = XCB_ATOM_NONE;
                // With an empty event mask the server delivers this to the client that created the
                // requestor window.
                xcb_send_event(m_connection,
                               0,
                               request->requestor,
                               XCB_EVENT_MASK_NO_EVENT,
                               reinterpret_cast<const char*>(&notify));
                // XCB buffers requests; without the flush the asking program would wait for its
                // answer.
                xcb_flush(m_connection);
                ++m_requests;
            }
            std::free(event);
        }
    }

    xcb_connection_t* m_connection;
    bool m_owns = false;
    // Atomic, like the counter below, because the test's thread and m_thread both use it. m_owns
    // needs no such care: it is written before the thread starts.
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_requests{0};
    std::thread m_thread;
};

// Each test gets its own X server, configuration and one-face collection. A test calls
// startAndCopy() first, since endThroughConfirmation() relies on the process and window position
// it stores.
class X11Clipboard : public testing::Test
{
protected:
    void SetUp() override
    {
        // After a skip GoogleTest still calls TearDown(), which is why that checks each pid before
        // using it.
        for (const char* tool : {"Xvfb", "xdotool", "xclip"}) {
            if (findInPath(tool).empty())
                GTEST_SKIP() << tool << " is not installed (the test command installs it)";
        }
        // A display number nobody uses. Another server may hold a number
        // without a file here (an abstract socket, from another root or
        // chroot), so a server that ends at once moves us to the next one.
        for (int number = 140; number < 200 && display.empty(); ++number) {
            const std::string candidate = ":" + std::to_string(number);
            // For number 140 these are /tmp/.X140-lock and /tmp/.X11-unix/X140; either one means
            // the number is taken.
            const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
            if (::access(lock.c_str(), F_OK) == 0 || ::access(socket.c_str(), F_OK) == 0)
                continue;
            Process server
                = start({"Xvfb", candidate, "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, {});
            if (server.pid <= 0)
                continue;
            bool ended = false;
            // Waits up to 250 times 20 ms, about 5 seconds, for the socket. waitpid also reaps a
            // server that ended, so such a pid is not signalled below, when it could already
            // belong to another process.
            for (int i = 0; i < 250 && !ended && ::access(socket.c_str(), F_OK) != 0; ++i) {
                ended = ::waitpid(server.pid, nullptr, WNOHANG) == server.pid;
                std::this_thread::sleep_for(20ms);
            }
            if (!ended && ::access(socket.c_str(), F_OK) == 0) {
                xvfb = server;
                display = candidate;
            } else if (!ended) {
                ::kill(server.pid, SIGKILL);
                ::waitpid(server.pid, nullptr, 0);
            }
        }
        ASSERT_FALSE(display.empty()) << "Xvfb did not start on any display from :140 to :199";
        // Plain X11, whatever session the tests run in.
        env = {"DISPLAY=" + display,
               "WAYLAND_DISPLAY=",
               "XDG_CONFIG_HOME=" + dir.file("config"),
               "QT_QPA_PLATFORM=xcb"};

        // A small collection: one category, one reading, one face.
        ::mkdir(dir.file("config").c_str(), 0700);
        writeBytes(dir.file("config/Kirinoha.conf"),
                   "[Nikoriba]\r\nBunruiFile=" + dir.file("k.bnr") + "\r\nKaoFile=" + dir.file("k.txt")
                       + "\r\nFepKind=IME\r\n");
        // The reading "kao" here and in the file below ties the face to category A.
        writeBytes(dir.file("k.bnr"), "[Sections]\r\nA=\r\n\r\n[A]\r\nkao=\r\n");
        writeBytes(dir.file("k.txt"), "kao\t" + kFace + "\tn\r\n");
        // The tests judge by the processes running this executable, so a copy already running
        // would spoil their result.
        ASSERT_TRUE(programProcesses().empty()) << "another copy of the program is running";
    }

    // Programs go before the display they draw on. A program already reaped has pid -1 and is left
    // out of the wait.
    void TearDown() override
    {
        for (pid_t pid : programProcesses())
            ::kill(pid, SIGKILL);
        if (program.pid > 0 && !waitExit(program.pid, 100ms)) {
            ::kill(program.pid, SIGKILL);
            ::waitpid(program.pid, nullptr, 0);
        }
        // SIGTERM, unlike SIGKILL, lets the server remove its lock and socket, so the number can
        // be used again.
        if (xvfb.pid > 0) {
            ::kill(xvfb.pid, SIGTERM);
            waitExit(xvfb.pid, 5s);
        }
    }

    std::string xdotool(std::vector<std::string> args)
    {
        args.insert(args.begin(), "xdotool");
        return run(args, env);
    }
    // Asks whichever process owns the clipboard at this moment to convert it to the given type.
    std::string paste(const std::string& type)
    {
        return run({"xclip", "-o", "-selection", "clipboard", "-t", type}, env);
    }

    // Starts the program, double-clicks its one face and checks the copy.
    void startAndCopy()
    {
        program = start({kProgram}, env);
        ASSERT_GT(program.pid, 0);
        // With --sync xdotool waits until a visible window matches, so no separate wait for the
        // start is needed. It may print several ids, one per line; the first is used.
        const std::string window = xdotool({"search", "--sync", "--onlyvisible", "--name", "ニコリバ"});
        ASSERT_FALSE(window.empty()) << "the main window did not appear";
        windowId = window.substr(0, window.find('\n'));
        // The output has lines such as "WIDTH=800". A key that is missing reads as 0, so the check
        // on WIDTH also catches a command that failed.
        std::map<std::string, int> geometry;
        std::stringstream shell(xdotool({"getwindowgeometry", "--shell", windowId}));
        for (std::string line; std::getline(shell, line);) {
            const auto eq = line.find('=');
            if (eq != std::string::npos)
                geometry[line.substr(0, eq)] = std::atoi(line.c_str() + eq + 1);
        }
        ASSERT_GT(geometry["WIDTH"], 0);
        left = geometry["X"];
        top = geometry["Y"];
        // The first face: top row of the right-hand list.
        const int x = left + geometry["WIDTH"] - 60;
        // The point is counted from the right and bottom edges: a window of 800 by 600 at (10, 20)
        // gives x = 10 + 800 - 60 = 750 and y = 20 + 600 - 231 + 8 = 397.
        const int y = top + geometry["HEIGHT"] - 231 + 8;
        // A visible window may not react to clicks yet, so the double-click is repeated until the
        // clipboard holds the face, at most 50 times.
        for (int attempt = 0; attempt < 50 && paste(copyType) != copied; ++attempt) {
            xdotool({"mousemove", "--sync", std::to_string(x), std::to_string(y)});
            xdotool({"click", "--repeat", "2", "--delay", "80", "1"});
        }
        ASSERT_EQ(paste(copyType), copied);
    }

    // Menu "終了" > "終了", then OK in the confirmation.
    void endThroughConfirmation()
    {
        xdotool({"mousemove", "--sync", std::to_string(left + 20), std::to_string(top + 8)});
        xdotool({"click", "1"});
        xdotool({"key", "Right", "Return"});
        // Waiting for the dialog keeps the next Return from going to the main window.
        ASSERT_FALSE(xdotool({"search", "--sync", "--onlyvisible", "--name", "終了確認"}).empty())
            << "the exit confirmation did not appear";
        xdotool({"key", "Return"});
        int status = 0;
        ASSERT_TRUE(waitExit(program.pid, 10s, &status)) << "the program did not end";
        // The child is reaped, so TearDown() must neither wait for this pid nor signal it.
        program.pid = -1;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        // There is no --sync here: it would wait for the very window that should be gone.
        EXPECT_TRUE(xdotool({"search", "--onlyvisible", "--name", "ニコリバ"}).empty()) << "a window is left";
    }

    // Looks once before checking the time, so even a limit of zero gets one look.
    bool noProgramLeftWithin(std::chrono::milliseconds limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!programProcesses().empty()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(50ms);
        }
        return true;
    }

    TempDir dir;
    std::string display;
    std::vector<std::string> env;
    // Set only once a server has its socket, so TearDown() stops no server that SetUp() gave up.
    Process xvfb;
    Process program;
    std::string windowId;
    // What the double-click must put on the clipboard, in that type.
    std::string copyType = "text/plain;charset=Shift_JIS";
    std::string copied = kFace;
    // Position of the main window on the screen, read once by startAndCopy(); the menu click
    // relies on the window staying there.
    int left = 0;
    int top = 0;
};

TEST_F(X11Clipboard, CopyOutlivesProgramUntilSomethingElseIsCopied)
{
    startAndCopy();
    endThroughConfirmation();
    // The program has been reaped by now, so these answers must come from another process that
    // took over the copy.
    EXPECT_EQ(paste("text/plain;charset=Shift_JIS"), kFace);
    EXPECT_EQ(paste("UTF8_STRING"), "(・ソ・)");
    EXPECT_EQ(paste("text/plain"), "(・ソ・)");

    // xclip stays in the background to serve its text, so its output must not be our pipe. Its
    // taking the clipboard is the signal for the keeper to end.
    run({"xclip", "-i", "-selection", "clipboard"}, env, "something else", false);
    EXPECT_EQ(paste("UTF8_STRING"), "something else");
    EXPECT_TRUE(noProgramLeftWithin(5s)) << "the keeper did not end when the clipboard moved on";
}

TEST_F(X11Clipboard, AUnicodeFaceOutlivesProgramWithItsBytes)
{
    // A face code page 932 cannot hold, from a UTF-8 dictionary export.
    const std::string face = "\u0295\u2022\u1D25\u2022\u0294";
    // SetUp() wrote files for the Shift_JIS face; they are replaced before the program starts and
    // reads them.
    writeBytes(dir.file("config/Kirinoha.conf"),
               "[Nikoriba]\r\nBunruiFile=" + dir.file("k.bnr") + "\r\nKaoFile=" + dir.file("k.txt")
                   + "\r\nFepKind=Mozc\r\n");
    writeBytes(dir.file("k.txt"), "kao\t" + face + "\t\u9854\u6587\u5B57\t\n");
    // startAndCopy() compares in this type. The face has no Shift_JIS form, so the default type
    // would never match. In UTF-8 it is 2 + 3 + 3 + 3 + 2 = 13 bytes.
    copyType = "UTF8_STRING";
    copied = face;
    startAndCopy();
    endThroughConfirmation();
    EXPECT_EQ(paste("UTF8_STRING"), face);
    EXPECT_EQ(paste("text/plain;charset=utf-8"), face);
    // TARGETS is the list of types the clipboard's owner offers.
    EXPECT_EQ(paste("TARGETS").find("Shift_JIS"), std::string::npos) << "a Shift_JIS form it cannot have";
}

TEST_F(X11Clipboard, NothingStaysWhenAnotherProgramOwnsTheClipboard)
{
    startAndCopy();
    // The clipboard must change hands while the program still runs, and the next line makes sure
    // it did before the exit begins.
    run({"xclip", "-i", "-selection", "clipboard"}, env, "newer", false);
    ASSERT_EQ(paste("UTF8_STRING"), "newer");
    endThroughConfirmation();
    EXPECT_TRUE(noProgramLeftWithin(2s))
        << "a process was left although the program did not own the clipboard";
    EXPECT_EQ(paste("UTF8_STRING"), "newer");
}

TEST_F(X11Clipboard, CopyOutlivesProgramWhenTheClipboardManagerKeepsNothing)
{
    // Being local to the test, the manager disconnects before TearDown() stops the server.
    IdleClipboardManager manager(display);
    ASSERT_TRUE(manager.owns());
    startAndCopy();
    endThroughConfirmation();
    // Without this the test could pass with the manager never asked, and would then prove no more
    // than the first one.
    EXPECT_GT(manager.requests(), 0) << "the copy was not offered to the manager";
    EXPECT_EQ(paste("text/plain;charset=Shift_JIS"), kFace);
    EXPECT_EQ(paste("UTF8_STRING"), "(・ソ・)");

    run({"xclip", "-i", "-selection", "clipboard"}, env, "something else", false);
    EXPECT_EQ(paste("UTF8_STRING"), "something else");
    EXPECT_TRUE(noProgramLeftWithin(5s)) << "the keeper did not end when the clipboard moved on";
}

} // namespace
