#pragma once

#include "ui/ModalDialog.h"

class QComboBox;
class QLineEdit;
class QPushButton;

// The new category file dialog: builds a fresh category file from a face file.
class TOKBottomDlg : public TModalDialog
{
    Q_OBJECT

public:
    explicit TOKBottomDlg(QWidget* parent = nullptr);

    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QLineEdit* KaoEdt;
    QPushButton* Button1;
    QComboBox* FEPKindCB;
};

extern TOKBottomDlg* OKBottomDlg;
