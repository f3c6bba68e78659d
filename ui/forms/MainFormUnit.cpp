#include "ui/forms/MainFormUnit.h"

#include "core/bunrui/BunruiCollection.h"
#include "core/bunrui/BunruiOfYomi.h"
#include "core/collection/LiveCollection.h"
#include "core/export/MozcExport.h"
#include "core/export/QuickPhraseExport.h"
#include "core/io/XdgFolders.h"
#include "core/kaofile/CommonUtil.h"
#include "core/kaofile/FaceIndex.h"
#include "core/settings/FavoriteFaces.h"
#include "core/settings/RecentFaces.h"
#include "core/settings/Settings.h"
#include "core/text/Cp932.h"
#include "ui/forms/BunruiMakeUnit.h"
#include "ui/forms/BunruiNameUnit.h"
#include "ui/forms/CloseConfirmUnit.h"
#include "ui/forms/ExportReport.h"
#include "ui/forms/FileConfigUnit.h"
#include "ui/forms/VersionUnit.h"
#include "ui/platform/Application.h"
#include "ui/platform/ClipboardKeeper.h"
#include "ui/platform/PasteAfterCopy.h"
#include "ui/platform/ScreenFit.h"
#include "ui/platform/SjisCodec.h"
#include "ui/widgets/CopiedTip.h"
#include "ui/widgets/FindBar.h"
#include "ui/widgets/ListBox.h"
#include "ui/widgets/MessageBox.h"
#include "ui/widgets/PathText.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QScreen>
#include <QSessionManager>
#include <QShortcut>
#include <QSplitter>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <filesystem>
#include <functional>

TMainForm* MainForm = nullptr;

namespace {

const std::string kSonota = SonotaBunrui;
using Outcome = BunruiCollection::Outcome;
constexpr int kMinColumnWidth = 30;
// More results than this are of no use to someone still typing.
constexpr std::size_t kFindLimit = 500;
// Long enough to be read at a glance, short enough not to be in the way.
constexpr int kCopiedTipMs = 1500;

// Connects a signal to a handler that runs through the error handler.
template<typename Sender, typename Signal, typename Handler>
void on(Sender* sender, Signal signal, QObject* context, Handler handler)
{
    QObject::connect(sender, signal, context, [handler] { Application::guard(handler); });
}

} // namespace

TMainForm::TMainForm(LiveCollection& collection, QWidget* parent)
    : QMainWindow(parent)
    , m_collection(collection)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("ニコリバ"));
    buildMenus();
    buildLists();
    buildZoom();
    restoreLayout();
    m_paster = std::make_unique<PasteAfterCopy>(this);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            ApplicationDeactivated();
    });
}

TMainForm::~TMainForm() = default;

void TMainForm::restoreLayout()
{
    const WindowLayout& layout = MainWindowLayout;
    if (layout.rect) {
        move(layout.rect->x, layout.rect->y);
        resize(layout.rect->width, layout.rect->height);
    } else {
        move(292, 208);
        resize(415, 231 + menuBar()->sizeHint().height());
    }
    // A scaled or small screen may not hold the window where it belongs,
    // nor one left on a screen that is gone.
    if (const QScreen* shown = screen()) {
        const QRect fitted = FitOnScreen(geometry(), shown->availableGeometry());
        if (fitted != geometry())
            setGeometry(fitted);
    }
    if (layout.columnWidths)
        Splitter->setSizes({(*layout.columnWidths)[0], (*layout.columnWidths)[1], (*layout.columnWidths)[2]});
    else
        Splitter->setSizes({128, 137, 142});
    setFontPixelSize(layout.fontSize.value_or(WindowLayout::DefaultFontSize));
    m_findBarToRestore = layout.findBarOpen.value_or(false);
}

void TMainForm::saveLayout()
{
    WindowLayout layout;
    // A maximised window keeps the place it had before; the bar's own room
    // comes again when the bar opens at the next start.
    if (!isMaximized() && !isFullScreen())
        layout.rect = WindowLayout::Rect{x(), y(), width(), height() - m_findBarHeight};
    const QList<int> columns = Splitter->sizes();
    if (columns.size() == 3)
        layout.columnWidths = WindowLayout::Columns{columns[0], columns[1], columns[2]};
    layout.findBarOpen = !FindBar->isHidden();
    layout.fontSize = m_fontPixelSize;
    // Best effort: the window is closing because the user said so, and a
    // store that cannot be written (a full disk, a read-only home) is no
    // reason to keep it open or to stop the user with a box about it; the
    // next start opens as the store last held it.
    RememberWindowLayout(layout);
}

void TMainForm::restoreFindBar()
{
    if (!m_findBarToRestore)
        return;
    m_findBarToRestore = false;
    N7Click(N7);
}

void TMainForm::buildZoom()
{
    const auto addShortcut = [this](const QList<QKeySequence>& keys, std::function<void()> act) {
        auto* shortcut = new QShortcut(this);
        shortcut->setKeys(keys);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, act);
        // A keyboard may report Ctrl+Shift+= as Ctrl++ too: two of our own
        // keys, one action.
        connect(shortcut, &QShortcut::activatedAmbiguously, this, act);
    };
    // The keypad's + - 0 match these as well (Qt drops the keypad
    // modifier when nothing asks for it).
    addShortcut({QKeySequence(Qt::CTRL | Qt::Key_Plus),
                 QKeySequence(Qt::CTRL | Qt::Key_Equal),
                 QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Equal),
                 QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Plus)},
                [this] { zoomBy(1); });
    addShortcut({QKeySequence(Qt::CTRL | Qt::Key_Minus)}, [this] { zoomBy(-1); });
    addShortcut({QKeySequence(Qt::CTRL | Qt::Key_0)},
                [this] { setFontPixelSize(WindowLayout::DefaultFontSize); });
    for (QAbstractScrollArea* view : {static_cast<QAbstractScrollArea*>(BunruiLB),
                                      static_cast<QAbstractScrollArea*>(YomiLB),
                                      static_cast<QAbstractScrollArea*>(KaoLB),
                                      static_cast<QAbstractScrollArea*>(FindBar->ResultLV)})
        view->viewport()->installEventFilter(this);
}

void TMainForm::zoomBy(int steps)
{
    constexpr int kStep = 2;
    setFontPixelSize(
        std::clamp(m_fontPixelSize + steps * kStep, WindowLayout::MinFontSize, WindowLayout::MaxFontSize));
}

void TMainForm::setFontPixelSize(int pixels)
{
    m_fontPixelSize = std::clamp(pixels, WindowLayout::MinFontSize, WindowLayout::MaxFontSize);
    for (TListBox* list : {BunruiLB, YomiLB, KaoLB})
        list->setFontPixelSize(m_fontPixelSize);
    QTreeView* results = FindBar->ResultLV;
    results->setFont(TListBox::fontOfPixelSize(m_fontPixelSize));
    // The face and reading columns fit their rows, as the bar fits them.
    for (int column = 0; column < 2; ++column)
        results->resizeColumnToContents(column);
}

bool TMainForm::zoomByWheel(const QWheelEvent* wheel)
{
    if (!(wheel->modifiers() & Qt::ControlModifier))
        return false;
    // A notch is 120; finer wheels add up to one.
    m_zoomWheelDelta += wheel->angleDelta().y();
    const int steps = m_zoomWheelDelta / 120;
    m_zoomWheelDelta -= steps * 120;
    if (steps != 0)
        zoomBy(steps);
    return true;
}

void TMainForm::buildMenus()
{
    QMenuBar* MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    ConfigMenu = MainMenu1->addMenu(QStringLiteral("ファイル"));
    N1 = ConfigMenu->addAction(QStringLiteral("設定"));
    N6 = ConfigMenu->addAction(QStringLiteral("分類ファイル新規作成"));
    ConfigMenu->addSeparator();
    N7 = ConfigMenu->addAction(QStringLiteral("検索(&S)"));
    N7->setShortcut(QKeySequence::Find);
    N7->setShortcutContext(Qt::WindowShortcut);
    N8 = ConfigMenu->addAction(QStringLiteral("履歴を消去(&R)"));
    N9 = ConfigMenu->addAction(QString());
    showUnfiledCount(0);
    ConfigMenu->addSeparator();
    N10 = ConfigMenu->addAction(QStringLiteral("Mozc 辞書に書き出し(&M)"));
    N11 = ConfigMenu->addAction(QStringLiteral("QuickPhrase に書き出し(&Q)"));
    ConfigMenu->addSeparator();
    N12 = ConfigMenu->addAction(QStringLiteral("コピー後に貼り付け(&P)"));
    N12->setCheckable(true);
    N12->setChecked(PasteAfterCopyOn);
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

    on(AddBtn, &QAction::triggered, this, [this] { AddBtnClick(AddBtn); });
    on(DeleteBtn, &QAction::triggered, this, [this] { DeleteBtnClick(DeleteBtn); });
    on(RenameBtn, &QAction::triggered, this, [this] { RenameBtnClick(RenameBtn); });
    on(N1, &QAction::triggered, this, [this] { N1Click(N1); });
    on(N6, &QAction::triggered, this, [this] { N6Click(N6); });
    on(N7, &QAction::triggered, this, [this] { N7Click(N7); });
    on(N8, &QAction::triggered, this, [this] { N8Click(N8); });
    on(N9, &QAction::triggered, this, [this] { N9Click(N9); });
    on(N10, &QAction::triggered, this, [this] { N10Click(N10); });
    on(N11, &QAction::triggered, this, [this] { N11Click(N11); });
    on(N12, &QAction::triggered, this, [this] { N12Click(N12); });
    on(Exit2, &QAction::triggered, this, [this] { Exit2Click(Exit2); });
    on(Help1, &QAction::triggered, this, [this] { Help1Click(Help1); });
    on(About1, &QAction::triggered, this, [this] { About1Click(About1); });
}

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
    Splitter->addWidget(Panel2);
    Splitter->addWidget(Panel3);
    Splitter->addWidget(Panel4);
    Splitter->setStretchFactor(0, 0);
    Splitter->setStretchFactor(1, 1);
    Splitter->setStretchFactor(2, 0);
    Splitter->handle(1)->setObjectName(QStringLiteral("Splitter1"));
    Splitter->handle(2)->setObjectName(QStringLiteral("Splitter2"));
    // Room the window gains goes to the lists; the bar keeps the height it
    // came with, which the window grew by.
    layout->addWidget(Splitter, 1);
    FindBar = new TFindBar(Panel1);
    layout->addWidget(FindBar);

    YomiLB->setSelectionMode(QAbstractItemView::ExtendedSelection);
    setTabOrder(BunruiLB, YomiLB);
    setTabOrder(YomiLB, KaoLB);

    BunruiLB->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(BunruiLB, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        BunruiPopup->exec(BunruiLB->viewport()->mapToGlobal(pos));
    });
    YomiLB->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(YomiLB, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // The submenu's items follow the lists; with nothing to move it is off.
        MoveMenu->setEnabled(!YomiLB->selectedRowList().empty() && BunruiLB->count() > 1
                             && BunruiLB->itemIndex() >= 0);
        YomiPopup->exec(YomiLB->viewport()->mapToGlobal(pos));
    });
    BunruiLB->installEventFilter(this);
    YomiLB->installEventFilter(this);
    KaoLB->installEventFilter(this);
    // F10 opens the first menu, as in GTK and KDE programs.
    auto* menuKey = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(menuKey, &QShortcut::activated, this, [this] {
        menuBar()->setActiveAction(ConfigMenu->menuAction());
    });

    on(BunruiLB, &TListBox::Click, this, [this] { BunruiLBClick(BunruiLB); });

    BunruiLB->setAcceptDrops(true);
    BunruiLB->dragOverHandler = [this](QObject* source, int x, int y) {
        bool accept = false;
        Application::guard([&] { accept = BunruiLBDragOver(source, x, y); });
        return accept;
    };
    BunruiLB->dragDropHandler = [this](QObject* source, int x, int y) {
        Application::guard([&] { BunruiLBDragDrop(source, x, y); });
    };
    BunruiLB->endDragHandler = [this] { Application::guard([this] { YomiLBEndDrag(BunruiLB); }); };
    YomiLB->endDragHandler = [this] { Application::guard([this] { YomiLBEndDrag(YomiLB); }); };
    on(YomiLB, &TListBox::Click, this, [this] { YomiLBClick(YomiLB); });
    on(KaoLB, &TListBox::DblClick, this, [this] { KaoLBDblClick(KaoLB); });

    connect(FindBar, &TFindBar::QueryChanged, this, [this](const QString& query) {
        Application::guard([&] { FindBarQueryChanged(query); });
    });
    connect(FindBar, &TFindBar::ResultActivated, this, [this](int row) {
        Application::guard([&] { FindBarResultActivated(row); });
    });
    connect(FindBar, &TFindBar::ResultClicked, this, [this](int row) {
        Application::guard([&] { FindBarResultClicked(row); });
    });
    on(FindBar, &TFindBar::Closed, this, [this] { FindBarClosed(); });
    buildFavoritePopups();
}

void TMainForm::buildFavoritePopups()
{
    KaoPopup = new QMenu(this);
    ResultPopup = new QMenu(this);
    FavoriteBtn = new QAction(QStringLiteral("お気に入りに追加(&A)"), this);
    KaoPopup->addAction(FavoriteBtn);
    ResultPopup->addAction(FavoriteBtn);
    on(FavoriteBtn, &QAction::triggered, this, [this] { FavoriteBtnClick(FavoriteBtn); });
    // A face is picked where it is pointed at: its selection starts nothing.
    KaoLB->RightButtonSelects = true;
    KaoLB->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(KaoLB, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        Application::guard([&] { KaoLBContextPopup(pos); });
    });
    FindBar->ResultLV->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FindBar->ResultLV, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        Application::guard([&] { ResultLVContextPopup(pos); });
    });
    FindBar->ResultLV->installEventFilter(this);
}

void TMainForm::KaoLBContextPopup(const QPoint& pos)
{
    const int selected = KaoLB->itemIndex();
    if (selected < 0)
        return;
    showFavoritePopup(KaoPopup, KaoLB->viewport(), pos, kaoAt(selected));
}

void TMainForm::ResultLVContextPopup(const QPoint& pos)
{
    const FindResultModel::Row* row = FindBar->result(FindBar->currentResult());
    if (!row)
        return;
    showFavoritePopup(ResultPopup, FindBar->ResultLV->viewport(), pos, row->face);
}

void TMainForm::showFavoritePopup(QMenu* popup, QWidget* view, const QPoint& pos, Face face)
{
    // The item does what it said when the popup opened, whatever another
    // copy of the program does meanwhile.
    m_popupFaceListed = m_collection.Favorites().Contains(face);
    m_popupFace = std::move(face);
    FavoriteBtn->setText(m_popupFaceListed ? QStringLiteral("お気に入りから外す(&A)")
                                           : QStringLiteral("お気に入りに追加(&A)"));
    popup->exec(view->mapToGlobal(pos));
}

void TMainForm::FavoriteBtnClick(QObject*)
{
    FavoriteFaces& favorites = m_collection.Favorites();
    if (m_popupFaceListed)
        favorites.Remove(m_popupFace);
    else
        favorites.Add(m_popupFace);
    if (FindBar->isVisible() && FindBar->FindEdt->text().isEmpty())
        FindBarQueryChanged(QString());
}

bool TMainForm::popupKey(QObject* watched, const QKeyEvent* key)
{
    if (key->key() != Qt::Key_F10 || key->modifiers() != Qt::ShiftModifier)
        return false;
    QAbstractItemView* view = nullptr;
    for (QAbstractItemView* list : {static_cast<QAbstractItemView*>(BunruiLB),
                                    static_cast<QAbstractItemView*>(YomiLB),
                                    static_cast<QAbstractItemView*>(KaoLB),
                                    static_cast<QAbstractItemView*>(FindBar->ResultLV)}) {
        if (watched == list)
            view = list;
    }
    if (!view)
        return false;
    const QRect at = view->visualRect(view->currentIndex());
    emit view->customContextMenuRequested(at.isValid() ? at.center() : QPoint(0, 0));
    return true;
}

void TMainForm::LoadBunruiList(const std::string& path)
{
    const BunruiCollection collection(path);
    setBunruiEntries(collection.Bunruis());
    BunruiLB->setItemIndex(0);
    BunruiLBClick(this);
    m_unfiled = collection.HintUnfiledYomi(KaoFile, KaoFormat());
    showUnfiledCount(m_unfiled.count);
}

void TMainForm::recountUnfiled()
{
    // Until the lists have loaded, their load counts.
    if (m_firstActivation || !m_unfiled.Stale(KaoFile))
        return;
    m_unfiled = BunruiCollection(BunruiFile).HintUnfiledYomi(KaoFile, KaoFormat());
    showUnfiledCount(m_unfiled.count);
}

void TMainForm::N10Click(QObject*)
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

void TMainForm::N11Click(QObject*)
{
    const QuickPhraseResult result = ExportQuickPhrase(
        BunruiFile, KaoFile, KaoFormat(), QuickPhraseDefaultPath(), m_collection.Favorites().Load());
    MessageBox::show(this, MessageBox::Information, ExportReport::text(result), QStringLiteral("情報"));
}

void TMainForm::N12Click(QObject*)
{
    const bool on = N12->isChecked();
    // The mark shows what is stored, also when storing fails.
    N12->setChecked(PasteAfterCopyOn);
    SavePasteAfterCopy(on);
    N12->setChecked(on);
    if (on)
        m_paster->reset();
}

void TMainForm::showUnfiledCount(std::optional<std::size_t> count)
{
    N9->setText(
        count.value_or(0) == 0
            ? QStringLiteral("未分類の読みを「その他」へ(&U)")
            : QStringLiteral("未分類の読みを「その他」へ (%1)(&U)").arg(static_cast<qulonglong>(*count)));
}

void TMainForm::N9Click(QObject*)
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
}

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
    LoadYomiList(name);
}

void TMainForm::LoadYomiList(const std::string& bunrui)
{
    // Sorted once and kept by the collection while the file stays the same.
    YomiLB->showReadings(m_collection.ReadingsOf(bunrui));
    if (YomiLB->count() > 0) {
        YomiLB->setItemIndex(0);
        YomiLB->setSelected(0, true);
    }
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
    const std::shared_ptr<const FaceIndex> faces = m_collection.Index();
    m_kaoUtf8 = faces->Utf8();
    m_kaoYomi = yomi;
    std::string kao;
    faces->ForEachKaoOf(yomi, [&](std::string_view face) {
        kao.assign(face);
        if (m_kaoUtf8)
            KaoLB->addUtf8Bytes(kao);
        else
            KaoLB->addBytes(kao);
    });
    KaoLB->setItemIndex(0);
}

void TMainForm::KaoLBDblClick(QObject*)
{
    const int selected = KaoLB->itemIndex();
    if (selected < 0)
        return;
    if (copyFace(kaoAt(selected)))
        showCopied(KaoLB->viewport(), KaoLB->itemRect(selected));
}

Face TMainForm::kaoAt(int row) const
{
    return {KaoLB->bytesAt(row), Cp932ToUtf8(m_kaoYomi), m_kaoYomi, m_kaoUtf8};
}

bool TMainForm::copyFace(const Face& face)
{
    if (face.kao.empty())
        return false; // copying nothing would only empty the user's clipboard
    ClipboardKeeper::putFace(face.kao, face.utf8);
    // The copy is made: a list that cannot be written does not undo it.
    const std::string text = face.Text();
    m_collection.Recent().Remember(face);
    if (PasteAfterCopyOn)
        m_paster->paste(QString::fromStdString(text));
    return true;
}

void TMainForm::showCopied(QWidget* view, const QRect& row)
{
    // The face went where the cursor was: that is sign enough, and our
    // window is out of sight.
    if (PasteAfterCopyOn || row.isEmpty())
        return;
    if (!m_copiedTip)
        m_copiedTip = new CopiedTip(this);
    // The whole row's width: a find bar row's face column ends mid-row.
    const QRect whole(view->mapToGlobal(QPoint(0, row.top())), QSize(view->width(), row.height()));
    m_copiedTip->showBeside(whole, kCopiedTipMs);
}

void TMainForm::N7Click(QObject*)
{
    if (!FindBar->isVisible()) {
        m_finder.reset();
        m_finder = std::make_unique<FaceSearch>(m_collection);
        // The bar takes room of its own instead of squeezing the lists.
        if (!isMaximized() && !isFullScreen()) {
            m_findBarHeight = FindBar->sizeHint().height() + Panel1->layout()->spacing();
            resize(width(), height() + m_findBarHeight);
        }
    }
    FindBar->open();
    FindBarQueryChanged(FindBar->FindEdt->text());
}

void TMainForm::N8Click(QObject*)
{
    m_collection.Recent().Clear();
    if (FindBar->isVisible() && FindBar->FindEdt->text().isEmpty())
        FindBarQueryChanged(QString());
}

void TMainForm::FindBarQueryChanged(const QString& query)
{
    if (query.isEmpty() || !m_finder)
        FindBar->showRecent(
            m_collection.Favorites().Load(), m_collection.Recent().Load(), *m_collection.Bunruis());
    else
        FindBar->showFound(m_finder->Find(query.toStdString(), kFindLimit));
}

void TMainForm::FindBarResultActivated(int row)
{
    if (const FindResultModel::Row* found = FindBar->result(row)) {
        if (!copyFace(found->face))
            return;
        QTreeView* view = FindBar->ResultLV;
        showCopied(view->viewport(), view->visualRect(view->model()->index(row, 0)));
    }
}

void TMainForm::FindBarResultClicked(int row)
{
    const FindResultModel::Row* found = FindBar->result(row);
    if (!found || found->bunrui.empty())
        return; // filed nowhere: the lists have no place for it
    const FindResultModel::Row shown = *found;
    if (!selectByBytes(BunruiLB, shown.bunrui) || !selectByBytes(YomiLB, shown.face.yomi))
        return;
    // A recent face is kept as text: a list of Shift_JIS faces is searched
    // for what it shows.
    if (shown.face.utf8 == m_kaoUtf8)
        selectByBytes(KaoLB, shown.face.kao);
    else
        selectByText(KaoLB, QString::fromStdString(shown.face.Text()));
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

void TMainForm::FindBarClosed()
{
    m_finder.reset();
    m_collection.ReleaseSearch();
    if (m_findBarHeight > 0 && !isMaximized() && !isFullScreen())
        resize(width(), height() - m_findBarHeight);
    m_findBarHeight = 0;
}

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
    if (result.outcome == Outcome::Duplicate)
        showDuplicate(); // listed by another copy meanwhile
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
    setBunruiEntries(result.bunruis);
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
    if (result.outcome == Outcome::Duplicate)
        showDuplicate();
    showBunruis(result.bunruis, result.outcome == Outcome::Done ? newName : oldName);
}

namespace {

bool isListNamed(const QObject* source, const char* name)
{
    return qobject_cast<const TListBox*>(source) && source->objectName() == QLatin1String(name);
}

} // namespace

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
    const auto result = BunruiCollection(BunruiFile).MoveBunrui(from, to, target > selected);
    if (showBunruis(result.bunruis, from))
        BunruiLBClick(this);
}

void TMainForm::moveSelectedYomi(int target)
{
    const int selected = BunruiLB->itemIndex();
    if (selected < 0 || target < 0 || target >= BunruiLB->count() || target == selected)
        return;
    const std::string from = BunruiLB->bytesAt(selected);
    const std::vector<int> rows = YomiLB->selectedRowList();
    std::vector<std::string> readings;
    readings.reserve(rows.size());
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
        readings.push_back(YomiLB->bytesAt(*row));
    const auto result = BunruiCollection(BunruiFile).MoveYomi(from, BunruiLB->bytesAt(target), readings);
    if (result.outcome == Outcome::Missing) {
        // The target is gone from the file: show what it lists.
        if (showBunruis(result.bunruis, from))
            BunruiLBClick(this);
        return;
    }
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
    MoveMenu->clear();
    const int selected = BunruiLB->itemIndex();
    for (int row = 0; row < BunruiLB->count(); ++row) {
        if (row == selected)
            continue;
        // A name's own "&" is no mnemonic.
        QString caption = BunruiLB->text(row);
        caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* item = MoveMenu->addAction(caption);
        on(item, &QAction::triggered, this, [this, row] { MoveMenuClick(row); });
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
    m_firstActivation = false;
    restoreFindBar();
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
    // False when no program opens the page (no browser set): say where it is.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        MessageBox::show(this,
                         MessageBox::Error,
                         QStringLiteral("ヘルプを開けませんでした。\n") + path,
                         QStringLiteral("ｴﾗｰ"));
}

void TMainForm::About1Click(QObject*)
{
    AboutBox->ShowModal();
}

void TMainForm::N1Click(QObject*)
{
    if (FileConfigDlg->ShowModal() != TModalDialog::mrOk)
        return;
    LoadBunruiList(BunruiFile);
    // The bar searches the files now set, not the ones it opened with.
    if (FindBar->isVisible()) {
        m_finder = std::make_unique<FaceSearch>(m_collection);
        FindBarQueryChanged(FindBar->FindEdt->text());
    }
}

void TMainForm::N6Click(QObject*)
{
    OKBottomDlg->ShowModal();
    // A fresh file in place of the one on display: show what it holds now,
    // or a drop would write sections its list does not name.
    const std::string written = OKBottomDlg->WrittenFile();
    std::error_code error;
    if (!written.empty() && std::filesystem::equivalent(written, BunruiFile, error))
        LoadBunruiList(BunruiFile);
}

void TMainForm::commitData(QSessionManager& manager)
{
    if (!manager.allowsInteraction())
        return;
    bool canClose = false;
    Application::guard([&] { FormCloseQuery(this, canClose); });
    manager.release();
    if (!canClose) {
        manager.cancel();
        return;
    }
    m_closeConfirmed = true;
    close();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel && zoomByWheel(static_cast<QWheelEvent*>(event)))
        return true;
    if (event->type() != QEvent::KeyPress)
        return QMainWindow::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Shift+F10 opens a list's popup, as the Menu key does.
    if (popupKey(watched, key))
        return true;
    if (watched == KaoLB) {
        // The program's own copy, not the list's: the forms, the recent
        // list and the keeper come with it.
        const bool copy = key->matches(QKeySequence::Copy) || key->key() == Qt::Key_Return
                          || key->key() == Qt::Key_Enter
                          || (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier);
        if (copy) {
            Application::guard([this] { KaoLBDblClick(KaoLB); });
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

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
    m_activatedBefore = true;
    m_awayInOwnWindow = false;
    if (!Application::takeErrorBoxClosedOver(this) && counts)
        Application::guard([this] { FormActivate(this); });
    // Any return: the face file may have been exported again meanwhile.
    Application::guard([this] { recountUnfiled(); });
}

void TMainForm::ApplicationDeactivated()
{
    m_awayInOwnWindow = false;
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    bool canClose = m_closeConfirmed;
    if (!canClose)
        Application::guard([&] { FormCloseQuery(this, canClose); });
    m_closeConfirmed = false;
    if (canClose) {
        event->accept();
        saveLayout();
    } else {
        event->ignore();
    }
}
