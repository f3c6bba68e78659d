/*
 * Asks for a face file and its format, then for the place of a new category file, and has the core
 * build the one from the other. FormActivate loads the fields from the settings at a showing;
 * OKBtnClick opens the save chooser and hands both paths to MakeBunruiFile, which reports the
 * readings left out. The outcome travels by two members: m_modalResult, with which the dialog
 * closes, and m_writtenFile, which the main window reads after the close.
 */
#include "ui/forms/BunruiMakeUnit.h"

#include "core/bunrui/BunruiGenerator.h"
#include "core/settings/Settings.h"
#include "ui/base/Application.h"
#include "ui/base/Guarded.h"
#include "ui/base/MessageBox.h"
#include "ui/widgets/DialogLayout.h"
#include "ui/widgets/FepKindList.h"
#include "ui/widgets/FormatHint.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

TOKBottomDlg* OKBottomDlg = nullptr;

namespace {

// A reading as the message shows it: a control character, which would
// break the line or show nothing, as its picture (␍, ␊).
QString shownYomi(const std::string& yomi)
{
    QString text = QString::fromUtf8(yomi);
    for (QChar& c : text) {
        // The control pictures stand in code order from U+2400, so a tab, 0x09, becomes U+2409;
        // DEL has its own at U+2421.
        if (c.unicode() < 0x20)
            c = QChar(0x2400 + c.unicode());
        else if (c.unicode() == 0x7F)
            c = QChar(0x2421);
    }
    return text;
}

} // namespace

TOKBottomDlg::TOKBottomDlg(QWidget* parent)
    : TModalDialog(418, 127, parent)
{
    setObjectName(QStringLiteral("OKBottomDlg"));
    setWindowTitle(QStringLiteral("分類ファイル作成"));
    OKBtn = DialogLayout::place<QPushButton>(this, "OKBtn", 135, 92, 75, 25);
    OKBtn->setText(QStringLiteral("作成"));
    OKBtn->setDefault(true);
    CancelBtn = DialogLayout::place<QPushButton>(this, "CancelBtn", 215, 92, 75, 25);
    CancelBtn->setText(QStringLiteral("ｷｬﾝｾﾙ"));
    DialogLayout::bevel(this, 8, 8, 401, 73);
    DialogLayout::label(this, "Label1", 16, 24, QStringLiteral("対象顔文字ファイル"));
    KaoEdt = DialogLayout::place<QLineEdit>(this, "KaoEdt", 120, 16, 225, 20);
    Button1 = DialogLayout::place<QPushButton>(this, "Button1", 352, 16, 41, 25);
    Button1->setText(QStringLiteral("参照"));
    FEPKindCB = DialogLayout::place<QComboBox>(this, "FEPKindCB", 128, 48, 73, 20);
    FEPKindCB->setEditable(false);
    DialogLayout::label(this, "Label2", 96, 56, QStringLiteral("形式"));
    // Right of the format list, inside the frame: nothing else moves.
    KaoFormatHint = new FormatHint(this, 208, 44, 197, 34);

    setTabOrder(OKBtn, CancelBtn);
    setTabOrder(CancelBtn, KaoEdt);
    setTabOrder(KaoEdt, Button1);
    setTabOrder(Button1, FEPKindCB);

    OpenDialog1.Filters = QStringList{QStringLiteral("txtファイル (*.txt)"), QStringLiteral("すべて (*)")};
    SaveDialog1.Filters = QStringList{QStringLiteral("分類ファイル (*.bnr)"), QStringLiteral("すべて (*)")};
    SaveDialog1.DefaultExt = QStringLiteral("bnr");

    connect(KaoEdt, &QLineEdit::textChanged, this, [this] { showFormatHint(); });
    connect(FEPKindCB, &QComboBox::currentTextChanged, this, [this] { showFormatHint(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connectGuarded(Button1, &QPushButton::clicked, this, [this] { Button1Click(Button1); });
    // Not wired through connectGuarded as the browse button is: done has to run after the handler
    // even when that fails, so only the handler is guarded. mrOk is set first because OKBtnClick
    // changes it in one case, a cancelled save chooser.
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        m_modalResult = mrOk;
        Application::guard([this] { OKBtnClick(OKBtn); });
        done(m_modalResult);
    });
}

void TOKBottomDlg::FormActivate()
{
    if (m_fepKindListEmpty) {
        m_fepKindListEmpty = false;
        FepKindList::fill(FEPKindCB);
        OKBtn->setFocus();
    }
    // Forgets the file of an earlier showing, which the main window would otherwise take for one
    // just written.
    m_writtenFile.clear();
    KaoEdt->setText(m_kaoPath.show(KaoFile));
    // A text that stays the same emits no change signal, so setting the fields may leave the hint
    // untouched.
    FepKindList::select(FEPKindCB, FepKind);
    // The file may have changed since the last showing.
    showFormatHint();
}

void TOKBottomDlg::showFormatHint()
{
    KaoFormatHint->showFor(m_kaoPath.bytesFor(KaoEdt->text()), FEPKindCB->currentText());
}

void TOKBottomDlg::Button1Click(QObject*)
{
    OpenDialog1.InitialDir = KaoEdt->text().isEmpty() ? QString() : QFileInfo(KaoEdt->text()).absolutePath();
    if (OpenDialog1.Execute(this))
        KaoEdt->setText(OpenDialog1.FileName);
}

void TOKBottomDlg::OKBtnClick(QObject*)
{
    // A new category file goes beside the one in use, by default.
    SaveDialog1.InitialDir
        = BunruiFile.empty() ? QString() : QFileInfo(PathText::decode(BunruiFile)).absolutePath();
    if (!SaveDialog1.Execute(this)) {
        m_modalResult = mrCancel;
        return;
    }
    MakeBunruiFile(m_kaoPath.bytesFor(KaoEdt->text()), PathText::encode(SaveDialog1.FileName));
}

void TOKBottomDlg::MakeBunruiFile(const std::string& kaoFile, const std::string& bunruiFile)
{
    // The leading :: names the core's function; the plain name would find this method, which takes
    // two arguments. m_writtenFile is set after the call returns, so a build that throws leaves it
    // empty.
    const LeftOutYomi leftOut = ::MakeBunruiFile(kaoFile, bunruiFile, FEPKindCB->currentText().toStdString());
    if (!kaoFile.empty()) // an empty face path writes nothing
        m_writtenFile = bunruiFile;
    if (leftOut.count == 0)
        return;
    QString text = QStringLiteral("分類ファイルに書けない読み %1 件を除きました。\n")
                       .arg(static_cast<qulonglong>(leftOut.count));
    for (const std::string& yomi : leftOut.named)
        text += QStringLiteral("「%1」").arg(shownYomi(yomi));
    // count is the total, named the readings told by name: a count of 12 with 10 named shows ten
    // and then the ellipsis.
    if (leftOut.count > leftOut.named.size())
        text += QStringLiteral("…");
    MessageBox::show(this, MessageBox::Information, text, QStringLiteral("情報"));
}
