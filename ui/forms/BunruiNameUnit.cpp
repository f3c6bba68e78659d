/*
 * Builds a small modal box with one text field and ends it with mrOk or mrCancel. The typed text
 * stays in the field, where the caller reads it once the dialog has closed; nothing is checked
 * here. Events of the field pass through eventFilter first, which turns the input method on when
 * the focus arrives.
 */
#include "ui/forms/BunruiNameUnit.h"

#include "ui/widgets/DialogLayout.h"

#include <QEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QLineEdit>
#include <QPushButton>

TBunruiNameDlg* BunruiNameDlg = nullptr;

TBunruiNameDlg::TBunruiNameDlg(QWidget* parent)
    : TModalDialog(224, 97, parent)
{
    setObjectName(QStringLiteral("BunruiNameDlg"));
    setWindowTitle(QStringLiteral("分類追加"));
    DialogLayout::bevel(this, 8, 8, 209, 41);
    DialogLayout::label(this, "Label1", 16, 24, QStringLiteral("分類名称"));
    BunruiName = DialogLayout::place<QLineEdit>(this, "BunruiName", 72, 16, 121, 20);
    OKBtn = DialogLayout::place<QPushButton>(this, "OKBtn", 39, 60, 75, 25);
    OKBtn->setText(QStringLiteral("OK"));
    OKBtn->setDefault(true);
    CancelBtn = DialogLayout::place<QPushButton>(this, "CancelBtn", 119, 60, 75, 25);
    CancelBtn->setText(QStringLiteral("ｷｬﾝｾﾙ"));
    setTabOrder(BunruiName, OKBtn);
    setTabOrder(OKBtn, CancelBtn);
    // eventFilter sees the field's FocusIn only because of this call.
    BunruiName->installEventFilter(this);
    connect(OKBtn, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

bool TBunruiNameDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Names are typed in Japanese: bring the input method up whenever the
    // field takes the focus, also after the user put it away.
    if (watched == BunruiName && event->type() == QEvent::FocusIn) {
        BunruiName->setAttribute(Qt::WA_InputMethodEnabled, true);
        QGuiApplication::inputMethod()->show();
    }
    // Passed on, not swallowed: the field still has to take the focus itself.
    return TModalDialog::eventFilter(watched, event);
}
