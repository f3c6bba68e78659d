/*
 * Runs the main window: a category chosen in the first list fills the second with its readings,
 * and a reading chosen there fills the third with its faces. That chain runs through
 * BunruiLBClick, LoadYomiList, YomiLBClick and LoadKaoList. Code that changes a row starts the
 * next step itself, because the lists raise Click only for the user's changes. Edits and drops are
 * written to BunruiFile at once, each category being a section whose keys are its readings.
 */
#include "ui/MainFormUnit.h"

#include "core/CommonUtil.h"
#include "core/IniFile.h"
#include "core/KaoLookup.h"
#include "core/Settings.h"
#include "ui/Application.h"
#include "ui/BunruiMakeUnit.h"
#include "ui/BunruiNameUnit.h"
#include "ui/CloseConfirmUnit.h"
#include "ui/FileConfigUnit.h"
#include "ui/ListBox.h"
#include "ui/MessageBox.h"
#include "ui/PathText.h"
#include "ui/SjisCodec.h"
#include "ui/VersionUnit.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFrame>
#include <QLineEdit>
#include <QGuiApplication>
#include <QMenuBar>
#include <QMimeData>
#include <QSessionManager>
#include <QSplitter>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

TMainForm* MainForm = nullptr;
// The row rectangle marked in BunruiLB during a drag; it counts only while DropRectShown is true.
// Drawing the same rectangle a second time is how the handlers take the mark off.
QRect DropRect;
bool DropRectShown = false;

namespace {

// The category that receives the readings of a deleted one. BunruiLBClick disables deleting and
// renaming it, and BunruiLBDragOver refuses to move it or to drop another category on it.
const std::string kSonota = SonotaBunrui;
// The section whose keys are the category names, in the order of the rows. A category of this name
// would share its section with that list, so askBunruiName refuses it.
const std::string kSections = "Sections";
constexpr int kMinColumnWidth = 30;

// Connects a signal to a handler that runs through the error handler.
template<typename Sender, typename Signal, typename Handler>
void on(Sender* sender, Signal signal, QObject* context, Handler handler)
{
    // The lambda takes no arguments, so what a signal carries, such as the bool of
    // QAction::triggered, is dropped. The connection ends when context is destroyed.
    QObject::connect(sender, signal, context, [handler] { Application::guard(handler); });
}

} // namespace

TMainForm::TMainForm(QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("ニコリバ"));
    buildMenus();
    buildLists();
    move(292, 208);
    // The menu bar takes its height from the window, so it is added to leave 231 for the lists.
    resize(415, 231 + menuBar()->sizeHint().height());
    // Needs the splitter made by buildLists. The columns take 407 and the two handles 6, which is
    // 413 of the 415; Qt shares out any difference among the columns.
    Splitter->setSizes({128, 137, 142});
}

void TMainForm::buildMenus()
{
    QMenuBar* MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    ConfigMenu = MainMenu1->addMenu(QStringLiteral("ファイル"));
    N1 = ConfigMenu->addAction(QStringLiteral("設定"));
    N6 = ConfigMenu->addAction(QStringLiteral("分類ファイル新規作成"));
    Exit1 = MainMenu1->addMenu(QStringLiteral("終了"));
    Exit2 = Exit1->addAction(QStringLiteral("終了"));
    Help = MainMenu1->addMenu(QStringLiteral("ヘルプ"));
    Help1 = Help->addAction(QStringLiteral("使用方法"));
    About1 = Help->addAction(QStringLiteral("バージョン情報"));

    // Not part of the menu bar: buildLists opens it on a right click in BunruiLB.
    BunruiPopup = new QMenu(this);
    AddBtn = BunruiPopup->addAction(QStringLiteral("追加"));
    DeleteBtn = BunruiPopup->addAction(QStringLiteral("削除"));
    RenameBtn = BunruiPopup->addAction(QStringLiteral("名称変更"));

    on(AddBtn, &QAction::triggered, this, [this] { AddBtnClick(AddBtn); });
    on(DeleteBtn, &QAction::triggered, this, [this] { DeleteBtnClick(DeleteBtn); });
    on(RenameBtn, &QAction::triggered, this, [this] { RenameBtnClick(RenameBtn); });
    on(N1, &QAction::triggered, this, [this] { N1Click(N1); });
    on(N6, &QAction::triggered, this, [this] { N6Click(N6); });
    on(Exit2, &QAction::triggered, this, [this] { Exit2Click(Exit2); });
    on(Help1, &QAction::triggered, this, [this] { Help1Click(Help1); });
    on(About1, &QAction::triggered, this, [this] { About1Click(About1); });
}

// Puts a new list into a raised frame; the frame is returned and the list goes out through the
// reference. The frame has no parent yet: the splitter takes ownership when buildLists adds it.
QFrame* TMainForm::makePanel(const char* name, TListBox*& list, const char* listName, const QString& hint)
{
    auto* panel = new QFrame;
    panel->setObjectName(QString::fromLatin1(name));
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(1);
    panel->setMinimumWidth(kMinColumnWidth);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(1, 1, 1, 1);
    list = new TListBox(panel);
    // isListNamed tells the source of a drag by this name, so drag and drop depends on it.
    list->setObjectName(QString::fromLatin1(listName));
    list->setToolTip(hint);
    layout->addWidget(list);
    return panel;
}

void TMainForm::buildLists()
{
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    setCentralWidget(Panel1);
    auto* layout = new QVBoxLayout(Panel1);
    layout->setContentsMargins(0, 0, 0, 0);

    Splitter = new QSplitter(Qt::Horizontal, Panel1);
    Splitter->setHandleWidth(3);
    // Keeps a column from being dragged shut; the minimum width from makePanel is then the limit.
    Splitter->setChildrenCollapsible(false);
    Panel2 = makePanel("Panel2", BunruiLB, "BunruiLB", QStringLiteral("右ボタンで編集メニュー"));
    Panel3 = makePanel("Panel3", YomiLB, "YomiLB", QStringLiteral("Drag&Dropで分類移動"));
    Panel4 = makePanel("Panel4", KaoLB, "KaoLB", QStringLiteral("ダブルクリックでクリップボードへコピー"));
    Splitter->addWidget(Panel2);
    Splitter->addWidget(Panel3);
    Splitter->addWidget(Panel4);
    // Width gained by the window goes to the middle column alone.
    Splitter->setStretchFactor(0, 0);
    Splitter->setStretchFactor(1, 1);
    Splitter->setStretchFactor(2, 0);
    // QSplitter keeps a hidden handle at index 0, so the two visible ones are 1 and 2.
    Splitter->handle(1)->setObjectName(QStringLiteral("Splitter1"));
    Splitter->handle(2)->setObjectName(QStringLiteral("Splitter2"));
    layout->addWidget(Splitter);

    // Several readings can be selected and moved to another category in one drag.
    YomiLB->setSelectionMode(QAbstractItemView::ExtendedSelection);
    setTabOrder(BunruiLB, YomiLB);
    setTabOrder(YomiLB, KaoLB);

    BunruiLB->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position is in viewport coordinates, as for any scroll area. A right-button press leaves
    // the selection alone, so the menu acts on the selected category, not on the one under the
    // pointer.
    connect(BunruiLB, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { BunruiPopup->exec(BunruiLB->viewport()->mapToGlobal(pos)); });

    on(BunruiLB, &TListBox::Click, this, [this] { BunruiLBClick(BunruiLB); });

    BunruiLB->setAcceptDrops(true);
    BunruiLB->dragOverHandler = [this](QObject* source, int x, int y) {
        // Starts as false, so a handler cut short by an error refuses the drop.
        bool accept = false;
        Application::guard([&] { accept = BunruiLBDragOver(source, x, y); });
        return accept;
    };
    BunruiLB->dragDropHandler = [this](QObject* source, int x, int y) {
        Application::guard([&] { BunruiLBDragDrop(source, x, y); });
    };
    // Either list can be the source of a drag, and both must take the mark off BunruiLB at its
    // end.
    BunruiLB->endDragHandler = [this] { Application::guard([this] { YomiLBEndDrag(BunruiLB); }); };
    YomiLB->endDragHandler = [this] { Application::guard([this] { YomiLBEndDrag(YomiLB); }); };
    on(YomiLB, &TListBox::Click, this, [this] { YomiLBClick(YomiLB); });
    on(KaoLB, &TListBox::DblClick, this, [this] { KaoLBDblClick(KaoLB); });
}

void TMainForm::LoadBunruiList(const std::string& path)
{
    std::vector<std::string> names;
    TIniFile(path).ReadSection("Sections", names);
    // The list is painted once when it is full, not after each row.
    BunruiLB->setUpdatesEnabled(false);
    BunruiLB->clearItems();
    for (const std::string& name : names)
        BunruiLB->addBytes(name);
    BunruiLB->setUpdatesEnabled(true);
    BunruiLB->setItemIndex(0);
    // Selecting a row in code raises no Click, so the readings are loaded by a direct call.
    BunruiLBClick(this);
}

// Loads the readings of the selected category and sets which menu entries apply to it. The
// argument is not used, so callers may pass any object.
void TMainForm::BunruiLBClick(QObject*)
{
    const int selected = BunruiLB->itemIndex();
    if (BunruiLB->count() == 0 || selected < 0)
        return;
    const std::string name = BunruiLB->bytesAt(selected);
    LoadYomiList(BunruiFile, name);
    const bool editable = name != kSonota;
    DeleteBtn->setEnabled(editable);
    RenameBtn->setEnabled(editable);
}

// Shows the readings of one category, sorted, and ends in YomiLBClick even when there are none, so
// that the faces of the previous category do not stay.
void TMainForm::LoadYomiList(const std::string& path, const std::string& bunrui)
{
    std::vector<std::string> readings;
    TIniFile(path).ReadSection(bunrui, readings);
    YomiLB->fillSorted(readings);
    if (YomiLB->count() > 0) {
        // In an extended-selection list this only makes the row current; it has to be selected
        // separately.
        YomiLB->setItemIndex(0);
        YomiLB->setSelected(0, true);
    }
    YomiLBClick(this);
}

// Shows the faces of the current reading, the one with the focus, even when several are selected.
void TMainForm::YomiLBClick(QObject*)
{
    const int current = YomiLB->itemIndex();
    if (YomiLB->count() == 0 || current < 0) {
        KaoLB->clearItems();
        return;
    }
    LoadKaoList(KaoFile, YomiLB->bytesAt(current));
}

void TMainForm::LoadKaoList(const std::string& path, const std::string& yomi)
{
    if (path.empty())
        return;
    KaoLB->clearItems();
    // The callback gets each face as bytes and stores them undecoded, so a later copy does not
    // depend on how the text is shown.
    FindKaoList(path, FepKind, yomi, [this](const std::string& kao) { KaoLB->addBytes(kao); });
    KaoLB->setItemIndex(0);
}

void TMainForm::KaoLBDblClick(QObject*)
{
    const int selected = KaoLB->itemIndex();
    if (selected < 0)
        return;
    const std::string kao = KaoLB->bytesAt(selected);
    auto* data = new QMimeData;
    // Every Linux program pastes the Unicode text; the bytes beside it keep
    // the copy exact.
    data->setText(SjisCodec::decode(kao));
    data->setData(QStringLiteral("text/plain;charset=Shift_JIS"),
                  QByteArray(kao.data(), static_cast<qsizetype>(kao.size())));
    // The clipboard takes ownership of data, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
}

// Shows the name dialog, whose title the caller has set, and gives back the name in Shift_JIS.
// False means cancelled, empty or refused with a message; name may already have been overwritten
// by then, so callers use it only after true.
bool TMainForm::askBunruiName(std::string& name)
{
    if (BunruiNameDlg->ShowModal() != TModalDialog::mrOk)
        return false;
    const QString text = BunruiNameDlg->BunruiName->text();
    if (text.isEmpty())
        return false;
    const auto refuse = [this](const QString& why) {
        MessageBox::show(this, MessageBox::Error, why, QStringLiteral("ｴﾗｰ"));
        return false;
    };
    // Each of these would be stored as something else or break the file's
    // lines, and lose the category or its readings.
    if (!SjisCodec::encode(text, name))
        return refuse(QStringLiteral("分類名に Shift_JIS で表せない文字が含まれています。"));
    // The cast matters where char is signed: a lead byte such as 0x83 would be -125 and pass for a
    // control character. Trail bytes start at 0x40 and skip 0x7F, so no half of a two-byte
    // character is caught.
    const bool control = std::any_of(name.begin(), name.end(),
                                     [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
    if (control || name.find_first_of("=[]") != std::string::npos || name.front() == ';')
        return refuse(QStringLiteral("分類名に「=」「[」「]」、先頭の「;」や制御文字は使えません。"));
    if (name == kSections)
        return refuse(QStringLiteral("「Sections」は分類名に使えません。"));
    // A renamed category is still in the list, so its own name is refused as well. RenameBtnClick
    // relies on this: it writes the new section and then erases the old, which would lose the
    // readings if both were the same.
    if (findBunrui(text) >= 0) {
        MessageBox::show(this, MessageBox::Error, QStringLiteral("既に登録されています。"), QStringLiteral("ｴﾗｰ"));
        return false;
    }
    return true;
}

// Gives the first matching row, or -1. It compares decoded text because a trail byte can look like
// a letter, and folding bytes would change the character. "ABC" finds "abc", but full-width "ＡＢＣ"
// does not.
int TMainForm::findBunrui(const QString& text) const
{
    // Letter case only: width and kana type still count.
    const QString folded = text.toCaseFolded();
    for (int i = 0; i < BunruiLB->count(); ++i) {
        if (BunruiLB->item(i)->text().toCaseFolded() == folded)
            return i;
    }
    return -1;
}

void TMainForm::AddBtnClick(QObject*)
{
    BunruiNameDlg->setWindowTitle(QStringLiteral("分類追加"));
    std::string name;
    if (!askBunruiName(name))
        return;
    // Goes in at the position of the selected category. Only its entry in Sections is written; its
    // own section comes with the first reading moved to it.
    BunruiLB->insertBytes(BunruiLB->itemIndex(), name);
    SaveBunruiList();
}

// Deletes the selected category after a question and moves its readings to kSonota. Any answer but
// mrYes leaves everything as it is.
void TMainForm::DeleteBtnClick(QObject*)
{
    const int position = BunruiLB->itemIndex();
    if (position < 0)
        return;
    const std::string name = BunruiLB->bytesAt(position);
    if (MessageBox::show(this, MessageBox::Confirmation,
                         SjisCodec::decode(name) + QStringLiteral("を削除していいですか？"), QStringLiteral("確認"))
        != MessageBox::mrYes)
        return;
    BunruiLB->deleteItem(position);
    {
        // Read from the file, not from the list on screen: every reading
        // of the category is refiled before its section goes.
        TIniFile ini(BunruiFile);
        std::vector<std::string> readings;
        ini.ReadSection(name, readings);
        for (const std::string& reading : readings)
            ini.WriteString(kSonota, reading, "");
        ini.EraseSection(name);
    }
    // The TIniFile of the block above is gone by now, so the file is not open through two objects
    // at once.
    SaveBunruiList();
    // Selects the category that moved up, or the new last one: deleting row 3 of 4 leaves 3 rows,
    // and min(3, 2) gives row 2.
    BunruiLB->setItemIndex(std::min(position, BunruiLB->count() - 1));
    BunruiLBClick(this);
}

// Renames the selected category in the list, its section and Sections. The readings are taken from
// YomiLB, which must therefore hold those of this category.
void TMainForm::RenameBtnClick(QObject*)
{
    const int position = BunruiLB->itemIndex();
    if (position < 0)
        return;
    const std::string oldName = BunruiLB->bytesAt(position);
    BunruiNameDlg->setWindowTitle(QStringLiteral("分類名称変更"));
    BunruiNameDlg->BunruiName->setText(SjisCodec::decode(oldName));
    std::string newName;
    if (!askBunruiName(newName))
        return;
    BunruiLB->replaceBytes(position, newName);
    {
        // The readings go under the new name before the old section goes,
        // so a failed write never leaves a reading in no section.
        TIniFile ini(BunruiFile);
        for (int i = 0; i < YomiLB->count(); ++i)
            ini.WriteString(newName, YomiLB->bytesAt(i), "");
        ini.EraseSection(oldName);
    }
    SaveBunruiList();
}

// Writes Sections anew, one key with an empty value for each row. Erasing it first drops deleted
// and renamed categories and lets the keys follow the order of the rows after a move.
void TMainForm::SaveBunruiList()
{
    TIniFile ini(BunruiFile);
    ini.EraseSection(kSections);
    for (int i = 0; i < BunruiLB->count(); ++i)
        ini.WriteString(kSections, BunruiLB->bytesAt(i), "");
}

namespace {

// A null source or another kind of widget gives false, since qobject_cast then yields null.
bool isListNamed(const QObject* source, const char* name)
{
    return qobject_cast<const TListBox*>(source) && source->objectName() == QLatin1String(name);
}

} // namespace

// Decides whether a drop at this point is accepted and marks the row it would go to. Readings are
// accepted anywhere in the list; a category needs a row under the pointer, and neither of the two
// may be kSonota.
bool TMainForm::BunruiLBDragOver(QObject* source, int x, int y)
{
    const int target = BunruiLB->itemAtPos(QPoint(x, y));
    const int selected = BunruiLB->itemIndex();
    bool accept = isListNamed(source, "YomiLB");
    if (isListNamed(source, "BunruiLB") && selected >= 0 && BunruiLB->bytesAt(selected) != kSonota
        && target != -1 && BunruiLB->bytesAt(target) != kSonota)
        accept = true;
    if (!accept)
        return false;
    // The old mark has to come off before DropRect is overwritten, as its rectangle is known
    // nowhere else.
    if (DropRectShown) {
        BunruiLB->DrawFocusRect(DropRect);
        DropRectShown = false;
    }
    // Below the last row readings go to the last category: mark that row.
    const int row = target >= 0 ? target : BunruiLB->count() - 1;
    if (row >= 0) {
        DropRect = BunruiLB->itemRect(row);
        BunruiLB->DrawFocusRect(DropRect);
        DropRectShown = true;
    }
    return true;
}

// Carries out a drop: readings from YomiLB move into the target category, while a category takes
// the target's row. A point below the last row means the last row, as in BunruiLBDragOver.
void TMainForm::BunruiLBDragDrop(QObject* source, int x, int y)
{
    int target = BunruiLB->itemAtPos(QPoint(x, y));
    if (target == -1)
        target = BunruiLB->count() - 1;
    const int selected = BunruiLB->itemIndex();
    // Readings dropped on their own category must stop here: the loop below would write each key
    // and then delete it from the same section.
    if (selected < 0 || target == selected)
        return;

    if (isListNamed(source, "YomiLB")) {
        const std::string from = BunruiLB->bytesAt(selected);
        const std::string to = BunruiLB->bytesAt(target);
        int current = YomiLB->itemIndex();
        {
            TIniFile ini(BunruiFile);
            // Runs from the end because deleteItem moves later rows up: after deleting row 2, the
            // old row 3 is row 2, and a count going upwards would skip it.
            for (int i = YomiLB->count() - 1; i >= 0; --i) {
                if (!YomiLB->isSelected(i))
                    continue;
                const std::string reading = YomiLB->bytesAt(i);
                YomiLB->deleteItem(i);
                // Written before the old key is deleted, so if the write throws, the file still
                // has the reading under its old category.
                ini.WriteString(to, reading, "");
                ini.DeleteKey(from, reading);
            }
        }
        // Keeps the current row within the shorter list: with 5 readings, row 4 current and 2
        // moved, min(4, 2) gives 2. An empty list gives -1, and YomiLBClick then clears the faces.
        current = std::min(current, YomiLB->count() - 1);
        YomiLB->clearSelection();
        YomiLB->setItemIndex(current);
        YomiLBClick(this);
        return;
    }

    BunruiLB->moveItem(selected, target);
    DropRectShown = false; // the redraw took the highlight away
    SaveBunruiList();
    BunruiLB->setItemIndex(target);
    BunruiLBClick(this);
}

// Takes off a mark still shown when the drag ends. After a category has moved the flag is already
// false, so nothing is drawn over the new rows.
void TMainForm::YomiLBEndDrag(QObject*)
{
    if (DropRectShown) {
        BunruiLB->DrawFocusRect(DropRect);
        DropRectShown = false;
    }
}

void TMainForm::FormActivate(QObject*)
{
    if (!m_firstActivation)
        return;
    LoadBunruiList(BunruiFile);
    // Cleared only after the load, so that a load that throws is tried again at the next
    // activation.
    m_firstActivation = false;
}

void TMainForm::FormCloseQuery(QObject*, bool& canClose)
{
    canClose = CloseConfirm->ShowModal() == TModalDialog::mrOk;
}

void TMainForm::Exit2Click(QObject*)
{
    // Leads to closeEvent, so this way out asks for confirmation too.
    close();
}

void TMainForm::Help1Click(QObject*)
{
    const std::string path = ProgramDirectory() + "html/Nikoriba.htm";
    QDesktopServices::openUrl(QUrl::fromLocalFile(PathText::decode(path)));
}

void TMainForm::About1Click(QObject*)
{
    AboutBox->ShowModal();
}

void TMainForm::N1Click(QObject*)
{
    if (FileConfigDlg->ShowModal() == TModalDialog::mrOk)
        LoadBunruiList(BunruiFile);
}

void TMainForm::N6Click(QObject*)
{
    OKBottomDlg->ShowModal();
}

// Asks about closing when the desktop session ends. Where the session manager allows no
// interaction, no dialog may open, so nothing is asked.
void TMainForm::commitData(QSessionManager& manager)
{
    if (!manager.allowsInteraction())
        return;
    bool canClose = false;
    Application::guard([&] { FormCloseQuery(this, canClose); });
    // Ends this program's turn to interact, so that others can ask their own questions.
    manager.release();
    if (!canClose) {
        // Stops the session from ending; an error while asking comes here too, since canClose
        // starts as false.
        manager.cancel();
        return;
    }
    // Tells closeEvent that the question has been answered, so it is not asked twice.
    m_closeConfirmed = true;
    close();
}

// Passes activation of the window on to FormActivate. Without the test for the error box, a failed
// first load would run again each time the box reporting it closed.
void TMainForm::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || !isActiveWindow())
        return;
    // The error box is not one of the program's dialogs: its closing does
    // not count as a return of the focus.
    if (Application::takeErrorBoxClosedOver(this))
        return;
    Application::guard([this] { FormActivate(this); });
}

// Asks before closing unless commitData has already done so. An error while asking leaves canClose
// false and the window open.
void TMainForm::closeEvent(QCloseEvent* event)
{
    bool canClose = m_closeConfirmed;
    if (!canClose)
        Application::guard([&] { FormCloseQuery(this, canClose); });
    // Reset whatever the outcome, so one confirmation covers one close.
    m_closeConfirmed = false;
    if (canClose)
        event->accept();
    else
        event->ignore();
}
