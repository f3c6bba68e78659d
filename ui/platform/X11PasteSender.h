#pragma once

#include "ui/platform/PasteSender.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <QTimer>
#include <memory>

class QWidget;
struct _XDisplay;

// The paste keystroke on X11, XWayland included: the focus goes back to the
// window that had it before ours came up, and XTest types the key once that
// window has it.
class X11PasteSender : public PasteSender
{
public:
    // None without an X display or the XTest extension.
    static std::unique_ptr<X11PasteSender> create(QWidget* window);

    void rememberTarget() override;
    [[nodiscard]] QString targetClass() const override;
    void paste(PasteKey key, std::function<void(const QString& failure)> done) override;

    // How long the target may take to get the focus.
    static constexpr int FocusTimeoutMs = 1000;

private:
    using XWindow = unsigned long;

    X11PasteSender(_XDisplay* display, QWidget* window);

    XWindow activeWindow() const;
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
    QTimer m_poll;
    QDeadlineTimer m_deadline;
    PasteKey m_key = PasteKey::CtrlV;
    std::function<void(const QString&)> m_done;
};
