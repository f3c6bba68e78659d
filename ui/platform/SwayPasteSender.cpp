/*
 * Pastes by running swaymsg and wtype as child processes and reading sway's window tree as JSON.
 * rememberTarget() stores the focused window; paste() then repeats focusStep(), which requests the
 * focus, reads the tree again and types only once that window is seen to be focused. Each program
 * run blocks the calling thread, while the pauses between looks go through the event loop. The
 * outcome reaches the caller through done, an empty string meaning success.
 */
#include "ui/platform/SwayPasteSender.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTimer>
#include <utility>

namespace {

// Each swaymsg or wtype run; the window waits for it.
constexpr int kRunLimitMs = 1000;
// How long the remembered window may take to get the focus.
constexpr int kFocusLimitMs = 1000;
constexpr int kPollMs = 50;

const QStringList kGetTree{QStringLiteral("-t"), QStringLiteral("get_tree")};

// Searches depth first and stops at the first node marked focused, tiled children before floating
// ones. A missing list reads as an empty array, which ends the recursion at the leaves.
std::optional<QJsonObject> findFocused(const QJsonObject& node)
{
    if (node.value(QLatin1String("focused")).toBool())
        return node;
    for (const char* children : {"nodes", "floating_nodes"}) {
        const QJsonArray array = node.value(QLatin1String(children)).toArray();
        for (const QJsonValue& child : array) {
            if (auto found = findFocused(child.toObject()))
                return found;
        }
    }
    return std::nullopt;
}

} // namespace

SwayPasteSender::SwayPasteSender()
    : SwayPasteSender(QStringLiteral("swaymsg"), QStringLiteral("wtype"))
{
}

SwayPasteSender::SwayPasteSender(QString swaymsg, QString wtype)
    : m_swaymsg(std::move(swaymsg))
    , m_wtype(std::move(wtype))
{
}

// Text that is not JSON parses to a null document, which is no object either, so one check covers
// both.
std::optional<SwayPasteSender::Window> SwayPasteSender::focusedWindow(const QByteArray& tree)
{
    const QJsonDocument document = QJsonDocument::fromJson(tree);
    if (!document.isObject())
        return std::nullopt;
    const std::optional<QJsonObject> node = findFocused(document.object());
    if (!node)
        return std::nullopt;
    // Workspaces and outputs take the focus when they hold no window.
    const QString type = node->value(QLatin1String("type")).toString();
    if (type != QLatin1String("con") && type != QLatin1String("floating_con"))
        return std::nullopt;
    Window window;
    // A missing or null number reads as 0, so a split container without a pid is turned down by
    // the check at the end.
    window.conId = node->value(QLatin1String("id")).toInteger();
    window.pid = node->value(QLatin1String("pid")).toInteger();
    window.appClass = node->value(QLatin1String("app_id")).toString();
    // A null or missing app_id reads as an empty string, which sends XWayland windows on to their
    // X class.
    if (window.appClass.isEmpty()) {
        window.appClass = node->value(QLatin1String("window_properties"))
                              .toObject()
                              .value(QLatin1String("class"))
                              .toString();
    }
    // A container of several windows is no window to type into.
    if (window.conId <= 0 || window.pid <= 0)
        return std::nullopt;
    return window;
}

// With ownPid 500 and an earlier window of pid 900, a tree focused on pid 500 gives back the
// window of 900, and one focused on pid 700 gives that window. An empty workspace gives none, so
// the earlier one is dropped.
std::optional<SwayPasteSender::Window> SwayPasteSender::nextTarget(const QByteArray& tree, qint64 ownPid,
                                                                   const std::optional<Window>& earlier)
{
    std::optional<Window> focused = focusedWindow(tree);
    // Summoned again while our window has the focus: the window the user
    // typed in is still the one before.
    if (focused && focused->pid == ownPid)
        return earlier;
    return focused;
}

QStringList SwayPasteSender::wtypeArguments(PasteKey key)
{
    // Splits at each space, so no single argument may contain one. For Ctrl+V, -M presses ctrl, v
    // is typed, -m releases ctrl, and -k sends the closing Shift_L.
    const auto words = [](QLatin1String line) { return QString(line).split(QLatin1Char(' ')); };
    switch (key) {
    case PasteKey::CtrlV:
        return words(QLatin1String("-M ctrl v -m ctrl -k Shift_L"));
    case PasteKey::CtrlShiftV:
        return words(QLatin1String("-M ctrl -M shift v -m shift -m ctrl -k Shift_L"));
    case PasteKey::ShiftInsert:
        return words(QLatin1String("-M shift -k Insert -m shift -k Shift_L"));
    }
    return {};
}

// Blocks until the program ends; callers take an empty error as success. Starting and finishing
// have a limit each, so a slow run can hold the caller for about twice kRunLimitMs, plus the wait
// after a kill.
SwayPasteSender::Run SwayPasteSender::run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(program, arguments);
    Run result;
    if (!process.waitForStarted(kRunLimitMs)) {
        result.error = QStringLiteral("%1 could not be started: %2").arg(program, process.errorString());
        return result;
    }
    // Gives the child end-of-file on its input, so it cannot sit waiting for data that never
    // comes.
    process.closeWriteChannel();
    if (!process.waitForFinished(kRunLimitMs)) {
        process.kill();
        // Lets the killed child end before the local QProcess is destroyed, which must not happen
        // while it runs.
        process.waitForFinished(kRunLimitMs);
        result.error = QStringLiteral("%1 did not finish in time").arg(program);
        return result;
    }
    result.finished = process.exitStatus() == QProcess::NormalExit;
    result.exitCode = process.exitCode();
    result.output = process.readAllStandardOutput();
    // The crash is tested first because an exit code means something only after a normal exit.
    if (!result.finished)
        result.error = QStringLiteral("%1 crashed").arg(program);
    else if (result.exitCode != 0)
        result.error = QStringLiteral("%1 failed: %2")
                           .arg(program, QString::fromLocal8Bit(process.readAllStandardError()).trimmed());
    return result;
}

void SwayPasteSender::rememberTarget()
{
    const Run tree = run(m_swaymsg, kGetTree);
    if (!tree.error.isEmpty()) {
        // Without a readable tree the old target is dropped too, so paste() reports a failure
        // instead of using a window that may be out of date.
        m_target.reset();
        return;
    }
    m_target = nextTarget(tree.output, QCoreApplication::applicationPid(), m_target);
}

QString SwayPasteSender::targetClass() const
{
    return m_target ? m_target->appClass : QString();
}

// The first step runs at once, so done may be called before paste() returns.
void SwayPasteSender::paste(PasteKey key, std::function<void(const QString& failure)> done)
{
    if (!m_target) {
        done(QStringLiteral("the window to paste into is not known"));
        return;
    }
    QElapsedTimer since;
    since.start();
    focusStep(key, done, since);
}

void SwayPasteSender::focusStep(PasteKey key, const std::function<void(const QString&)>& done,
                                const QElapsedTimer& since)
{
    // Asked again at each look: our window going away may move the focus
    // after the first request.
    const Run focus = run(m_swaymsg, {QStringLiteral("[con_id=%1] focus").arg(m_target->conId)});
    if (!focus.error.isEmpty()) {
        // sway answers a criteria that matches nothing with a failure.
        done(QStringLiteral("the window to paste into is gone (%1)").arg(focus.error));
        return;
    }
    const Run tree = run(m_swaymsg, kGetTree);
    // A failed read counts as not focused yet, and is tried again until the limit.
    const std::optional<Window> focused = tree.error.isEmpty() ? focusedWindow(tree.output) : std::nullopt;
    // wtype types into whatever has the focus, so the tree must confirm the target first.
    if (focused && focused->conId == m_target->conId && focused->pid != QCoreApplication::applicationPid()) {
        const Run typed = run(m_wtype, wtypeArguments(key));
        done(typed.error);
        return;
    }
    // Tested after the look, so at least one is made. The time the programs take counts as well,
    // which leaves at most about 1000 / 50 = 20 pauses.
    if (since.elapsed() >= kFocusLimitMs) {
        done(QStringLiteral("the window to paste into did not get the focus"));
        return;
    }
    // done and since are references here, so the lambda copies both; the copied timer keeps its
    // first start, and the limit spans all steps.
    QTimer::singleShot(kPollMs, &m_timers, [this, key, done, since] { focusStep(key, done, since); });
}
