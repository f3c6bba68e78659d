/*
 * Declares a dialog whose constructor fills in the child widget pointers, and whose key handler
 * overrides the base class to ignore Esc.
 */
#pragma once

#include "ui/widgets/ModalDialog.h"

class QFrame;
class QLabel;
class QPushButton;

// The version information box.
class TAboutBox : public TModalDialog
{
    Q_OBJECT

public:
    explicit TAboutBox(QWidget* parent = nullptr);

    QFrame* Panel1;
    QLabel* ProgramIcon;
    QLabel* ProductName;
    QLabel* Version;
    QLabel* Copyright;
    QPushButton* OKButton;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

extern TAboutBox* AboutBox;
