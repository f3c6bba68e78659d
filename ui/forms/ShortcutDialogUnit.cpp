/*
 * Builds a modal dialog that takes one key combination and tells the user what OK will do with it
 * on the given desktop. Each edit of the key field runs keyChanged, which refills the sway line
 * through swayLine and key, and FormCloseQuery refuses OK while key gives nothing. The code here
 * only collects the key and registers nothing itself.
 */
#include "ui/forms/ShortcutDialogUnit.h"

#include "ui/base/MessageBox.h"
#include "ui/platform/ShortcutKeyOf.h"
#include "ui/widgets/DialogLayout.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

QString whatOkDoes(ShortcutWay way)
{
    switch (way) {
    case ShortcutWay::Portal:
        return QStringLiteral("デスクトップのグローバルショートカット機能に、このキーでニコリバを呼び出す"
                              "ショートカットを登録します。ニコリバが起動している間だけ働きます。"
                              "キーは後からデスクトップの設定でも変えられます。");
    case ShortcutWay::GnomeKeybinding:
        return QStringLiteral("GNOME の設定の「キーボードショートカット」に、ニコリバを起動するカスタム"
                              "ショートカットを追加します（既にあれば、そのキーを変えます）。ほかの"
                              "ショートカットは変えません。ニコリバが起動していなくても働きます。");
    case ShortcutWay::Sway:
        return QStringLiteral("sway の設定ファイル（~/.config/sway/config）に次の行を加え、設定を"
                              "読み直してください。ニコリバからは設定を書き換えません。");
    }
    // Reached only by a value outside the three cases. With no default label, a compiler can warn
    // when a new way is added without its text.
    return {};
}

} // namespace

TShortcutDlg::TShortcutDlg(ShortcutWay way, const QString& command, QWidget* parent)
    : TModalDialog(360, 188, parent)
    , m_way(way)
    , m_command(command)
{
    setObjectName(QStringLiteral("ShortcutDlg"));
    setWindowTitle(QStringLiteral("ショートカットを設定"));
    DialogLayout::bevel(this, 8, 8, 345, 137);
    DialogLayout::label(this, "KeyLbl", 16, 20, QStringLiteral("キー"));
    KeyEdit = DialogLayout::place<QKeySequenceEdit>(this, "KeyEdit", 56, 16, 149, 22);
    KeyEdit->setKeySequence(DefaultKey());
    // Qt calls the Super key Meta.
    DialogLayout::label(this, "MetaLbl", 212, 20, QStringLiteral("Meta は Windows キー"));
    WhatLbl = DialogLayout::place<QLabel>(this, "WhatLbl", 16, 44, 329, 68);
    WhatLbl->setWordWrap(true);
    WhatLbl->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    WhatLbl->setText(whatOkDoes(way));
    SwayLine = DialogLayout::place<QLineEdit>(this, "SwayLine", 16, 116, 249, 22);
    SwayLine->setReadOnly(true);
    CopyBtn = DialogLayout::place<QPushButton>(this, "CopyBtn", 270, 114, 75, 25);
    CopyBtn->setText(QStringLiteral("コピー(&C)"));
    // The line and its button are made for every way and only hidden elsewhere, so keyChanged can
    // fill them without asking which desktop this is.
    SwayLine->setVisible(way == ShortcutWay::Sway);
    CopyBtn->setVisible(way == ShortcutWay::Sway);
    OKBtn = DialogLayout::place<QPushButton>(this, "OKBtn", 197, 155, 75, 25);
    OKBtn->setText(QStringLiteral("OK"));
    OKBtn->setDefault(true);
    CancelBtn = DialogLayout::place<QPushButton>(this, "CancelBtn", 277, 155, 75, 25);
    CancelBtn->setText(QStringLiteral("ｷｬﾝｾﾙ"));
    setTabOrder(KeyEdit, CopyBtn);
    setTabOrder(CopyBtn, OKBtn);
    setTabOrder(OKBtn, CancelBtn);

    connect(KeyEdit, &QKeySequenceEdit::keySequenceChanged, this, [this] { keyChanged(); });
    connect(CopyBtn, &QPushButton::clicked, this, [this] {
        QGuiApplication::clipboard()->setText(SwayLine->text());
    });
    connect(OKBtn, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
    // The default key was set before keySequenceChanged was connected, so that change went
    // unheard; without this call the sway line would start empty.
    keyChanged();
}

QKeySequence TShortcutDlg::DefaultKey()
{
    return QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_K);
}

std::optional<ShortcutKey> TShortcutDlg::key() const
{
    const QKeySequence sequence = KeyEdit->keySequence();
    // An empty sequence has no first key to read, so this check comes before sequence[0].
    if (sequence.isEmpty())
        return std::nullopt;
    const auto key = ShortcutKeyOf(sequence[0]);
    if (!key || !key->IsUsable())
        return std::nullopt;
    return key;
}

QString TShortcutDlg::swayLine() const
{
    const auto chosen = key();
    if (!chosen)
        return {};
    // Both places are filled in one call, so a "%1" or "%2" inside the command is left as it is.
    // Two chained calls could replace it.
    return QStringLiteral("bindsym %1 exec %2").arg(QString::fromStdString(chosen->SwayKeys()), m_command);
}

// A desktop shortcut is one key: the rest of a sequence typed is dropped.
void TShortcutDlg::keyChanged()
{
    const QKeySequence sequence = KeyEdit->keySequence();
    if (sequence.count() > 1) {
        // The shortened sequence is a new value, so the field signals again and this method runs
        // once more, now with one key. Ctrl+K, Ctrl+J becomes Ctrl+K, and that inner run fills the
        // sway line; hence the return.
        KeyEdit->setKeySequence(QKeySequence(sequence[0]));
        return;
    }
    SwayLine->setText(swayLine());
    CopyBtn->setEnabled(!SwayLine->text().isEmpty());
}

bool TShortcutDlg::FormCloseQuery(int result)
{
    // Only OK needs a usable key: a cancelled dialog may close with the field empty.
    if (result != mrOk || key())
        return true;
    MessageBox::show(
        this,
        MessageBox::Error,
        QStringLiteral("Ctrl、Alt、Super（Windows キー）のどれかと組み合わせたキーを選んでください。"),
        QStringLiteral("ｴﾗｰ"));
    return false;
}
