// Starts the real program on a virtual X display while it already runs,
// after a copy was killed, and while only its clipboard keeper runs.
#include "tests/system/XvfbProgramTest.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <xcb/xcb.h>

namespace {

using namespace std::chrono_literals;

// Every file under a folder: its kind, permissions, size, modification time
// and, for a plain file, its bytes.
std::map<std::string, std::string> filesUnder(const std::string& root)
{
    std::map<std::string, std::string> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root, error)) {
        struct stat info {};
        if (::lstat(entry.path().c_str(), &info) != 0)
            continue;
        std::string state = std::to_string(info.st_mode) + " " + std::to_string(info.st_size) + " "
                            + std::to_string(info.st_mtim.tv_sec) + "."
                            + std::to_string(info.st_mtim.tv_nsec);
        if (S_ISREG(info.st_mode))
            state += " " + readBytes(entry.path());
        files[entry.path()] = state;
    }
    return files;
}

// Reports every access to the files in the folders given, reads included,
// from the moment it is made.
class FileWatch
{
public:
    explicit FileWatch(const std::vector<std::string>& folders)
        : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        for (const std::string& folder : folders)
            m_folders[::inotify_add_watch(m_fd, folder.c_str(), IN_ALL_EVENTS)] = folder;
    }
    ~FileWatch() { ::close(m_fd); }
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;

    bool watching() const { return m_fd >= 0 && m_folders.count(-1) == 0; }

    // What happened so far, one line per event.
    std::string events()
    {
        std::string report;
        alignas(inotify_event) char buffer[8192];
        for (ssize_t n; (n = ::read(m_fd, buffer, sizeof buffer)) > 0;) {
            for (char* at = buffer; at < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                report += m_folders[event->wd] + "/" + (event->len ? event->name : "") + " 0x";
                char mask[16];
                std::snprintf(mask, sizeof mask, "%x\n", event->mask);
                report += mask;
                at += sizeof(inotify_event) + event->len;
            }
        }
        return report;
    }

private:
    int m_fd;
    std::map<int, std::string> m_folders;
};

class X11OneWindow : public XvfbProgramTest
{
protected:
    void TearDown() override
    {
        if (m_x)
            xcb_disconnect(m_x);
        XvfbProgramTest::TearDown();
    }

    xcb_connection_t* x()
    {
        if (!m_x)
            m_x = xcb_connect(display.c_str(), nullptr);
        return m_x;
    }

    // A window over the whole screen that has the input, as another
    // program's would.
    xcb_window_t coverScreen()
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x())).data;
        const xcb_window_t window = xcb_generate_id(x());
        const uint32_t background[] = {screen->white_pixel};
        xcb_create_window(x(),
                          XCB_COPY_FROM_PARENT,
                          window,
                          screen->root,
                          0,
                          0,
                          screen->width_in_pixels,
                          screen->height_in_pixels,
                          0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual,
                          XCB_CW_BACK_PIXEL,
                          background);
        xcb_map_window(x(), window);
        xcb_set_input_focus(x(), XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        xcb_flush(x());
        // Once the program has seen its window lose the input, the input is
        // taken again: from then on any time the program saw is older than
        // the last change of the input, as after a user's click elsewhere.
        std::this_thread::sleep_for(300ms);
        xcb_set_input_focus(x(), XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        xcb_flush(x());
        return window;
    }

    // Xvfb runs no window manager, so Qt gives a window the input itself
    // (it sends _NET_ACTIVE_WINDOW only to a manager that announces it):
    // the X input focus is what activation leaves.
    xcb_window_t focus()
    {
        xcb_get_input_focus_reply_t* reply
            = xcb_get_input_focus_reply(x(), xcb_get_input_focus(x()), nullptr);
        const xcb_window_t window = reply ? reply->focus : XCB_NONE;
        std::free(reply);
        return window;
    }

    // True when the first window is stacked above the second.
    bool above(xcb_window_t upper, xcb_window_t lower)
    {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x())).data->root;
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(x(), xcb_query_tree(x(), root), nullptr);
        if (!tree)
            return false;
        // Bottom first.
        const xcb_window_t* children = xcb_query_tree_children(tree);
        const int count = xcb_query_tree_children_length(tree);
        int upperAt = -1;
        int lowerAt = -1;
        for (int i = 0; i < count; ++i) {
            if (children[i] == upper)
                upperAt = i;
            if (children[i] == lower)
                lowerAt = i;
        }
        std::free(tree);
        return upperAt > lowerAt && lowerAt >= 0;
    }

    template<typename Condition>
    static bool within(std::chrono::milliseconds limit, Condition condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(20ms);
        }
        return true;
    }

    // Starts the program again; true when it ended with status 0 within a
    // few seconds.
    bool startEndsAtOnce()
    {
        const Process again = startChild({kProgram}, env, {}, false);
        ::close(again.output);
        int status = 0;
        if (!waitExit(again.pid, 5s, &status)) {
            ::kill(again.pid, SIGKILL);
            ::waitpid(again.pid, nullptr, 0);
            return false;
        }
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    // The program's socket in the runtime folder, or empty.
    std::string socketFile()
    {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(dir.file("runtime"), error)) {
            if (entry.is_socket(error))
                return entry.path();
        }
        return {};
    }

    xcb_connection_t* m_x = nullptr;
};

TEST_F(X11OneWindow, ASecondStartBringsTheWindowForwardAndEndsWithoutTouchingAFile)
{
    ASSERT_NO_FATAL_FAILURE(startProgram());
    const xcb_window_t window = static_cast<xcb_window_t>(std::stoul(windowId));
    const xcb_window_t cover = coverScreen();
    ASSERT_TRUE(within(2s, [&] { return focus() == cover && above(cover, window); }));

    const auto files = filesUnder(dir.path());
    {
        FileWatch watch({dir.path(), dir.file("config"), dir.file("runtime")});
        ASSERT_TRUE(watch.watching());
        EXPECT_TRUE(startEndsAtOnce()) << "the second start did not end at once with status 0";
        EXPECT_EQ(watch.events(), "") << "files were touched";
    }
    EXPECT_EQ(filesUnder(dir.path()), files);

    EXPECT_TRUE(within(2s, [&] { return focus() == window; })) << "the window did not get the input";
    EXPECT_TRUE(above(window, cover)) << "the window was not raised";
    EXPECT_EQ(mainWindows(false), std::vector<std::string>{windowId});
    EXPECT_EQ(programProcesses(), std::vector<pid_t>{program.pid});
}

TEST_F(X11OneWindow, AStartWhileTheExitConfirmationIsOpenBringsItForward)
{
    ASSERT_NO_FATAL_FAILURE(startProgram());
    const std::string confirmation = openExitConfirmation();
    ASSERT_FALSE(confirmation.empty()) << "the exit confirmation did not appear";
    const xcb_window_t dialog = static_cast<xcb_window_t>(std::stoul(confirmation));
    const xcb_window_t window = static_cast<xcb_window_t>(std::stoul(windowId));
    const xcb_window_t cover = coverScreen();
    ASSERT_TRUE(within(2s, [&] { return focus() == cover; }));

    EXPECT_TRUE(startEndsAtOnce());
    // The dialog stays in front of its window and has the input: OK ends
    // the program.
    EXPECT_TRUE(within(2s, [&] { return focus() == dialog; })) << "the confirmation did not get the input";
    EXPECT_TRUE(above(dialog, window) && above(window, cover));
    ASSERT_NO_FATAL_FAILURE(confirmExit());
}

TEST_F(X11OneWindow, TheSocketOfAKilledCopyDoesNotStopTheNextStart)
{
    ASSERT_NO_FATAL_FAILURE(startProgram());
    // SIGTERM and SIGHUP end the program as a close does; these end it
    // where it stands.
    for (const int signal : {SIGKILL, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        ::kill(program.pid, signal);
        ::waitpid(program.pid, nullptr, 0);
        program.pid = -1;
        ASSERT_TRUE(within(5s, [&] { return mainWindows(false).empty(); }));
        ASSERT_FALSE(socketFile().empty()) << "the killed copy left no socket";

        ASSERT_NO_FATAL_FAILURE(startProgram());
        // The new copy answers there now.
        EXPECT_TRUE(startEndsAtOnce());
        EXPECT_EQ(mainWindows(false), std::vector<std::string>{windowId});
    }
}

TEST_F(X11OneWindow, AStartWhileOnlyTheClipboardKeeperRunsOpensAWindow)
{
    ASSERT_NO_FATAL_FAILURE(startAndCopy());
    ASSERT_NO_FATAL_FAILURE(endThroughConfirmation());
    ASSERT_EQ(programProcesses().size(), 1u) << "no keeper serves the copy";
    EXPECT_EQ(socketFile(), "") << "the socket outlived the window";

    ASSERT_NO_FATAL_FAILURE(startProgram());
    EXPECT_EQ(programProcesses().size(), 2u);
    EXPECT_EQ(paste("text/plain;charset=Shift_JIS"), kFace);
}

TEST_F(X11OneWindow, ASecondStartHandsOnItsStartupIdAndEndsItsStartup)
{
    ASSERT_NO_FATAL_FAILURE(startProgram());
    const xcb_window_t window = static_cast<xcb_window_t>(std::stoul(windowId));
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x())).data;
    // A launcher's monitor: startup messages come to the root window.
    const uint32_t mask[] = {XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_change_window_attributes(x(), screen->root, XCB_CW_EVENT_MASK, mask);
    const auto atom = [&](const std::string& name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            x(), xcb_intern_atom(x(), 0, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
        const xcb_atom_t found = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return found;
    };
    const xcb_atom_t begin = atom("_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = atom("_NET_STARTUP_INFO");
    xcb_flush(x());
    ASSERT_TRUE(coverScreen() != XCB_NONE);

    // Longer than one piece of a message.
    const std::string id = "launcher-1234-host-nikoriba-0_TIME4242";
    setVariable("DESKTOP_STARTUP_ID", id);
    EXPECT_TRUE(startEndsAtOnce());
    EXPECT_TRUE(within(2s, [&] { return focus() == window; })) << "the window did not get the input";

    std::string message;
    const bool ended = within(2s, [&] {
        while (xcb_generic_event_t* event = xcb_poll_for_event(x())) {
            const auto* client = reinterpret_cast<const xcb_client_message_event_t*>(event);
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE && client->format == 8
                && (client->type == begin || client->type == more)) {
                if (client->type == begin)
                    message.clear();
                const auto* data = reinterpret_cast<const char*>(client->data.data8);
                message.append(data, strnlen(data, 20));
            }
            std::free(event);
        }
        return message.find('"', message.find("ID=\"") + 4) != std::string::npos;
    });
    EXPECT_TRUE(ended) << "no end of the startup: \"" << message << "\"";
    EXPECT_EQ(message, "remove: ID=\"" + id + "\"");

    xcb_get_property_reply_t* property = xcb_get_property_reply(
        x(), xcb_get_property(x(), 0, window, atom("_NET_STARTUP_ID"), atom("UTF8_STRING"), 0, 256), nullptr);
    ASSERT_NE(property, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(xcb_get_property_value(property)),
                          static_cast<std::size_t>(xcb_get_property_value_length(property))),
              id);
    std::free(property);
}

} // namespace
