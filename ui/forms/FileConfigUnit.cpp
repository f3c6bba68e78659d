/*
 * Edits the paths of the category and face files and the face file's format. FormActivate fills
 * the fields from the settings at a showing, FormCloseQuery refuses paths the settings file cannot
 * hold, and FormClose stores the fields on OK. The two PathText fields carry a path from show to
 * bytesFor, so both have to be used as a pair. The format hint is refreshed by each change to the
 * face path or the format.
 */
#include "ui/forms/FileConfigUnit.h"

#include "ui/base/Guarded.h"
#include "ui/base/MessageBox.h"
#include "ui/widgets/DialogLayout.h"
#include "ui/widgets/FepKindList.h"
#include "ui/widgets/FormatHint.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

TFileConfigDlg* FileConfigDlg = nullptr;

TFileConfigDlg::TFileConfigDlg(QWidget* parent)
    : TModalDialog(397, 158, parent)
{
    setObjectName(QStringLiteral("FileConfigDlg"));
    setWindowTitle(QStringLiteral("ファイル設定"));
    DialogLayout::bevel(this, 8, 8, 377, 105);
    DialogLayout::label(this, "Label1", 16, 24, QStringLiteral("分類ファイル"));
    BunruiEdt = DialogLayout::place<QLineEdit>(this, "BunruiEdt", 96, 16, 233, 20);
    BunruiRef = DialogLayout::place<QPushButton>(this, "BunruiRef", 336, 16, 41, 25);
    BunruiRef->setText(QStringLiteral("参照"));
    DialogLayout::label(this, "Label2", 16, 56, QStringLiteral("顔文字ファイル"));
    KaoEdt = DialogLayout::place<QLineEdit>(this, "KaoEdt", 96, 48, 233, 20);
    KaoRef = DialogLayout::place<QPushButton>(this, "KaoRef", 336, 48, 41, 25);
    KaoRef->setText(QStringLiteral("参照"));
    DialogLayout::label(this, "Label3", 96, 80, QStringLiteral("形式"));
    FEPKindCB = DialogLayout::place<QComboBox>(this, "FEPKindCB", 128, 80, 57, 20);
    FEPKindCB->setEditable(false);
    // Right of the format list, inside the frame: nothing else moves.
    KaoFormatHint = new FormatHint(this, 192, 74, 189, 36);
    OKBtn = DialogLayout::place<QPushButton>(this, "OKBtn", 127, 124, 75, 25);
    OKBtn->setText(QStringLiteral("OK"));
    OKBtn->setDefault(true);
    CancelBtn = DialogLayout::place<QPushButton>(this, "CancelBtn", 207, 124, 75, 25);
    CancelBtn->setText(QStringLiteral("ｷｬﾝｾﾙ"));

    // Tab goes through both path fields before the browse buttons, not row by row.
    setTabOrder(OKBtn, CancelBtn);
    setTabOrder(CancelBtn, BunruiEdt);
    setTabOrder(BunruiEdt, KaoEdt);
    setTabOrder(KaoEdt, BunruiRef);
    setTabOrder(BunruiRef, KaoRef);
    setTabOrder(KaoRef, FEPKindCB);

    connect(OKBtn, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connectGuarded(BunruiRef, &QPushButton::clicked, this, [this] { BunruiRefClick(BunruiRef); });
    connect(KaoEdt, &QLineEdit::textChanged, this, [this] { showFormatHint(); });
    connect(FEPKindCB, &QComboBox::currentTextChanged, this, [this] { showFormatHint(); });
    connectGuarded(KaoRef, &QPushButton::clicked, this, [this] { KaoRefClick(KaoRef); });
}

void TFileConfigDlg::FormActivate()
{
    // Only at the first showing. The flag drops before the fill, so the list never gets its
    // entries twice.
    if (m_fepKindListEmpty) {
        m_fepKindListEmpty = false;
        FepKindList::fill(FEPKindCB);
        OKBtn->setFocus();
    }
    BunruiEdt->setText(m_bunruiPath.show(BunruiFile));
    KaoEdt->setText(m_kaoPath.show(KaoFile));
    // Setting an unchanged text emits no signal, so the hint cannot rely on the connections alone
    // here.
    FepKindList::select(FEPKindCB, FepKind);
    // The file may have changed since the last showing.
    showFormatHint();
}

void TFileConfigDlg::showFormatHint()
{
    KaoFormatHint->showFor(m_kaoPath.bytesFor(KaoEdt->text()), FEPKindCB->currentText());
}

void TFileConfigDlg::browse(QLineEdit* field, const QString& filter)
{
    // Set anew at each call, since the chooser's last use may have been for the other field.
    OpenDialog1.Filters = QStringList{filter, QStringLiteral("すべて (*)")};
    // absolutePath drops the file's name: /data/faces/a.txt opens the chooser in /data/faces. An
    // empty field names no folder.
    OpenDialog1.InitialDir = field->text().isEmpty() ? QString() : QFileInfo(field->text()).absolutePath();
    // A cancelled chooser leaves the field alone; a chosen face file refreshes the hint through
    // textChanged.
    if (OpenDialog1.Execute(this))
        field->setText(OpenDialog1.FileName);
}

void TFileConfigDlg::BunruiRefClick(QObject*)
{
    browse(BunruiEdt, QStringLiteral("分類ファイル (*.bnr)"));
}

void TFileConfigDlg::KaoRefClick(QObject*)
{
    browse(KaoEdt, QStringLiteral("txtファイル (*.txt)"));
}

bool TFileConfigDlg::FormCloseQuery(int result)
{
    // Leaving without OK stores nothing, so a path that would be refused must not hold the dialog
    // open.
    if (result != mrOk)
        return true;
    // The settings file ends a line at CR or LF: such a path would come back
    // cut, with the rest as a line of its own.
    for (QLineEdit* field : {BunruiEdt, KaoEdt}) {
        // The category path is looked at first, and one box is shown even when both paths hold a
        // break.
        if (field->text().contains(QLatin1Char('\r')) || field->text().contains(QLatin1Char('\n'))) {
            MessageBox::show(this,
                             MessageBox::Error,
                             QStringLiteral("パスに改行を含めることはできません。"),
                             QStringLiteral("ｴﾗｰ"));
            field->setFocus();
            return false;
        }
    }
    return true;
}

void TFileConfigDlg::FormClose(int result)
{
    if (result != mrOk)
        return;
    // Stored as they stand: not trimmed, maybe empty, and a field left as
    // it was shown keeps its bytes.
    SaveSettings(m_bunruiPath.bytesFor(BunruiEdt->text()),
                 m_kaoPath.bytesFor(KaoEdt->text()),
                 FEPKindCB->currentText().toStdString());
}
