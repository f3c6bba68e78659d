#pragma once

#include "ui/base/PathText.h"
#include "ui/widgets/FileDialog.h"
#include "ui/widgets/ModalDialog.h"

#include <string>

class FormatHint;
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
    // Shown when the face file does not look like the format chosen.
    FormatHint* KaoFormatHint;
    TFileDialog OpenDialog1{TFileDialog::Open};
    TFileDialog SaveDialog1{TFileDialog::Save};

    void Button1Click(QObject* sender);
    void OKBtnClick(QObject* sender);
    // Builds the category file under the format list's text, and tells how
    // many readings it had to leave out, if any.
    void MakeBunruiFile(const std::string& kaoFile, const std::string& bunruiFile);

    // The category file written in this showing, as chosen; empty when none
    // was, so the main window knows whether the file it shows was replaced.
    std::string WrittenFile() const { return m_writtenFile; }

protected:
    void FormActivate() override;

private:
    void showFormatHint();
    bool m_fepKindListEmpty = true;
    PathText::Field m_kaoPath;
    std::string m_writtenFile;
    // The result the dialog closes with once OKBtnClick ends, also when it
    // ends through an error.
    int m_modalResult = 0;
};

extern TOKBottomDlg* OKBottomDlg;
