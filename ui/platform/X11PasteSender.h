#pragma once

#include "ui/platform/PasteSender.h"

#include <QAbstractNativeEventFilter>
#include <QDeadlineTimer>
#include <QPointer>
#include <QTimer>
#include <memory>

class QWidget;
struct _XDisplay;

// The paste keystroke on X11, XWayland included: the focus goes back to the
// window that had it before ours came up, and XTest types the key once that
// window has it. Under a window manager that keeps _NET_ACTIVE_WINDOW, the
// target is the window that was active when ours became active, however
// that came about (a second start, the task bar, Alt+Tab, a click).
class X11PasteSender : public PasteSender, public QAbstractNativeEventFilter
{
public:
    // None without an X display or the XTest extension.
    static std::unique_ptr<X11PasteSender> create(QWidget* window);

    void rememberTarget() override;
    [[nodiscard]] QString targetClass() const override;
    void paste(PasteKey key, std::function<void(const QString& failure)> done) override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    // How long the target may take to get the focus.
    static constexpr int FocusTimeoutMs = 1000;

private:
    using XWindow = unsigned long;

    X11PasteSender(_XDisplay* display, QWidget* window);

    XWindow activeWindow() const;
    void activeWindowChanged();
    void setTarget(XWindow window, const QString& windowClass);
    bool hasWindowManager() const;
    bool isOurs(XWindow window) const;
    bool exists(XWindow window) const;
    bool holdsFocus() const;
    QString classOf(XWindow window) const;
    XWindow parentOf(XWindow window) const;
    void typeKey(PasteKey key) const;
    void finish(const QString& failure);

    _XDisplay* m_display;
    XWindow m_root;
    QPointer<QWidget> m_window;
    XWindow m_target = 0;
    QString m_class;
    unsigned long m_activeAtom = 0;
    // _NET_ACTIVE_WINDOW as last seen, and the class of that window when it
    // was another program's.
    XWindow m_lastActive = 0;
    QString m_lastActiveClass;
    bool m_lastActiveOurs = false;
    QTimer m_poll;
    QDeadlineTimer m_deadline;
    PasteKey m_key = PasteKey::CtrlV;
    std::function<void(const QString&)> m_done;
};
