/*
 * Shows the categories, their readings and a reading's faces in three lists, and carries out the
 * menus' commands. Choosing in one list loads the next: BunruiLBClick, LoadYomiList, YomiLBClick,
 * LoadKaoList. An edit goes to a BunruiCollection made on the spot for BunruiFile, and the
 * category list it returns is what gets shown, so another copy's changes appear too. Edits name
 * rows by their stored bytes, not by the text shown. The lists load at the first activation, not
 * in the constructor.
 */
#include "ui/forms/MainFormUnit.h"

#include "core/bunrui/BunruiCollection.h"
#include "core/collection/LiveCollection.h"
#include "core/collection/SortedReadings.h"
#include "core/export/MozcExport.h"
#include "core/export/QuickPhraseExport.h"
#include "core/io/XdgFolders.h"
#include "core/kaofile/CommonUtil.h"
#include "core/kaofile/FaceIndex.h"
#include "core/settings/Settings.h"
#include "core/state/FavoriteFaces.h"
#include "core/text/Cp932.h"
#include "ui/base/Application.h"
#include "ui/base/FaceMimeData.h"
#include "ui/base/Guarded.h"
#include "ui/base/MessageBox.h"
#include "ui/base/PathText.h"
#include "ui/base/SjisCodec.h"
#include "ui/forms/BunruiMakeUnit.h"
#include "ui/forms/BunruiNameUnit.h"
#include "ui/forms/CloseConfirmUnit.h"
#include "ui/forms/ExportReport.h"
#include "ui/forms/FileConfigUnit.h"
#include "ui/forms/HelpPageUnit.h"
#include "ui/forms/VersionUnit.h"
#include "ui/forms/main/FaceCopy.h"
#include "ui/forms/main/FavoritePopups.h"
#include "ui/forms/main/FeedSync.h"
#include "ui/forms/main/FindBarController.h"
#include "ui/forms/main/ShortcutSetup.h"
#include "ui/forms/main/WindowLayoutSync.h"
#include "ui/platform/DesktopOpen.h"
#include "ui/widgets/AccessibleText.h"
#include "ui/widgets/FindBar.h"
#include "ui/widgets/ListBox.h"
#include "ui/widgets/PopupKey.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QSessionManager>
#include <QShortcut>
#include <QSplitter>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <set>

TMainForm* MainForm = nullptr;

namespace {

// The catch-all category's name as the list holds it. The commands here do not delete or rename
// it, nor does a drag move it or take a category dropped on it.
const std::string kSonota = SonotaBunrui;
using Outcome = BunruiCollection::Outcome;
constexpr int kMinColumnWidth = 30;
constexpr int kMinListsHeight = 80;

} // namespace

TMainForm::TMainForm(LiveCollection& collection, ProgramSettings& settings, QWidget* parent)
    : QMainWindow(parent)
    , m_collection(collection)
    , m_settings(settings)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("ニコリバ"));
    // The order counts: buildParts hands the lists and the find bar to its helpers, and restore
    // needs the m_layout made there.
    buildMenus();
    buildLists();
    buildParts();
    m_layout->restore(m_settings.windowLayout);
    // A change of window inside the program reaches changeEvent; this is how the form learns that
    // the whole program went to the background, perhaps while a dialog was in front.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            ApplicationDeactivated();
    });
}

TMainForm::~TMainForm() = default;

void TMainForm::buildParts()
{
    // FaceCopy comes first because the find bar's controller takes a reference to it; the
    // connections below need the helpers in place.
    m_copy = new FaceCopy(m_collection, m_settings, this);
    m_findBar = new FindBarController(FindBar, m_collection, *m_copy, this);
    m_favorites = new FavoritePopups(
        m_collection, KaoLB, FindBar, [this] { return selectedKao(); }, this);
    m_layout = new WindowLayoutSync(this, Splitter, {BunruiLB, YomiLB, KaoLB}, FindBar, Panel1);
    m_feeds = new FeedSync(m_collection, this);
    m_shortcuts = new ShortcutSetup(this, ShortcutSetup::Current(), this);
    connect(m_findBar, &FindBarController::opening, m_layout, [this] { m_layout->makeRoomForBar(); });
    connect(m_findBar, &FindBarController::closedBar, m_layout, [this] { m_layout->giveBackBarRoom(); });
    connectGuarded(m_findBar,
                   &FindBarController::showInLists,
                   this,
                   [this](const FindResultModel::Row& found) { FindBarResultClicked(found); });
    connect(m_favorites, &FavoritePopups::changed, m_findBar, [this] { m_findBar->favoritesChanged(); });
    connect(m_favorites, &FavoritePopups::changed, m_feeds, [this] { m_feeds->collectionChanged(); });
    // Shift+F10 opens a list's popup, as the Menu key does.
    auto* popupKey = new PopupKey(this);
    for (QAbstractItemView* list : {static_cast<QAbstractItemView*>(BunruiLB),
                                    static_cast<QAbstractItemView*>(YomiLB),
                                    static_cast<QAbstractItemView*>(KaoLB),
                                    static_cast<QAbstractItemView*>(FindBar->ResultLV)})
        popupKey->watch(list);
    // The field steers the results: their popup opens from it too.
    popupKey->watchField(FindBar->FindEdt, FindBar->ResultLV);
}

void TMainForm::buildMenus()
{
    QMenuBar* MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    ConfigMenu = MainMenu1->addMenu(QStringLiteral("ファイル"));
    N1 = ConfigMenu->addAction(QStringLiteral("設定"));
    N6 = ConfigMenu->addAction(QStringLiteral("分類ファイル新規作成"));
    ConfigMenu->addSeparator();
    FindBtn = ConfigMenu->addAction(QStringLiteral("検索(&S)"));
    FindBtn->setShortcut(QKeySequence::Find);
    FindBtn->setShortcutContext(Qt::WindowShortcut);
    ClearRecentBtn = ConfigMenu->addAction(QStringLiteral("履歴を消去(&R)"));
    // Made without a caption; showUnfiledCount writes it, with the number once one is known.
    FileUnfiledBtn = ConfigMenu->addAction(QString());
    showUnfiledCount(0);
    ConfigMenu->addSeparator();
    MozcExportBtn = ConfigMenu->addAction(QStringLiteral("Mozc 辞書に書き出し(&M)"));
    QuickPhraseExportBtn = ConfigMenu->addAction(QStringLiteral("QuickPhrase に書き出し(&Q)"));
    ConfigMenu->addSeparator();
    PasteAfterCopyBtn = ConfigMenu->addAction(QStringLiteral("コピー後に貼り付け(&P)"));
    PasteAfterCopyBtn->setCheckable(true);
    PasteAfterCopyBtn->setChecked(m_settings.pasteAfterCopy);
    ConfigMenu->addSeparator();
    FeedBtn = ConfigMenu->addAction(QStringLiteral("入力メソッドへ送る(&I)"));
    ConfigMenu->addSeparator();
    ShortcutBtn = ConfigMenu->addAction(QStringLiteral("ショートカットを設定(&K)"));
    MozcSaveDialog.Filters
        = QStringList{QStringLiteral("テキストファイル (*.txt)"), QStringLiteral("すべて (*)")};
    MozcSaveDialog.DefaultExt = QStringLiteral("txt");
    Exit1 = MainMenu1->addMenu(QStringLiteral("終了"));
    Exit2 = Exit1->addAction(QStringLiteral("終了"));
    Help = MainMenu1->addMenu(QStringLiteral("ヘルプ"));
    Help1 = Help->addAction(QStringLiteral("使用方法"));
    About1 = Help->addAction(QStringLiteral("バージョン情報"));

    BunruiPopup = new QMenu(this);
    AddBtn = BunruiPopup->addAction(QStringLiteral("追加"));
    DeleteBtn = BunruiPopup->addAction(QStringLiteral("削除"));
    RenameBtn = BunruiPopup->addAction(QStringLiteral("名称変更"));

    YomiPopup = new QMenu(this);
    MoveMenu = YomiPopup->addMenu(QStringLiteral("分類へ移動(&M)"));
    connect(MoveMenu, &QMenu::aboutToShow, this, [this] { fillMoveMenu(); });

    const auto onClick = [this](QAction* action, void (TMainForm::*handler)(QObject*)) {
        connectGuarded(
            action, &QAction::triggered, this, [this, action, handler] { (this->*handler)(action); });
    };
    onClick(AddBtn, &TMainForm::AddBtnClick);
    onClick(DeleteBtn, &TMainForm::DeleteBtnClick);
    onClick(RenameBtn, &TMainForm::RenameBtnClick);
    onClick(N1, &TMainForm::N1Click);
    onClick(N6, &TMainForm::N6Click);
    onClick(FindBtn, &TMainForm::FindBtnClick);
    onClick(ClearRecentBtn, &TMainForm::ClearRecentBtnClick);
    onClick(FileUnfiledBtn, &TMainForm::FileUnfiledBtnClick);
    onClick(MozcExportBtn, &TMainForm::MozcExportBtnClick);
    onClick(QuickPhraseExportBtn, &TMainForm::QuickPhraseExportBtnClick);
    onClick(PasteAfterCopyBtn, &TMainForm::PasteAfterCopyBtnClick);
    onClick(FeedBtn, &TMainForm::FeedBtnClick);
    onClick(ShortcutBtn, &TMainForm::ShortcutBtnClick);
    onClick(Exit2, &TMainForm::Exit2Click);
    onClick(Help1, &TMainForm::Help1Click);
    onClick(About1, &TMainForm::About1Click);
}

// Makes one column. The panel has no parent yet: the splitter takes it over in addWidget. The list
// inside it comes back through the reference, so the caller's member is set by this call.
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
    Splitter->setChildrenCollapsible(false);
    Panel2 = makePanel("Panel2", BunruiLB, "BunruiLB", QStringLiteral("右ボタンで編集メニュー"));
    Panel3 = makePanel("Panel3", YomiLB, "YomiLB", QStringLiteral("Drag&Dropで分類移動"));
    Panel4 = makePanel("Panel4", KaoLB, "KaoLB", QStringLiteral("ダブルクリックでクリップボードへコピー"));
    BunruiLB->setAccessibleName(QStringLiteral("分類"));
    YomiLB->setAccessibleName(QStringLiteral("読み"));
    KaoLB->setAccessibleName(QStringLiteral("顔文字"));
    Splitter->addWidget(Panel2);
    Splitter->addWidget(Panel3);
    Splitter->addWidget(Panel4);
    Splitter->setStretchFactor(0, 0);
    Splitter->setStretchFactor(1, 1);
    Splitter->setStretchFactor(2, 0);
    // A splitter's handle 0 is hidden; handle 1 stands before the second panel and handle 2 before
    // the third.
    Splitter->handle(1)->setObjectName(QStringLiteral("Splitter1"));
    Splitter->handle(2)->setObjectName(QStringLiteral("Splitter2"));
    // Room the window gains goes to the lists; the bar keeps the height it
    // came with, which the window grew by. Room it lacks comes from the
    // lists first, down to a few rows, and only then from the bar.
    Splitter->setMinimumHeight(kMinListsHeight);
    layout->addWidget(Splitter, 1);
    FindBar = new TFindBar(Panel1);
    layout->addWidget(FindBar);

    YomiLB->setSelectionMode(QAbstractItemView::ExtendedSelection);
    setTabOrder(BunruiLB, YomiLB);
    setTabOrder(YomiLB, KaoLB);

    BunruiLB->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(BunruiLB, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // A scroll area gives this position in its viewport's coordinates, so it is the viewport
        // that maps it.
        BunruiPopup->exec(BunruiLB->viewport()->mapToGlobal(pos));
    });
    YomiLB->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(YomiLB, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // The submenu's items follow the lists; with nothing to move it is off.
        MoveMenu->setEnabled(!YomiLB->selectedRowList().empty() && BunruiLB->count() > 1
                             && BunruiLB->itemIndex() >= 0);
        YomiPopup->exec(YomiLB->viewport()->mapToGlobal(pos));
    });
    // The face list's copy keys.
    KaoLB->installEventFilter(this);
    // F10 opens the first menu, as in GTK and KDE programs.
    auto* menuKey = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(menuKey, &QShortcut::activated, this, [this] {
        menuBar()->setActiveAction(ConfigMenu->menuAction());
    });

    connectGuarded(BunruiLB, &TListBox::Click, this, [this] { BunruiLBClick(BunruiLB); });

    BunruiLB->setAcceptDrops(true);
    // dragOverHandler says whether a drop is taken and marks the row, dragDropHandler carries it
    // out, and endDragHandler takes the mark off.
    BunruiLB->dragOverHandler
        = guarded([this](QObject* source, int x, int y) { return BunruiLBDragOver(source, x, y); });
    BunruiLB->dragDropHandler
        = guarded([this](QObject* source, int x, int y) { BunruiLBDragDrop(source, x, y); });
    BunruiLB->endDragHandler = guarded([this] { YomiLBEndDrag(BunruiLB); });
    YomiLB->endDragHandler = guarded([this] { YomiLBEndDrag(YomiLB); });
    connectGuarded(YomiLB, &TListBox::Click, this, [this] { YomiLBClick(YomiLB); });
    connectGuarded(KaoLB, &TListBox::DblClick, this, [this] { KaoLBDblClick(KaoLB); });
    // A face dragged out drops into other programs as the copy's text.
    KaoLB->dragDataHandler = guarded([this]() -> QMimeData* {
        const std::optional<Face> face = selectedKao();
        return face ? FaceMimeData::of(*face) : nullptr;
    });
}

// Loads all three lists from the file and starts at the first category. With no category at all,
// setBunruiEntries has emptied the other lists and BunruiLBClick returns at once. The unfiled
// readings are counted last and the hint is kept, so that recountUnfiled can tell when it has gone
// stale.
void TMainForm::LoadBunruiList(const std::string& path)
{
    const BunruiCollection collection(path);
    setBunruiEntries(collection.Bunruis());
    BunruiLB->setItemIndex(0);
    BunruiLBClick(this);
    m_unfiled = collection.HintUnfiledYomi(KaoFile, KaoFormat());
    showUnfiledCount(m_unfiled.count);
}

// Runs at every return to the window, so it leaves at once unless the kept hint is stale for the
// face file.
void TMainForm::recountUnfiled()
{
    // Until the lists have loaded, their load counts.
    if (m_firstActivation || !m_unfiled.Stale(KaoFile))
        return;
    m_unfiled = BunruiCollection(BunruiFile).HintUnfiledYomi(KaoFile, KaoFormat());
    showUnfiledCount(m_unfiled.count);
}

void TMainForm::MozcExportBtnClick(QObject*)
{
    if (MozcSaveDialog.FileName.isEmpty())
        MozcSaveDialog.FileName = PathText::decode(HomeFolder()) + QStringLiteral("/nikoriba-mozc.txt");
    if (!MozcSaveDialog.Execute(this))
        return;
    const MozcExportResult result = ExportMozcDictionary(BunruiFile,
                                                         KaoFile,
                                                         KaoFormat(),
                                                         PathText::encode(MozcSaveDialog.FileName),
                                                         m_collection.Favorites().Load());
    MessageBox::show(this, MessageBox::Information, ExportReport::text(result), QStringLiteral("情報"));
}

void TMainForm::QuickPhraseExportBtnClick(QObject*)
{
    const QuickPhraseResult result = ExportQuickPhrase(
        BunruiFile, KaoFile, KaoFormat(), QuickPhraseDefaultPath(), m_collection.Favorites().Load());
    MessageBox::show(this, MessageBox::Information, ExportReport::text(result), QStringLiteral("情報"));
}

void TMainForm::PasteAfterCopyBtnClick(QObject*)
{
    // Qt has flipped the mark before the handler runs. It is read, put back, and set again once
    // setPasteAfterCopy has returned.
    const bool on = PasteAfterCopyBtn->isChecked();
    // The mark shows what is stored, also when storing fails.
    PasteAfterCopyBtn->setChecked(m_settings.pasteAfterCopy);
    m_copy->setPasteAfterCopy(on);
    PasteAfterCopyBtn->setChecked(on);
}

void TMainForm::FeedBtnClick(QObject*)
{
    m_feeds->choose();
}

void TMainForm::ShortcutBtnClick(QObject*)
{
    m_shortcuts->open();
}

void TMainForm::showUnfiledCount(std::optional<std::size_t> count)
{
    // Unknown and zero look the same, a caption without a number. *count is read only past that
    // test, when there is a value.
    FileUnfiledBtn->setText(
        count.value_or(0) == 0
            ? QStringLiteral("未分類の読みを「その他」へ(&U)")
            : QStringLiteral("未分類の読みを「その他」へ (%1)(&U)").arg(static_cast<qulonglong>(*count)));
}

// The lists and the caption are brought up to date before the message, so the box stands over the
// new state. With nothing filed the lists are left as they were, but readings left out are still
// reported: 0 filed and 2 left out give two lines.
void TMainForm::FileUnfiledBtnClick(QObject*)
{
    const BunruiCollection::FilingResult result
        = BunruiCollection(BunruiFile).FileUnfiledYomi(KaoFile, KaoFormat());
    QString text = result.filed == 0 ? QStringLiteral("「その他」へ入れる読みはありません。")
                                     : QStringLiteral("%1 件の読みを「その他」へ入れました。")
                                           .arg(static_cast<qulonglong>(result.filed));
    if (result.leftOut != 0)
        text += QStringLiteral("\n分類ファイルに書けない読み %1 件を除きました。")
                    .arg(static_cast<qulonglong>(result.leftOut));
    if (result.filed != 0) {
        if (showBunruis(result.bunruis, kSonota))
            BunruiLBClick(this);
        showUnfiledCount(0);
    }
    MessageBox::show(this, MessageBox::Information, text, QStringLiteral("情報"));
    if (result.filed != 0)
        m_feeds->collectionChanged();
}

// First link of the chain that fills the lists, called for a click and by code that has just
// changed the selection. Without a selected row it returns and leaves the other two lists as they
// are.
void TMainForm::BunruiLBClick(QObject*)
{
    const int selected = BunruiLB->itemIndex();
    if (BunruiLB->count() == 0 || selected < 0)
        return;
    const std::string name = BunruiLB->bytesAt(selected);
    // Before the faces are read: a face file that fails must not leave
    // 削除 enabled on the catch-all category.
    const bool editable = name != kSonota;
    DeleteBtn->setEnabled(editable);
    RenameBtn->setEnabled(editable);
    LoadYomiList(BunruiFile, name);
}

void TMainForm::LoadYomiList(const std::string& path, const std::string& bunrui)
{
    // Sorted once and kept by the collection while the file stays the same.
    YomiLB->setRowDescription(SjisCodec::decode(bunrui));
    YomiLB->showReadings(m_collection.ReadingsOf(path, bunrui));
    if (YomiLB->count() > 0) {
        // In this list the current row and the selected rows are apart: the faces follow the
        // first, a move takes the second. Both are set to the top row.
        YomiLB->setItemIndex(0);
        YomiLB->setSelected(0, true);
    }
    // Called for an empty category too, since YomiLBClick is what empties the face list then.
    YomiLBClick(this);
}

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
    // Holding the shared pointer keeps this index alive for the whole method, even if the
    // collection takes up a newer one.
    const std::shared_ptr<const FaceIndex> faces = m_collection.Index();
    // What the faces of this reading have in common, with the face itself left blank; kaoAt copies
    // it and fills in a row's bytes. The reading stays in code page 932 even where the faces are
    // UTF-8, so it is kept both as bytes and as text.
    m_kaoReading = {{}, Cp932ToUtf8(yomi), yomi, faces->Utf8()};
    const int bunrui = BunruiLB->itemIndex();
    KaoLB->setRowDescription(AccessibleDescription(
        {QString::fromStdString(m_kaoReading.yomiText), bunrui >= 0 ? BunruiLB->text(bunrui) : QString()}));
    std::string kao;
    faces->ForEachKaoOf(yomi, [&](std::string_view face) {
        kao.assign(face);
        // The index knows the file's encoding; a face added the wrong way would show as other
        // characters.
        if (m_kaoReading.utf8)
            KaoLB->addUtf8Bytes(kao);
        else
            KaoLB->addBytes(kao);
    });
    KaoLB->setItemIndex(0);
    if (KaoLB->count() == 0)
        m_formatNotice.faceListEmpty(this, path, FepKind);
}

void TMainForm::KaoLBDblClick(QObject*)
{
    const int selected = KaoLB->itemIndex();
    if (selected >= 0)
        m_copy->copy(kaoAt(selected), KaoLB, selected);
}

// Right only for a row of the list as loaded last, since the reading comes from m_kaoReading,
// which LoadKaoList sets.
Face TMainForm::kaoAt(int row) const
{
    Face face = m_kaoReading;
    face.kao = KaoLB->bytesAt(row);
    return face;
}

std::optional<Face> TMainForm::selectedKao() const
{
    const int selected = KaoLB->itemIndex();
    if (selected < 0)
        return std::nullopt;
    return kaoAt(selected);
}

void TMainForm::FindBtnClick(QObject*)
{
    m_findBar->open();
}

void TMainForm::ClearRecentBtnClick(QObject*)
{
    m_findBar->clearRecent();
}

void TMainForm::FindBarResultClicked(const FindResultModel::Row& found)
{
    // The order matters: selecting the category loads its readings, and selecting the reading
    // loads its faces and sets m_kaoReading, whose encoding is compared next. When the category or
    // the reading is not listed the search ends there; when only the face is missing, the first
    // face stays current.
    if (!selectByBytes(BunruiLB, found.bunrui) || !selectByBytes(YomiLB, found.face.yomi))
        return;
    // A recent face is kept as text: a list of Shift_JIS faces is searched
    // for what it shows.
    if (found.face.utf8 == m_kaoReading.utf8)
        selectByBytes(KaoLB, found.face.kao);
    else
        selectByText(KaoLB, QString::fromStdString(found.face.Text()));
}

bool TMainForm::selectByBytes(TListBox* list, const std::string& bytes)
{
    for (int row = 0; row < list->count(); ++row) {
        if (list->bytesAt(row) == bytes) {
            selectRow(list, row);
            return true;
        }
    }
    return false;
}

bool TMainForm::selectByText(TListBox* list, const QString& text)
{
    for (int row = 0; row < list->count(); ++row) {
        if (list->text(row) == text) {
            selectRow(list, row);
            return true;
        }
    }
    return false;
}

// Does what a click would, in this order: the selection is cleared first so that readings marked
// earlier do not go along with the next move, and the click handler comes last because it reads
// the current row. The face list has no list after it, so nothing is loaded for it.
void TMainForm::selectRow(TListBox* list, int row)
{
    if (list == YomiLB) {
        YomiLB->clearSelection();
        YomiLB->setSelected(row, true);
    }
    list->setItemIndex(row);
    list->scrollToRow(row);
    if (list == BunruiLB)
        BunruiLBClick(BunruiLB);
    else if (list == YomiLB)
        YomiLBClick(YomiLB);
}

// Runs the name dialog and gives back true with the name as code page 932 bytes. False means no
// edit is to be made, and name may then hold a refused one. Cancel and an empty field end without
// a message.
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
    if (!SjisCodec::encodeName(text, name))
        return refuse(QStringLiteral("分類名に Shift_JIS で表せない文字が含まれています。"));
    switch (BunruiCollection::CheckName(name)) {
    case BunruiCollection::NameProblem::Syntax:
        return refuse(QStringLiteral("分類名に「=」「[」「]」、先頭の「;」や制御文字は使えません。"));
    case BunruiCollection::NameProblem::Reserved:
        return refuse(QStringLiteral("「%1」は分類名に使えません。").arg(QLatin1String(BunruiListSection)));
    case BunruiCollection::NameProblem::Empty:
        return false;
    case BunruiCollection::NameProblem::None:
        break;
    }
    // At once, against the list on screen; the edit asks the file again.
    if (findBunrui(name) >= 0) {
        showDuplicate();
        return false;
    }
    return true;
}

void TMainForm::showDuplicate()
{
    MessageBox::show(
        this, MessageBox::Error, QStringLiteral("既に登録されています。"), QStringLiteral("ｴﾗｰ"));
}

void TMainForm::setBunruiEntries(const std::vector<std::string>& names)
{
    BunruiLB->setEntries(names);
    if (BunruiLB->count() == 0) {
        // Nothing is left to show readings of.
        YomiLB->clearItems();
        KaoLB->clearItems();
    }
}

// Replaces the category list and selects the named one again, wherever it stands now. True means
// it was found; its readings are not reloaded, so the caller calls BunruiLBClick when they may
// have changed. An empty name stands for no selection and counts as not found, and then the other
// two lists are emptied.
bool TMainForm::showBunruis(const std::vector<std::string>& names, const std::string& selected)
{
    BunruiLB->setEntries(names);
    const auto at = std::find(names.begin(), names.end(), selected);
    if (at != names.end() && !selected.empty()) {
        BunruiLB->setItemIndex(static_cast<int>(at - names.begin()));
        return true;
    }
    // The readings on screen belong to no listed category now.
    YomiLB->clearItems();
    KaoLB->clearItems();
    return false;
}

std::string TMainForm::selectedBunrui() const
{
    const int selected = BunruiLB->itemIndex();
    return selected < 0 ? std::string() : BunruiLB->bytesAt(selected);
}

std::vector<std::string> TMainForm::shownBunruis() const
{
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(BunruiLB->count()));
    for (int row = 0; row < BunruiLB->count(); ++row)
        names.push_back(BunruiLB->bytesAt(row));
    return names;
}

// Reloads everything after the file turned out to differ from the screen, and puts the person's
// place back as far as it still exists. Readings are remembered by bytes because their rows may
// have moved; the face is remembered by row, which holds only under the same reading.
void TMainForm::showFileAsItIs(const std::vector<std::string>& names, const std::string& bunrui)
{
    const int readingRow = YomiLB->itemIndex();
    const std::string reading = readingRow >= 0 ? YomiLB->bytesAt(readingRow) : std::string();
    std::set<std::string> picked;
    for (const int row : YomiLB->selectedRowList())
        picked.insert(YomiLB->bytesAt(row));
    const int kaoRow = KaoLB->itemIndex();
    if (!showBunruis(names, bunrui))
        return;
    BunruiLBClick(this);
    if (YomiLB->count() == 0)
        return;
    // LoadYomiList has just selected the top row; it must not stay selected beside the rows picked
    // before.
    YomiLB->clearSelection();
    int current = -1;
    for (int row = 0; row < YomiLB->count(); ++row) {
        const std::string bytes = YomiLB->bytesAt(row);
        if (picked.count(bytes))
            YomiLB->setSelected(row, true);
        if (readingRow >= 0 && bytes == reading)
            current = row;
    }
    const bool sameReading = current >= 0;
    // The reading is gone, so the row nearest its old place is taken: old row 5 in a list of 4
    // gives row 3, and -1, no row before, gives row 0.
    if (!sameReading)
        current = std::clamp(readingRow, 0, YomiLB->count() - 1);
    YomiLB->setItemIndex(current);
    YomiLBClick(this);
    if (sameReading && kaoRow >= 0 && kaoRow < KaoLB->count())
        KaoLB->setItemIndex(kaoRow);
}

int TMainForm::findBunrui(const std::string& name) const
{
    for (int i = 0; i < BunruiLB->count(); ++i) {
        if (BunruiCollection::SameName(BunruiLB->bytesAt(i), name))
            return i;
    }
    return -1;
}

// Each command writes first and then shows the file's list, so a failed
// write leaves the screen as it was.

void TMainForm::AddBtnClick(QObject*)
{
    BunruiNameDlg->setWindowTitle(QStringLiteral("分類追加"));
    std::string name;
    if (!askBunruiName(name))
        return;
    const std::string selected = selectedBunrui();
    const auto result = BunruiCollection(BunruiFile).AddBunrui(name, selected);
    if (result.outcome == Outcome::Duplicate) {
        showDuplicate(); // listed by another copy meanwhile
        showFileAsItIs(result.bunruis, selected);
        return;
    }
    // The feeds hear of it only when the edit was made; the list the core returned is shown in any
    // case.
    if (result.outcome == Outcome::Done)
        m_feeds->collectionChanged();
    // The category selected stays selected and its readings stay shown.
    if (selected.empty())
        BunruiLB->setEntries(result.bunruis);
    else
        showBunruis(result.bunruis, selected);
}

void TMainForm::DeleteBtnClick(QObject*)
{
    const int position = BunruiLB->itemIndex();
    if (position < 0)
        return;
    const std::string name = BunruiLB->bytesAt(position);
    if (name == kSonota)
        return;
    if (MessageBox::show(this,
                         MessageBox::Confirmation,
                         SjisCodec::decode(name) + QStringLiteral("を削除していいですか？"),
                         QStringLiteral("確認"))
        != MessageBox::mrYes)
        return;
    // Refiles the readings the file holds, not the ones on screen.
    const auto result = BunruiCollection(BunruiFile).DeleteBunrui(name);
    if (result.outcome == Outcome::Done)
        m_feeds->collectionChanged();
    setBunruiEntries(result.bunruis);
    // The next category moves up into the same row. After deleting the last of four, row 3, min(3,
    // 2) selects row 2; an empty list gives -1 and BunruiLBClick returns.
    BunruiLB->setItemIndex(std::min(position, BunruiLB->count() - 1));
    BunruiLBClick(this);
}

void TMainForm::RenameBtnClick(QObject*)
{
    const int position = BunruiLB->itemIndex();
    if (position < 0)
        return;
    const std::string oldName = BunruiLB->bytesAt(position);
    if (oldName == kSonota)
        return;
    BunruiNameDlg->setWindowTitle(QStringLiteral("分類名称変更"));
    BunruiNameDlg->BunruiName->setText(SjisCodec::decode(oldName));
    std::string newName;
    if (!askBunruiName(newName))
        return;
    std::vector<std::string> shown;
    shown.reserve(static_cast<std::size_t>(YomiLB->count()));
    for (int i = 0; i < YomiLB->count(); ++i)
        shown.push_back(YomiLB->bytesAt(i));
    // The file's readings move, in the order shown; the list keeps them.
    const auto result = BunruiCollection(BunruiFile).RenameBunrui(oldName, newName, shown);
    if (result.outcome == Outcome::Done)
        m_feeds->collectionChanged();
    // Duplicate can still come back though askBunruiName looked: it looked at the list on screen.
    // After it, or Missing, all the lists are reloaded; otherwise only the category list is, and
    // the readings stay, since a rename does not change them.
    if (result.outcome == Outcome::Duplicate)
        showDuplicate();
    if (result.outcome == Outcome::Duplicate || result.outcome == Outcome::Missing)
        showFileAsItIs(result.bunruis, oldName);
    else
        showBunruis(result.bunruis, result.outcome == Outcome::Done ? newName : oldName);
}

namespace {

bool isListNamed(const QObject* source, const char* name)
{
    // Qt's cast gives null for a null source and for an object of another class, so both count as
    // no.
    return qobject_cast<const TListBox*>(source) && source->objectName() == QLatin1String(name);
}

} // namespace

// Readings are taken anywhere on the list, even below its last row. A category is taken only on a
// row, and neither it nor the one under the pointer may be the catch-all.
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
    // Below the last row readings go to the last category: mark that row.
    BunruiLB->ShowDropRect(target >= 0 ? target : BunruiLB->count() - 1);
    return true;
}

void TMainForm::BunruiLBDragDrop(QObject* source, int x, int y)
{
    int target = BunruiLB->itemAtPos(QPoint(x, y));
    if (target == -1)
        target = BunruiLB->count() - 1;
    const int selected = BunruiLB->itemIndex();
    if (selected < 0 || target == selected)
        return;
    if (isListNamed(source, "YomiLB")) {
        moveSelectedYomi(target);
        return;
    }

    const std::string from = BunruiLB->bytesAt(selected);
    const std::string to = BunruiLB->bytesAt(target);
    // Given by name, not row, as the file's order may differ from the screen's. The last argument
    // is true for a drag downwards, as from row 1 to row 3.
    const auto result = BunruiCollection(BunruiFile).MoveBunrui(from, to, target > selected);
    if (result.outcome == Outcome::Done)
        m_feeds->collectionChanged();
    if (result.outcome == Outcome::Missing)
        showFileAsItIs(result.bunruis, from);
    else if (showBunruis(result.bunruis, from))
        BunruiLBClick(this);
}

// Moves the selected readings to the category in row target; both the drop and the submenu end
// here. The target is checked because a menu item carries a row number fixed when the menu was
// filled.
void TMainForm::moveSelectedYomi(int target)
{
    const int selected = BunruiLB->itemIndex();
    if (selected < 0 || target < 0 || target >= BunruiLB->count() || target == selected)
        return;
    const std::string from = BunruiLB->bytesAt(selected);
    const std::vector<int> rows = YomiLB->selectedRowList();
    std::vector<std::string> readings;
    readings.reserve(rows.size());
    // Handed over from the bottom up: with rows 1 and 4 selected, the reading in row 4 comes
    // first.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
        readings.push_back(YomiLB->bytesAt(*row));
    const auto result = BunruiCollection(BunruiFile).MoveYomi(from, BunruiLB->bytesAt(target), readings);
    if (result.outcome == Outcome::Done)
        m_feeds->collectionChanged();
    if (result.outcome == Outcome::Missing) {
        // The target is gone from the file: show what it lists.
        showFileAsItIs(result.bunruis, from);
        return;
    }
    // The list as the move leaves it must be what the file holds; readings
    // another copy took away meanwhile were not moved.
    std::vector<std::string> left;
    // What should remain: of rows 0 to 4 with 1 and 4 moved, rows 0, 2 and 3. The binary search
    // needs selectedRowList in ascending order.
    for (int row = 0; row < YomiLB->count(); ++row) {
        if (!std::binary_search(rows.begin(), rows.end(), row))
            left.push_back(YomiLB->bytesAt(row));
    }
    const std::shared_ptr<const SortedReadings> held = m_collection.ReadingsOf(BunruiFile, from);
    // Compares the file after the move with what the screen would show. The sizes are compared
    // first, which keeps At(row) in range in the loop; the loop stops at the first difference.
    bool asShown = result.bunruis == shownBunruis() && held->Count() == left.size();
    for (std::size_t row = 0; asShown && row < left.size(); ++row)
        asShown = held->At(row) == left[row];
    if (!asShown) {
        showFileAsItIs(result.bunruis, from);
        return;
    }
    // Read before the rows go. Of five rows with 4 current and 1 and 4 removed, min(4, 2) makes
    // row 2 current; with none left it is -1 and YomiLBClick empties the faces.
    const int current = YomiLB->itemIndex();
    YomiLB->deleteRows(rows);
    YomiLB->clearSelection();
    YomiLB->setItemIndex(std::min(current, YomiLB->count() - 1));
    YomiLBClick(this);
}

void TMainForm::MoveMenuClick(int target)
{
    moveSelectedYomi(target);
}

void TMainForm::fillMoveMenu()
{
    // Filled at each opening, so the row each item carries matches the list at that moment. clear
    // deletes the old items, as the menu owns them.
    MoveMenu->clear();
    const int selected = BunruiLB->itemIndex();
    for (int row = 0; row < BunruiLB->count(); ++row) {
        if (row == selected)
            continue;
        // A name's own "&" is no mnemonic.
        QString caption = BunruiLB->text(row);
        caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* item = MoveMenu->addAction(caption);
        connectGuarded(item, &QAction::triggered, this, [this, row] { MoveMenuClick(row); });
    }
}

void TMainForm::YomiLBEndDrag(QObject*)
{
    BunruiLB->HideDropRect();
}

void TMainForm::FormActivate(QObject*)
{
    if (!m_firstActivation)
        return;
    LoadBunruiList(BunruiFile);
    // Dropped only after the load: when that throws, the flag stays and a later activation that
    // counts loads the lists again.
    m_firstActivation = false;
    // The bar the window was left with opens once the lists have loaded:
    // it searches the files they show.
    if (m_layout->takeFindBarToRestore())
        FindBtnClick(FindBtn);
}

void TMainForm::FormCloseQuery(QObject*, bool& canClose)
{
    canClose = CloseConfirm->ShowModal() == TModalDialog::mrOk;
}

void TMainForm::Exit2Click(QObject*)
{
    close();
}

void TMainForm::Help1Click(QObject*)
{
    const QString path = PathText::decode(ProgramDirectory() + "html/Nikoriba.htm");
    // Where the desktop has nothing to open the page with, our own window
    // shows it, and names its file.
    DesktopOpen::open(QUrl::fromLocalFile(path), this, [this, path](bool opened) {
        if (opened)
            return;
        if (!m_helpPage)
            m_helpPage = new THelpPage(this);
        m_helpPage->showPage(path);
    });
}

void TMainForm::About1Click(QObject*)
{
    AboutBox->ShowModal();
}

void TMainForm::N1Click(QObject*)
{
    if (FileConfigDlg->ShowModal() != TModalDialog::mrOk)
        return;
    // Other files are another collection, whether or not they show.
    m_feeds->collectionChanged();
    LoadBunruiList(BunruiFile);
    // The bar searches the files now set, not the ones it opened with.
    m_findBar->filesChanged();
}

void TMainForm::N6Click(QObject*)
{
    // The dialog's result is not looked at, because it closes with mrOk after an error too;
    // WrittenFile tells whether a file was built.
    OKBottomDlg->ShowModal();
    // A fresh file in place of the one on display: show what it holds now,
    // or a drop would write sections its list does not name.
    const std::string written = OKBottomDlg->WrittenFile();
    std::error_code error;
    // equivalent compares the files themselves, so a link or another spelling of the path is
    // recognised. With the error argument a file that does not exist gives false and no exception.
    if (!written.empty() && std::filesystem::equivalent(written, BunruiFile, error)) {
        m_feeds->collectionChanged();
        LoadBunruiList(BunruiFile);
    }
}

// Answers the desktop as the session ends. Where no question is allowed it returns and does not
// hold the session up. A refused or failed question cancels the logout, since canClose starts at
// false.
void TMainForm::commitData(QSessionManager& manager)
{
    if (!manager.allowsInteraction())
        return;
    bool canClose = false;
    Application::guard([&] { FormCloseQuery(this, canClose); });
    // Ends the time in which this program may talk to the person, so that others can have their
    // turn.
    manager.release();
    if (!canClose) {
        manager.cancel();
        return;
    }
    // closeEvent reads this and does not ask a second time.
    m_closeConfirmed = true;
    close();
}

void TMainForm::endFromOutside()
{
    m_closeConfirmed = true;
    close();
}

// Turns the copy keys on the face list into KaoLBDblClick. Space counts only without modifiers;
// Return and Enter count with any. The copy is guarded, because an exception must not pass out
// through Qt's event handling, and true keeps the list from acting on the key as well.
bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != KaoLB || event->type() != QEvent::KeyPress)
        return QMainWindow::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // The program's own copy, not the list's: the forms, the recent list
    // and the keeper come with it.
    const bool copy = key->matches(QKeySequence::Copy) || key->key() == Qt::Key_Return
                      || key->key() == Qt::Key_Enter
                      || (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier);
    if (!copy)
        return QMainWindow::eventFilter(watched, event);
    Application::guard([this] { KaoLBDblClick(KaoLB); });
    return true;
}

// Decides what a return to the window means. On leaving, it notes whether one of the program's own
// windows took over; on coming back, FormActivate runs only for the first activation or after such
// a window, while the unfiled count is looked at each time.
void TMainForm::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::ActivationChange)
        return;
    if (!isActiveWindow()) {
        // Left for one of the program's own windows, or for another program.
        m_awayInOwnWindow = QApplication::activeWindow() != nullptr
                            && QGuiApplication::applicationState() == Qt::ApplicationActive;
        return;
    }
    // Only the first activation and a return from one of the program's
    // dialogs count; the error box is not one of them.
    const bool counts = !m_activatedBefore || m_awayInOwnWindow;
    // Settled before the handlers run, because a window they open can send this method through
    // again while they are still at work.
    m_activatedBefore = true;
    m_awayInOwnWindow = false;
    // The call stands left of && so that it is made at every activation; on the right it would be
    // skipped whenever counts is false.
    if (!Application::takeErrorBoxClosedOver(this) && counts)
        Application::guard([this] { FormActivate(this); });
    // Any return: the face file may have been exported again meanwhile.
    Application::guard([this] { recountUnfiled(); });
}

void TMainForm::ApplicationDeactivated()
{
    // With a dialog in front, a switch to another program and back, then closing the dialog, does
    // not count as a return from it.
    m_awayInOwnWindow = false;
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // Already true when commitData has asked or endFromOutside wants no question. The flag is
    // dropped below, so that a later close asks again.
    bool canClose = m_closeConfirmed;
    if (!canClose)
        Application::guard([&] { FormCloseQuery(this, canClose); });
    m_closeConfirmed = false;
    if (canClose) {
        event->accept();
        // Saved only when the window really goes; a refused close leaves the stored layout alone.
        m_layout->save();
    } else {
        event->ignore();
    }
}
