/*
 * Tells a running Mozc server to read its user dictionary again. The key in the profile folder's
 * session file gives the socket name; then one request goes out, the sending side is closed and
 * the reply is read to its end. With no usable key or a failed connect the result is NoServer,
 * whereas a failed exchange throws. One deadline spans sending and receiving.
 */
#include "core/feed/mozc/MozcReload.h"

#include "core/feed/mozc/ProtoWire.h"
#include "core/io/NikoribaError.h"
#include "core/io/ReadFile.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// IPCPathInfo.key: 32 hexadecimal digits.
constexpr std::uint32_t kPathKey = 1;
// Input.type and its RELOAD.
constexpr std::uint32_t kInputType = 1;
constexpr std::uint64_t kReload = 10;
// Output.error_code and its SESSION_FAILURE.
constexpr std::uint32_t kErrorCode = 11;
constexpr std::uint64_t kSessionFailure = 1;

std::string sessionKey(const std::string& profileFolder)
{
    std::string info;
    if (ReadFileUpTo(profileFolder + "/.session.ipc", 4096, info) != 0)
        return {};
    std::string key;
    if (!ForEachProtoField(info, [&](const ProtoField& field) {
            if (field.number == kPathKey && field.wireType == 2)
                key = field.payload;
        }))
        return {};
    // Anything but 32 lowercase hexadecimal digits is treated as no key. The fixed length also
    // bounds the socket name: 1 + 10 + 32 + 8 = 51 bytes, within the 108 of sun_path on Linux.
    const bool hex = key.size() == 32 && std::all_of(key.begin(), key.end(), [](char c) {
                         return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
                     });
    return hex ? key : std::string();
}

class Socket
{
public:
    Socket()
        : m_fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
    }
    ~Socket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would close the same descriptor twice.
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

bool waitFor(int fd, short events, std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        // Worked out anew on each pass, so a wait cut short by a signal does not start the full
        // time again. Less than a millisecond left rounds down to 0 and counts as passed.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, static_cast<int>(left.count()));
        // poll also wakes for a hang-up or an error; the send or recv that follows then reports
        // it.
        if (n > 0)
            return true;
        if (n < 0 && errno != EINTR)
            return false;
    }
}

NikoribaError reloadFailed()
{
    return NikoribaError("Mozc に辞書を読み直させられませんでした");
}

} // namespace

MozcReloadResult ReloadMozcServer(const std::string& profileFolder, std::chrono::milliseconds timeout)
{
    const std::string key = sessionKey(profileFolder);
    if (key.empty())
        return MozcReloadResult::NoServer;
    // Linux Mozc listens in the abstract namespace: "\0tmp/.mozc.KEY.session".
    const std::string name = std::string(1, '\0') + "tmp/.mozc." + key + ".session";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.data(), name.size());
    const Socket socket;
    if (socket.fd() < 0)
        throw reloadFailed();
    // An abstract name is as long as the length says, so the length must stop at the name's last
    // byte; sizeof address would add trailing zeros and name another socket.
    if (::connect(socket.fd(),
                  reinterpret_cast<const sockaddr*>(&address),
                  static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size()))
        != 0)
        return MozcReloadResult::NoServer; // the file of a server that has ended

    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string request;
    AppendProtoVarint(request, kInputType, kReload);
    std::string_view left = request;
    while (!left.empty()) {
        if (!waitFor(socket.fd(), POLLOUT, deadline))
            throw reloadFailed();
        // MSG_NOSIGNAL turns a server gone mid-request into an errno instead of a SIGPIPE, which
        // by default would end the program.
        const ssize_t n = ::send(socket.fd(), left.data(), left.size(), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            throw reloadFailed();
        }
        left.remove_prefix(static_cast<std::size_t>(n));
    }
    // The server reads the request up to the end of the stream.
    ::shutdown(socket.fd(), SHUT_WR);
    std::string response;
    char buffer[4096];
    for (;;) {
        if (!waitFor(socket.fd(), POLLIN, deadline))
            throw reloadFailed();
        const ssize_t n = ::recv(socket.fd(), buffer, sizeof buffer, 0);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            throw reloadFailed();
        }
        if (n == 0)
            break;
        response.append(buffer, static_cast<std::size_t>(n));
    }
    // An empty reply, one that does not parse and one carrying the session failure code count as
    // failed; other fields are ignored.
    bool failed = response.empty();
    if (!ForEachProtoField(response, [&](const ProtoField& field) {
            if (field.number == kErrorCode && field.wireType == 0 && field.varint == kSessionFailure)
                failed = true;
        }))
        failed = true;
    if (failed)
        throw reloadFailed();
    return MozcReloadResult::Reloaded;
}
