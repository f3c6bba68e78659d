#pragma once

#include "ui/widgets/ModalDialog.h"

class QLineEdit;
class QPushButton;

// The category name dialog: the name of a category to add, or the new name of
// one to rename. The callers set the caption and read or set the field.
class TBunruiNameDlg : public TModalDialog
{
    Q_OBJECT

public:
    explicit TBunruiNameDlg(QWidget* parent = nullptr);

    QLineEdit* BunruiName;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

extern TBunruiNameDlg* BunruiNameDlg;
