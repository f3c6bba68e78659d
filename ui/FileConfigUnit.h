#pragma once

#include "core/Settings.h"
#include "ui/ModalDialog.h"

class QComboBox;
class QFileDialog;
class QLineEdit;
class QPushButton;

// The file settings dialog: the category file, the face file and its format.
class TFileConfigDlg : public TModalDialog
{
    Q_OBJECT

public:
    explicit TFileConfigDlg(QWidget* parent = nullptr);

    QLineEdit* BunruiEdt;
    QPushButton* BunruiRef;
    QLineEdit* KaoEdt;
    QPushButton* KaoRef;
    QComboBox* FEPKindCB;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
};

extern TFileConfigDlg* FileConfigDlg;
