/*
 * Lays out the question asked before the program ends and turns each button into a modal result,
 * mrOk or mrCancel. The main window's FormCloseQuery reads that result and lets the window close
 * on mrOk alone.
 */
#include "ui/forms/CloseConfirmUnit.h"

#include "ui/widgets/DialogLayout.h"

#include <QPushButton>

TCloseConfirm* CloseConfirm = nullptr;

TCloseConfirm::TCloseConfirm(QWidget* parent)
    : TModalDialog(205, 68, parent)
{
    setObjectName(QStringLiteral("CloseConfirm"));
    setWindowTitle(QStringLiteral("終了確認"));
    DialogLayout::bevel(this, 8, 8, 193, 25);
    DialogLayout::label(this, "Label1", 16, 16, QStringLiteral("ニコリバを終了しますか？"));
    OKBtn = DialogLayout::place<QPushButton>(this, "OKBtn", 23, 36, 75, 25);
    OKBtn->setText(QStringLiteral("OK"));
    // Return pressed in the dialog answers OK.
    OKBtn->setDefault(true);
    CancelBtn = DialogLayout::place<QPushButton>(this, "CancelBtn", 103, 36, 75, 25);
    CancelBtn->setText(QStringLiteral("ｷｬﾝｾﾙ"));
    setTabOrder(OKBtn, CancelBtn);
    connect(OKBtn, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
}
