#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// A headless sway of a test's own, in a folder of the test's own with a
// private runtime folder. As root its children run as nobody: sway refuses
// root. Ending it ends every process of the session, wl-copy's servers too.
class SwaySession
{
public:
    struct Child {
        pid_t pid = -1;
        int input = -1;  // a pipe to its standard input, or -1
        int output = -1; // a pipe from its standard output, or -1
    };

    // Makes run/ and home/ (mode 0700) in the folder at path.
    explicit SwaySession(const std::string& path);
    ~SwaySession();
    SwaySession(const SwaySession&) = delete;
    SwaySession& operator=(const SwaySession&) = delete;

    // Hands the folder and all in it to nobody when root; why it cannot, or
    // why nobody cannot reach it, else empty.
    std::string handOver();

    // A copy in bin/ of the program or file at path, for the session's user
    // may not reach the build tree (a checkout in a private home); the path
    // itself when the user is ours. Empty when it cannot be copied.
    std::string reachable(const std::string& path);
    // Why the session's user cannot run the program at path, else empty.
    std::string cannotRun(const std::string& path) const;

    // Starts sway with that configuration, and waits for its Wayland
    // socket, its IPC socket and, with xwayland, its X display. Why it did
    // not come up, else empty.
    std::string start(const std::string& config, bool xwayland);

    // Starts a program as the session's user, in its home, with exactly that
    // environment.
    // Standard input and output are pipes where asked, else /dev/null;
    // standard error goes to errorOutput or /dev/null.
    Child spawn(const std::vector<std::string>& args, const std::vector<std::string>& environment,
                bool pipeIn, bool pipeOut, int errorOutput = -1, bool ownGroup = false) const;

    // HOME, XDG_RUNTIME_DIR, LANG, PATH and the sanitizers' settings.
    std::vector<std::string> baseEnvironment() const;
    // That, with WAYLAND_DISPLAY, SWAYSOCK and (with XWayland) DISPLAY.
    std::vector<std::string> environment() const;

    bool dropPrivileges = false;
    const std::string folder;
    const std::string runtime;
    const std::string home;
    std::string waylandDisplay;
    std::string swaySocket;
    std::string display; // ":N" with XWayland

private:
    void stop();

    Child m_sway;
    int m_xNumber = -1;
    // The sanitizers' settings as the session's user gets them.
    std::vector<std::string> m_sanitizers;
};

std::string readFile(const std::string& path);
