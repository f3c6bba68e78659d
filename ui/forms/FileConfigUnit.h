#pragma once

#include "core/settings/Settings.h"
#include "ui/base/PathText.h"
#include "ui/widgets/FileDialog.h"
#include "ui/widgets/ModalDialog.h"

class FormatHint;
class QComboBox;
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
    // Shown when the face file does not look like the format chosen.
    FormatHint* KaoFormatHint;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    // One chooser serves both browse buttons.
    TFileDialog OpenDialog1{TFileDialog::Open};

    void BunruiRefClick(QObject* sender);
    void KaoRefClick(QObject* sender);

protected:
    void FormActivate() override;
    bool FormCloseQuery(int result) override;
    void FormClose(int result) override;

private:
    void showFormatHint();
    void browse(QLineEdit* field, const QString& filter);

    PathText::Field m_bunruiPath;
    PathText::Field m_kaoPath;

    // Set until the format list is filled, at the first showing.
    bool m_fepKindListEmpty = true;
};

extern TFileConfigDlg* FileConfigDlg;
