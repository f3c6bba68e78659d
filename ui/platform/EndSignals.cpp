/*
 * Carries SIGTERM and SIGHUP from the signal handler to the event loop through a pipe. The handler
 * writes one byte per signal, the notifier wakes on it, and readPipe emits received for each byte
 * read. The write end is a global the handler shares with the object, so two objects at once would
 * overwrite each other's.
 */
#include "ui/platform/EndSignals.h"

#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::array<int, 2> kSignals{SIGTERM, SIGHUP};

// Written by the handler, where only async-signal-safe calls may be made.
volatile std::sig_atomic_t g_write = -1;

extern "C" void onEndSignal(int signal)
{
    // The handler can interrupt code that is about to read errno, and write may change it.
    const int saved = errno;
    const auto number = static_cast<unsigned char>(signal);
    // A full pipe already holds a signal the loop has yet to read.
    [[maybe_unused]] const ssize_t written = ::write(g_write, &number, 1);
    errno = saved;
}

void setAction(int signal, void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, nullptr);
}

} // namespace

EndSignals::EndSignals(QObject* parent)
    : QObject(parent)
{
    int ends[2];
    // O_NONBLOCK keeps the handler from hanging on a full pipe; O_CLOEXEC keeps both ends out of
    // programs started later.
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_read = ends[0];
    g_write = ends[1];
    m_notifier = new QSocketNotifier(m_read, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { readPipe(); });
    // Caught last, once the pipe and its notifier are ready for the first byte.
    for (const int signal : kSignals)
        setAction(signal, onEndSignal);
}

EndSignals::~EndSignals()
{
    if (!m_notifier)
        return;
    // The handlers go before the pipe, so that none writes to a closed descriptor.
    for (const int signal : kSignals)
        setAction(signal, SIG_DFL);
    ::close(g_write);
    g_write = -1;
    ::close(m_read);
}

void EndSignals::readPipe()
{
    unsigned char numbers[16];
    // More than 16 waiting bytes wake the notifier again; a failed read gives -1 and emits
    // nothing.
    const ssize_t count = ::read(m_read, numbers, sizeof numbers);
    for (ssize_t i = 0; i < count; ++i)
        emit received(numbers[i]);
}
