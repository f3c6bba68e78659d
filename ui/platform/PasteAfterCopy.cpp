#include "ui/platform/PasteAfterCopy.h"

#include "core/paste/PasteKeyRule.h"
#include "core/settings/Settings.h"
#include "ui/platform/PasteLog.h"
#include "ui/platform/PortalPasteSender.h"
#include "ui/platform/SwayPasteSender.h"
#include "ui/platform/X11PasteSender.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QWidget>
#include <algorithm>

namespace {

const QString kCopyOnly = QStringLiteral("この環境では貼り付けできないため、コピーのみ行いました。");
const QString kOnClipboard = QStringLiteral("顔文字はクリップボードにあります。");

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

PasteAfterCopy::Way PasteAfterCopy::choose(const DesktopSession& session, bool wtypeOnPath)
{
    if (session.platform == QLatin1String("xcb"))
        return Way::X11;
    if (session.platform != QLatin1String("wayland"))
        return Way::None;
    if (!session.swaySocket.isEmpty() && wtypeOnPath)
        return Way::Sway;
    if (namesDesktop(session.currentDesktop, QLatin1String("GNOME"))
        || namesDesktop(session.currentDesktop, QLatin1String("KDE")))
        return Way::Portal;
    return Way::None;
}

PasteKey PasteAfterCopy::keyFor(const QString& targetClass, const std::string& extraTerminals)
{
    return PasteKeyFor(targetClass.toStdString(), extraTerminals);
}

PasteKey PasteAfterCopy::keyFor(Way way, const QString& targetClass, const std::string& extraTerminals)
{
    return way == Way::Portal ? PasteKey::ShiftInsert : keyFor(targetClass, extraTerminals);
}

PasteAfterCopy::PasteAfterCopy(QWidget* window, std::string extraTerminals)
    : m_window(window)
    , m_extraTerminals(std::move(extraTerminals))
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
    const Way way = choose(DesktopSession::current(),
                           !QStandardPaths::findExecutable(QStringLiteral("wtype")).isEmpty());
    if (way == Way::None && !DesktopSession::current().swaySocket.isEmpty())
        qCDebug(pasteLog) << "sway: wtype is not on PATH; a copy will not paste";
    if (m_sender && way == m_way && !m_refused)
        return;
    m_way = way;
    m_refused = false;
    m_told.clear();
    m_sender = makeSender(m_way, m_window);
}

void PasteAfterCopy::paste(const QString& text, Tell tell, NotPasted notPasted)
{
    if (!m_sender || !m_window) {
        qCInfo(pasteLog) << "not pasted: no way to paste in this session";
        copyOnly(kCopyOnly, tell, notPasted);
        return;
    }
    if (m_refused) {
        qCInfo(pasteLog) << "not pasted: the desktop refused before";
        if (notPasted)
            notPasted();
        return;
    }
    const PasteKey key = keyFor(m_way, m_sender->targetClass(), m_extraTerminals);
    if (key == PasteKey::ShiftInsert)
        QGuiApplication::clipboard()->setText(text, QClipboard::Selection);
    // A pick in the desktop's search leaves a hidden window hidden.
    if (m_window->isVisible())
        m_window->showMinimized();
    m_sender->paste(key,
                    [this, tell = std::move(tell), notPasted = std::move(notPasted)](const QString& failure) {
                        if (failure.isEmpty()) {
                            qCDebug(pasteLog) << "pasted";
                            return;
                        }
                        qCInfo(pasteLog) << "not pasted:" << failure;
                        // A portal's refusal stands until the setting is turned on again.
                        // The sender is not let go here: it is still in its own call.
                        if (m_way == Way::Portal)
                            m_refused = true;
                        bringBack();
                        copyOnly(failure + kOnClipboard, tell, notPasted);
                    });
}

// The message goes over the window: a box whose parent is minimised is
// mapped but never seen.
void PasteAfterCopy::bringBack()
{
    if (!m_window)
        return;
    // GNOME raises no minimised window of a client without a token; one
    // mapped anew comes up in front.
    if (QGuiApplication::platformName() == QLatin1String("wayland"))
        m_window->hide();
    m_window->showNormal();
    m_window->raise();
    m_window->activateWindow();
}

void PasteAfterCopy::copyOnly(const QString& why, const Tell& tell, const NotPasted& notPasted)
{
    if (why == m_told) {
        if (notPasted)
            notPasted();
        return;
    }
    m_told = why;
    if (tell)
        tell(why);
}
