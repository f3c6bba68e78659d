/*
 * Declares the modal box whose ShowModal result decides whether the main window may close.
 */
#pragma once

#include "ui/widgets/ModalDialog.h"

class QPushButton;

// Asks before the program ends.
class TCloseConfirm : public TModalDialog
{
    Q_OBJECT

public:
    explicit TCloseConfirm(QWidget* parent = nullptr);

    QPushButton* OKBtn;
    QPushButton* CancelBtn;
};

extern TCloseConfirm* CloseConfirm;
