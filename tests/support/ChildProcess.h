#pragma once

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Child processes for the tests that run the real program and the desktop's
// tools. Header only: each test binary starts its children its own way.

// The first executable of that name on PATH, or empty.
inline std::string findInPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const std::string candidate = folder + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

struct Process {
    pid_t pid = -1;
    int output = -1; // its standard output, or -1
};

// True when the process ended within the limit.
inline bool waitExit(pid_t pid, std::chrono::milliseconds limit, int* status = nullptr)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int ignored = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        if (::waitpid(pid, status ? status : &ignored, WNOHANG) == pid)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Polls a condition; false when the time is up first.
template<typename Condition>
bool waitFor(std::chrono::milliseconds limit, Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// Reads what a started process prints until it ends; empty when it failed
// or did not end within 10 s (then it is killed).
inline std::string outputOf(Process process)
{
    if (process.pid < 0)
        return {};
    std::string output;
    char block[4096];
    pollfd wait{process.output, POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline && ::poll(&wait, 1, 100) >= 0) {
        if (!(wait.revents & (POLLIN | POLLHUP)))
            continue;
        const ssize_t n = ::read(process.output, block, sizeof block);
        if (n <= 0)
            break;
        output.append(block, static_cast<std::size_t>(n));
    }
    ::close(process.output);
    int status = 0;
    if (!waitExit(process.pid, std::chrono::seconds(10), &status)) {
        ::kill(process.pid, SIGKILL);
        ::waitpid(process.pid, nullptr, 0);
        return {};
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? output : std::string();
}
