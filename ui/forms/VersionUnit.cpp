/*
 * Builds the version box entirely in its constructor: a raised panel with the icon and three
 * labels, and an OK button below it. The button's click ends the dialog with mrOk, while the key
 * handler swallows Esc and leaves other keys to the base class.
 */
#include "ui/forms/VersionUnit.h"

#include "ui/widgets/DialogLayout.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

// Starts null, and the constructor does not set it.
TAboutBox* AboutBox = nullptr;

TAboutBox::TAboutBox(QWidget* parent)
    : TModalDialog(276, 163, parent)
{
    // Has to come before the pixmap is loaded below: without the registration the ":/nikoriba"
    // path may not resolve and the icon stays blank.
    Q_INIT_RESOURCE(nikoriba); // the picture lives in a static library
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報"));
    Panel1 = DialogLayout::place<QFrame>(this, "Panel1", 8, 8, 257, 113);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setLineWidth(2);
    Panel1->setFocusPolicy(Qt::NoFocus);
    ProgramIcon = DialogLayout::place<QLabel>(Panel1, "ProgramIcon", 8, 8, 70, 70);
    ProgramIcon->setPixmap(QPixmap(QStringLiteral(":/nikoriba/about.png")));
    ProductName = DialogLayout::label(Panel1, "ProductName", 88, 16, QStringLiteral("ニコリバ"));
    Version = DialogLayout::label(Panel1, "Version", 88, 40, QStringLiteral("Version 1.00"));
    Copyright
        = DialogLayout::label(Panel1, "Copyright", 8, 88, QStringLiteral("(C) 2026 Nikoriba developers"));
    OKButton = DialogLayout::place<QPushButton>(this, "OKButton", 111, 132, 75, 25);
    OKButton->setText(QStringLiteral("OK"));
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, [this] { done(mrOk); });
}

void TAboutBox::keyPressEvent(QKeyEvent* event)
{
    // No cancel button here, so Esc does nothing.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    TModalDialog::keyPressEvent(event);
}
