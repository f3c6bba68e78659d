#pragma once

#include "ui/platform/PasteSender.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

// Pastes on wlroots compositors (sway): swaymsg gives the focus back, wtype
// types the key through the virtual-keyboard protocol.
class SwayPasteSender : public PasteSender
{
public:
    // A window as sway's tree shows it.
    struct Window {
        qint64 conId = 0;
        qint64 pid = 0;
        QString appClass; // app_id, or the X class of an XWayland window
        bool operator==(const Window&) const = default;
    };

    SwayPasteSender();
    // The seam for tests: other swaymsg and wtype executables.
    SwayPasteSender(QString swaymsg, QString wtype);

    void rememberTarget() override;
    [[nodiscard]] QString targetClass() const override;
    void paste(PasteKey key, std::function<void(const QString& failure)> done) override;

    // The focused window of a get_tree answer; none when a workspace or
    // nothing has the focus, or the answer is not sway's tree.
    [[nodiscard]] static std::optional<Window> focusedWindow(const QByteArray& tree);
    // The target after a look at the tree: the focused window, or the one
    // kept before while our own window (ownPid) has the focus.
    [[nodiscard]] static std::optional<Window> nextTarget(const QByteArray& tree, qint64 ownPid,
                                                          const std::optional<Window>& earlier);
    // wtype's arguments for a key. Each run of wtype uploads a keymap of only
    // the keys it sends, and GTK 3 ignores that keymap's highest keycode, so
    // a harmless Shift_L goes last to take it.
    [[nodiscard]] static QStringList wtypeArguments(PasteKey key);

private:
    struct Run {
        bool finished = false; // started and ended within the limit
        int exitCode = -1;
        QByteArray output;
        QString error;
    };
    [[nodiscard]] static Run run(const QString& program, const QStringList& arguments);
    void focusStep(PasteKey key, const std::function<void(const QString&)>& done, const QElapsedTimer& since);

    QString m_swaymsg;
    QString m_wtype;
    std::optional<Window> m_target;
    // Owns the polling timers, so none runs after the sender has gone.
    QObject m_timers;
};
