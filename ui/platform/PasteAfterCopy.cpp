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

bool namesDesktop(const QString& currentDesktop, QLatin1String name)
{
    // XDG_CURRENT_DESKTOP names one desktop or several, colon separated.
    const QStringList desktops = currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts);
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
    m_sender = makeSender(m_way, m_window);
}

void PasteAfterCopy::paste(const QString& text, Tell tell)
{
    if (!m_sender || !m_window || m_refused) {
        copyOnly(tell);
        return;
    }
    const PasteKey key = keyFor(m_sender->targetClass(), m_extraTerminals);
    if (key == PasteKey::ShiftInsert)
        QGuiApplication::clipboard()->setText(text, QClipboard::Selection);
    m_window->showMinimized();
    m_sender->paste(key, [this, tell = std::move(tell)](const QString& failure) {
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
        copyOnly(tell);
    });
}

void PasteAfterCopy::copyOnly(const Tell& tell)
{
    if (m_told || !tell)
        return;
    m_told = true;
    tell(kCopyOnly);
}
