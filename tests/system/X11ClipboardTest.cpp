// Runs the real program on a virtual X display, copies a face, ends the
// program through its exit confirmation and pastes the face afterwards.
#include "tests/system/XvfbProgramTest.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <thread>
#include <xcb/xcb.h>

namespace {

using namespace std::chrono_literals;

// Owns CLIPBOARD_MANAGER and keeps nothing, as the window manager of
// XWayland does: it refuses every request it gets.
class IdleClipboardManager
{
public:
    // Any failure returns early with m_owns false and no thread running, so a test has to check
    // owns() before it relies on the refusals.
    explicit IdleClipboardManager(const std::string& display)
        : m_connection(xcb_connect(display.c_str(), nullptr))
    {
        // xcb_connect() returns an object even when it fails, so the error is asked for separately
        // and the destructor can disconnect in either case.
        if (xcb_connection_has_error(m_connection))
            return;
        const char name[] = "CLIPBOARD_MANAGER";
        // The length leaves out the terminating null: sizeof name is 18, the atom's name has 17
        // characters. The 0 before it lets the server create the atom if no client has used it
        // yet.
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, sizeof name - 1, name), nullptr);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        if (!atom || !screen) {
            std::free(atom);
            return;
        }
        const xcb_window_t window = xcb_generate_id(m_connection);
        // A selection owner has to be a window, so this one exists for its id alone. It is never
        // mapped, and an input-only window must have depth and border width 0.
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
        // Waiting for this reply also sends the buffered requests above and proves that the server
        // has handled them. Comparing the owner with our window shows whether the claim succeeded.
        xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
            m_connection, xcb_get_selection_owner(m_connection, atom->atom), nullptr);
        m_owns = owner && owner->owner == window;
        std::free(owner);
        std::free(atom);
        // Started last: m_owns is settled by now, so it needs no atomic, and from here on the
        // thread alone reads events from the connection.
        m_thread = std::thread([this] { refuse(); });
    }
    // The order matters: the thread uses the connection until it is joined, so disconnecting comes
    // last. An idle thread notices m_stop after at most one 50 ms wait.
    ~IdleClipboardManager()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        xcb_disconnect(m_connection);
    }
    // The thread holds this object's address, and a copy would disconnect the same connection
    // twice.
    IdleClipboardManager(const IdleClipboardManager&) = delete;
    IdleClipboardManager& operator=(const IdleClipboardManager&) = delete;

    bool owns() const { return m_owns; }
    int requests() const { return m_requests; }

private:
    void refuse()
    {
        pollfd wait{xcb_get_file_descriptor(m_connection), POLLIN, 0};
        while (!m_stop && !xcb_connection_has_error(m_connection)) {
            // The queue is emptied before the thread sleeps on the socket. XCB may already have
            // read an event into memory, and poll() would not report that one.
            xcb_generic_event_t* event = xcb_poll_for_event(m_connection);
            if (!event) {
                ::poll(&wait, 1, 50);
                continue;
            }
            // The top bit marks an event that another client sent with SendEvent; masking it off
            // lets both kinds match. For example, 0x9e becomes 0x1e, which is 30, a selection
            // request.
            if ((event->response_type & 0x7f) == XCB_SELECTION_REQUEST) {
                const auto* request = reinterpret_cast<xcb_selection_request_event_t*>(event);
                xcb_selection_notify_event_t notify{};
                notify.response_type = XCB_SELECTION_NOTIFY;
                notify.time = request->time;
                notify.requestor = request->requestor;
                notify.selection = request->selection;
                notify.target = request->target;
                // No property means the conversion was refused. The other fields repeat the
                // request, so the requestor can tell which one is being answered.
                notify.property = XCB_ATOM_NONE;
                xcb_send_event(m_connection,
                               0,
                               request->requestor,
                               XCB_EVENT_MASK_NO_EVENT,
                               reinterpret_cast<const char*>(&notify));
                // XCB buffers what it sends; without the flush the requestor would go on waiting
                // for its refusal.
                xcb_flush(m_connection);
                ++m_requests;
            }
            std::free(event);
        }
    }

    xcb_connection_t* m_connection;
    bool m_owns = false;
    // This and m_requests are shared by the test's thread and the refusing one, hence the atomics.
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_requests{0};
    std::thread m_thread;
};

class X11Clipboard : public XvfbProgramTest
{};

TEST_F(X11Clipboard, CopyOutlivesProgramUntilSomethingElseIsCopied)
{
    startAndCopy();
    endThroughConfirmation();
    // One copy is served in several encodings: the Shift_JIS type gives the bytes of kFace, the
    // other two give the same face as UTF-8.
    EXPECT_EQ(paste("text/plain;charset=Shift_JIS"), kFace);
    EXPECT_EQ(paste("UTF8_STRING"), "(・ソ・)");
    EXPECT_EQ(paste("text/plain"), "(・ソ・)");

    // xclip takes the selection over, so the keeper has nothing left to serve and must end.
    runChild({"xclip", "-i", "-selection", "clipboard"}, env, "something else", false);
    EXPECT_EQ(paste("UTF8_STRING"), "something else");
    EXPECT_TRUE(noProgramLeftWithin(5s)) << "the keeper did not end when the clipboard moved on";
}

TEST_F(X11Clipboard, AUnicodeFaceOutlivesProgramWithItsBytes)
{
    // A face code page 932 cannot hold, from a UTF-8 dictionary export.
    const std::string face = "\u0295\u2022\u1D25\u2022\u0294";
    // The settings and the dictionary are written before startAndCopy(), so that the program finds
    // this face when it starts.
    writeBytes(dir.file("config/Kirinoha.conf"),
               "[Nikoriba]\r\nBunruiFile=" + dir.file("k.bnr") + "\r\nKaoFile=" + dir.file("k.txt")
                   + "\r\nFepKind=Mozc\r\n");
    writeBytes(dir.file("k.txt"), "kao\t" + face + "\t\u9854\u6587\u5B57\t\n");
    copyType = "UTF8_STRING";
    copied = face;
    startAndCopy();
    endThroughConfirmation();
    EXPECT_EQ(paste("UTF8_STRING"), face);
    EXPECT_EQ(paste("text/plain;charset=utf-8"), face);
    // TARGETS lists the types the owner offers. An empty answer would pass here too; the two
    // pastes above show that an owner still replies.
    EXPECT_EQ(paste("TARGETS").find("Shift_JIS"), std::string::npos) << "a Shift_JIS form it cannot have";
}

TEST_F(X11Clipboard, NothingStaysWhenAnotherProgramOwnsTheClipboard)
{
    startAndCopy();
    runChild({"xclip", "-i", "-selection", "clipboard"}, env, "newer", false);
    // Asserted before the program ends: if xclip did not own the clipboard yet, a keeper would be
    // right to stay and the test would prove nothing.
    ASSERT_EQ(paste("UTF8_STRING"), "newer");
    endThroughConfirmation();
    EXPECT_TRUE(noProgramLeftWithin(2s))
        << "a process was left although the program did not own the clipboard";
    EXPECT_EQ(paste("UTF8_STRING"), "newer");
}

TEST_F(X11Clipboard, CopyOutlivesProgramWhenTheClipboardManagerKeepsNothing)
{
    // Created before the program starts, so a manager is present when the program ends, and it
    // keeps refusing until the test returns.
    IdleClipboardManager manager(display);
    ASSERT_TRUE(manager.owns());
    startAndCopy();
    endThroughConfirmation();
    // Without a request the refusal was not exercised, and the pastes below would repeat the plain
    // test without a manager.
    EXPECT_GT(manager.requests(), 0) << "the copy was not offered to the manager";
    EXPECT_EQ(paste("text/plain;charset=Shift_JIS"), kFace);
    EXPECT_EQ(paste("UTF8_STRING"), "(・ソ・)");

    runChild({"xclip", "-i", "-selection", "clipboard"}, env, "something else", false);
    EXPECT_EQ(paste("UTF8_STRING"), "something else");
    EXPECT_TRUE(noProgramLeftWithin(5s)) << "the keeper did not end when the clipboard moved on";
}

// An X program on a Wayland session (XWayland): the copy goes to wl-copy,
// and the compositor's bridge carries its Wayland selection to X programs.
// Here, as under KWin while no X window has the focus, nobody takes the X
// selection over: the program must neither wait for that nor leave a keeper
// that X programs would paste from after the next copy. Only when wl-copy
// fails does the keeper serve the X clipboard.
TEST_F(X11Clipboard, OnXWaylandTheCopyGoesToWlCopyAlone)
{
    const struct {
        int wlCopyStatus;
        bool keeperServes;
    } cases[] = {{0, false}, {1, true}};

    const std::string bin = dir.file("bin");
    ::mkdir(bin.c_str(), 0700);
    const char* path = std::getenv("PATH");
    // The stub's folder comes first and hides an installed wl-copy; the old entries stay because
    // the stub calls dirname and cat.
    setVariable("PATH", bin + ":" + (path ? path : "/usr/bin:/bin"));
    setVariable("WAYLAND_DISPLAY", "wayland-elsewhere");
    for (const auto& c : cases) {
        SCOPED_TRACE("wl-copy ending with " + std::to_string(c.wlCopyStatus));
        // The stub records its arguments, one a line, and its input in files beside itself, then
        // ends with the status of the case. The old input file is removed below, so the second
        // case cannot pass on what the first one left.
        writeBytes(bin + "/wl-copy",
                   "#!/bin/sh\n"
                   "dir=$(dirname \"$0\")\n"
                   "printf '%s\\n' \"$@\" > \"$dir/args\"\n"
                   "cat > \"$dir/input\"\n"
                   "exit "
                       + std::to_string(c.wlCopyStatus) + "\n");
        ::chmod((bin + "/wl-copy").c_str(), 0700);
        ::unlink((bin + "/input").c_str());

        startAndCopy();
        endThroughConfirmation();
        EXPECT_EQ(readBytes(bin + "/input"), "(・ソ・)");
        // Two lines mean exactly two arguments: the face travels through standard input and not on
        // the command line.
        EXPECT_EQ(readBytes(bin + "/args"), "--type\ntext/plain;charset=utf-8\n");
        // Ending takes a fraction of that; waiting for the X selection to
        // move takes all of it and more.
        EXPECT_LT(quitTook, 3s);
        if (c.keeperServes) {
            EXPECT_EQ(paste("text/plain;charset=Shift_JIS"), kFace);
            EXPECT_EQ(paste("UTF8_STRING"), "(・ソ・)");
            runChild({"xclip", "-i", "-selection", "clipboard"}, env, "something else", false);
            EXPECT_EQ(paste("UTF8_STRING"), "something else");
            EXPECT_TRUE(noProgramLeftWithin(5s)) << "the keeper did not end when the clipboard moved on";
        } else {
            EXPECT_TRUE(programProcesses().empty()) << "a keeper was started beside wl-copy";
            EXPECT_EQ(paste("UTF8_STRING"), "") << "the X clipboard is still served";
        }
        // A failed expectation does not end the loop, so a process left by one case is killed here
        // before it can serve the clipboard in the next.
        for (pid_t pid : programProcesses())
            ::kill(pid, SIGKILL);
    }
}

} // namespace
