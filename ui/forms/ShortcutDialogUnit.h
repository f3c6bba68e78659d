#pragma once

#include "core/shortcut/ShortcutKey.h"
#include "ui/platform/ShortcutWay.h"
#include "ui/widgets/ModalDialog.h"

#include <QKeySequence>
#include <optional>

class QKeySequenceEdit;
class QLabel;
class QLineEdit;
class QPushButton;

// The shortcut dialog: the key that summons the window from anywhere on the
// desktop, and what OK will do with it on this desktop. On sway it shows
// the line for sway's configuration, with a button that copies it.
class TShortcutDlg : public TModalDialog
{
    Q_OBJECT

public:
    // command: what the desktop runs at the key (GNOME's and sway's).
    TShortcutDlg(ShortcutWay way, const QString& command, QWidget* parent = nullptr);

    // Ctrl+Alt+K: no default key of GNOME 43 (its schemas), of Plasma 5.27
    // (KWin's; its layout switch is Meta+Alt+K), of sway's configuration or
    // of fcitx5, whose QuickPhrase takes Super+; and Super+` (a key the
    // compositor takes never reaches the input method).
    static QKeySequence DefaultKey();

    // The key chosen; nothing for none or one no desktop takes.
    std::optional<ShortcutKey> key() const;
    // "bindsym Mod4+semicolon exec nikoriba"; empty without a usable key.
    QString swayLine() const;

    QKeySequenceEdit* KeyEdit;
    QLabel* WhatLbl;
    QLineEdit* SwayLine;
    QPushButton* CopyBtn;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

protected:
    bool FormCloseQuery(int result) override;

private:
    void keyChanged();

    ShortcutWay m_way;
    QString m_command;
};
