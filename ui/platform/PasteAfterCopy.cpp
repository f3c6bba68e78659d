/*
 * Decides how a copied text can be pasted into another program, and falls back to a one-time
 * notice where it can't. choose() maps the session to a Way, reset() builds the matching sender,
 * and rememberTarget() passes through to it. paste() then picks the key from the target's class,
 * minimizes the window and lets the sender work, bringing the window back if a failure is
 * reported.
 */
#include "ui/platform/PasteAfterCopy.h"

#include "core/settings/PasteKeyRule.h"
#include "core/settings/Settings.h"
#include "ui/platform/ClipboardKeeper.h"
#include "ui/platform/PortalPasteSender.h"
#include "ui/platform/SwayPasteSender.h"
#include "ui/platform/X11PasteSender.h"
#include "ui/widgets/MessageBox.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QWidget>
#include <algorithm>

namespace {

const QString kCopyOnly = QStringLiteral("この環境では貼り付けできないため、コピーのみ行いました。");

bool namesDesktop(const QString& currentDesktop, QLatin1String name)
{
    // XDG_CURRENT_DESKTOP names one desktop or several, colon separated.
    const QStringList desktops = currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    // Whole entries are compared, ignoring case: "ubuntu:GNOME" matches "GNOME", but
    // "GNOME-Classic" alone does not.
    return std::ranges::any_of(
        desktops, [name](const QString& desktop) { return desktop.compare(name, Qt::CaseInsensitive) == 0; });
}

std::unique_ptr<PasteSender> makeSender(PasteAfterCopy::Way way, QWidget* window)
{
    switch (way) {
    case PasteAfterCopy::Way::X11:
        return X11PasteSender::create(window);
    case PasteAfterCopy::Way::Sway:
        return std::make_unique<SwayPasteSender>();
    case PasteAfterCopy::Way::Portal:
        return std::make_unique<PortalPasteSender>();
    case PasteAfterCopy::Way::None:
        break;
    }
    return nullptr;
}

} // namespace

// The order matters: an xcb platform gets X11 even when SWAYSOCK is set, and Sway is tried before
// the desktop names. On Wayland with no Sway socket, "ubuntu:GNOME" gives Portal.
PasteAfterCopy::Way PasteAfterCopy::choose(const Session& session)
{
    if (session.platform == QLatin1String("xcb"))
        return Way::X11;
    if (session.platform != QLatin1String("wayland"))
        return Way::None;
    if (!session.swaySocket.isEmpty() && session.wtypeOnPath)
        return Way::Sway;
    if (namesDesktop(session.currentDesktop, QLatin1String("GNOME"))
        || namesDesktop(session.currentDesktop, QLatin1String("KDE")))
        return Way::Portal;
    return Way::None;
}

PasteAfterCopy::Session PasteAfterCopy::currentSession()
{
    // The values are positional, so their order must follow the fields of Session.
    return {QGuiApplication::platformName(),
            qEnvironmentVariable("SWAYSOCK"),
            qEnvironmentVariable("XDG_CURRENT_DESKTOP"),
            !ClipboardKeeper::findOnPath("wtype").empty()};
}

PasteKey PasteAfterCopy::keyFor(const QString& targetClass, const std::string& extraTerminals)
{
    switch (PasteKeyFor(targetClass.toStdString(), extraTerminals)) {
    case PasteKeyKind::CtrlShiftV:
        return PasteKey::CtrlShiftV;
    case PasteKeyKind::ShiftInsert:
        return PasteKey::ShiftInsert;
    case PasteKeyKind::CtrlV:
        break;
    }
    return PasteKey::CtrlV;
}

PasteAfterCopy::PasteAfterCopy(QWidget* window)
    : m_window(window)
{
    reset();
}

PasteAfterCopy::~PasteAfterCopy() = default;

void PasteAfterCopy::rememberTarget()
{
    if (m_sender)
        m_sender->rememberTarget();
}

void PasteAfterCopy::reset()
{
    // A sender at work keeps the target it remembered; one given up on is
    // made anew.
    const Way way = choose(currentSession());
    // Keeping the sender needs all three: one exists, the session still calls for the same way,
    // and it was not refused. With Way::None the sender is null, so the choice simply runs again.
    if (m_sender && way == m_way && !m_refused)
        return;
    m_way = way;
    m_refused = false;
    m_sender = makeSender(m_way, m_window);
}

void PasteAfterCopy::paste(const QString& text)
{
    if (!m_sender || !m_window || m_refused) {
        copyOnly();
        return;
    }
    // The class is read before the window is minimized and the sender starts.
    const PasteKey key = keyFor(m_sender->targetClass(), PasteKeyTerminals);
    // X terminals commonly take Shift+Insert from the primary selection, so the text must be there
    // as well. The ordinary clipboard is not written here; for the other keys the copy has to be
    // on it already.
    if (key == PasteKey::ShiftInsert)
        QGuiApplication::clipboard()->setText(text, QClipboard::Selection);
    // Gets this window out of the way first, so that the focus can return to the target before the
    // key is sent.
    m_window->showMinimized();
    // An empty string means success. After a failure under X11 or Sway the next paste tries again;
    // under Portal, m_refused sends later calls straight to copyOnly() until reset().
    m_sender->paste(key, [this](const QString& failure) {
        if (failure.isEmpty())
            return;
        // A portal's refusal stands until the setting is turned on again.
        // The sender is not let go here: it is still in its own call.
        if (m_way == Way::Portal)
            m_refused = true;
        if (m_window) {
            m_window->showNormal();
            m_window->activateWindow();
        }
        copyOnly();
    });
}

void PasteAfterCopy::copyOnly()
{
    // reset() leaves m_told alone, so the notice appears once per object, however many pastes fall
    // back.
    if (m_told)
        return;
    m_told = true;
    MessageBox::show(m_window, MessageBox::Information, kCopyOnly, QStringLiteral("情報"));
}
