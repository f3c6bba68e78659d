#pragma once

#include "core/bunrui/BunruiCollection.h"
#include "core/kaofile/Face.h"
#include "core/search/FaceSearch.h"
#include "core/settings/WindowLayout.h"
#include "ui/widgets/FileDialog.h"

#include <QMainWindow>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CopiedTip;
class LiveCollection;
class PasteAfterCopy;
class QAction;
class QFrame;
class QKeyEvent;
class QMenu;
class QSessionManager;
class QSplitter;
class QWheelEvent;
class TFindBar;
class TListBox;

// The main window: categories, readings and faces side by side.
class TMainForm : public QMainWindow
{
    Q_OBJECT

public:
    explicit TMainForm(LiveCollection& collection, QWidget* parent = nullptr);
    ~TMainForm() override;

    // Menus.
    QMenu* ConfigMenu;
    QAction* N1;
    QAction* N6;
    QAction* N7;  // find
    QAction* N8;  // clear the recent faces
    QAction* N9;  // file the unfiled readings under その他
    QAction* N10; // write a Mozc user dictionary
    QAction* N11; // write an fcitx5 QuickPhrase file
    QAction* N12; // paste after a copy, on or off
    TFileDialog MozcSaveDialog{TFileDialog::Save};
    QMenu* Exit1;
    QAction* Exit2;
    QMenu* Help;
    QAction* Help1;
    QAction* About1;
    QMenu* BunruiPopup;
    QAction* AddBtn;
    QAction* DeleteBtn;
    QAction* RenameBtn;
    QMenu* YomiPopup;
    QMenu* MoveMenu; // 分類へ移動: one item per other category, made as it opens
    // The popups of the face list and of the find bar's results, which share
    // their one item: add the face to the favourites, or take it out.
    QMenu* KaoPopup;
    QMenu* ResultPopup;
    QAction* FavoriteBtn;

    // Layout.
    QWidget* Panel1;
    QSplitter* Splitter;
    QFrame* Panel2;
    QFrame* Panel3;
    QFrame* Panel4;
    TListBox* BunruiLB;
    TListBox* YomiLB;
    TListBox* KaoLB;
    TFindBar* FindBar;

    // The chain that fills the three lists.
    void LoadBunruiList(const std::string& path);
    void BunruiLBClick(QObject* sender);
    void LoadYomiList(const std::string& bunrui);
    void YomiLBClick(QObject* sender);
    void LoadKaoList(const std::string& path, const std::string& yomi);
    void KaoLBDblClick(QObject* sender);

    void FormActivate(QObject* sender);
    void FormCloseQuery(QObject* sender, bool& canClose);
    void Exit2Click(QObject* sender);
    void Help1Click(QObject* sender);
    void About1Click(QObject* sender);
    void N1Click(QObject* sender);
    void N6Click(QObject* sender);

    // The find bar and the recent faces.
    void N7Click(QObject* sender);
    void N8Click(QObject* sender);
    void N9Click(QObject* sender);
    void N10Click(QObject* sender);
    void N11Click(QObject* sender);
    void N12Click(QObject* sender);
    void FindBarQueryChanged(const QString& query);
    void FindBarResultActivated(int row);
    void FindBarResultClicked(int row);
    void FindBarClosed();

    // The favourite faces: the popup on the face list's selected face or
    // on the bar's current result (pos in the list's viewport), and its item.
    void KaoLBContextPopup(const QPoint& pos);
    void ResultLVContextPopup(const QPoint& pos);
    void FavoriteBtnClick(QObject* sender);

    // Category editing.
    void AddBtnClick(QObject* sender);
    void DeleteBtnClick(QObject* sender);
    void RenameBtnClick(QObject* sender);

    // Drag and drop onto the category list; x and y in its viewport.
    bool BunruiLBDragOver(QObject* source, int x, int y);
    void BunruiLBDragDrop(QObject* source, int x, int y);
    void YomiLBEndDrag(QObject* sender);
    // The reading popup's move: the selected readings go to the category in
    // that row of the category list, as when dropped on it.
    void MoveMenuClick(int target);

    // The log-off or shut-down query of the session manager.
    void commitData(QSessionManager& manager);

    // Another program took the focus: the next activation is no return from
    // one of the program's dialogs.
    void ApplicationDeactivated();

    // The lists' and the find results' font, in pixels, and the rows with
    // it (WindowLayout's range; Ctrl+wheel, Ctrl++, Ctrl+- and Ctrl+0).
    int fontPixelSize() const { return m_fontPixelSize; }
    void setFontPixelSize(int pixels);
    // Steps of two pixels, up or down, kept in the range.
    void zoomBy(int steps);

    // Paste after a copy, told of each summons before the window comes up.
    PasteAfterCopy& paster() { return *m_paster; }

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Shows the category name dialog and takes the name typed, as bytes;
    // false when it was cancelled or empty, or (after saying why) when the
    // name cannot be a category name or is listed already.
    bool askBunruiName(std::string& name);
    // The first category on screen that is the same name
    // (BunruiCollection::SameName), or -1.
    int findBunrui(const std::string& name) const;
    void showDuplicate();
    std::string selectedBunrui() const;
    // Shows the categories with nothing selected; with none, the reading
    // and face lists are emptied too.
    void setBunruiEntries(const std::vector<std::string>& names);
    // Shows the file's category list after an edit with the named category
    // selected. When it is no longer listed nothing is selected and the
    // reading and face lists are emptied; returns false then.
    bool showBunruis(const std::vector<std::string>& names, const std::string& selected);

    // Moves the selected readings from the selected category to the one in
    // that row, the file first, then the lists.
    void moveSelectedYomi(int target);
    // The items of 分類へ移動: every category but the selected one.
    void fillMoveMenu();
    // The window as the store keeps it (MainWindowLayout): put back at
    // start, stored when a close is accepted.
    void restoreLayout();
    void saveLayout();
    // Opens the find bar the window was left with, once, at the first load
    // of the lists: it searches the files the lists show.
    void restoreFindBar();
    void buildZoom();
    // A Ctrl+wheel over a list: zooms, and the list does not scroll.
    bool zoomByWheel(const QWheelEvent* wheel);

    void buildMenus();
    void buildLists();
    QFrame* makePanel(const char* name, TListBox*& list, const char* listName, const QString& hint);

    void buildFavoritePopups();
    // Shift+F10 on one of the lists or the bar's results: its popup at its
    // current row, as the Menu key opens it. False for any other key.
    bool popupKey(QObject* watched, const QKeyEvent* key);
    // Opens popup at pos (in view's viewport) for the face, FavoriteBtn
    // saying whether it adds the face or takes it out.
    void showFavoritePopup(QMenu* popup, QWidget* view, const QPoint& pos, Face face);
    // The face the popup was opened for, and whether it was a favourite then.
    Face m_popupFace;
    bool m_popupFaceListed = false;

    LiveCollection& m_collection;

    // Set until the first load of the lists succeeded.
    bool m_firstActivation = true;
    // Set when the session manager's query was answered with OK.
    bool m_closeConfirmed = false;
    bool m_activatedBefore = false;
    // The window lost the focus to another window of the program.
    bool m_awayInOwnWindow = false;
    // The faces listed are UTF-8 text, not Shift_JIS bytes.
    bool m_kaoUtf8 = false;
    // The reading whose faces are listed, as the category file holds it.
    std::string m_kaoYomi;

    // Puts a face on the clipboard and at the front of the recent faces,
    // with the reading it was found under. False when there was nothing to
    // copy.
    bool copyFace(const Face& face);
    // The face in that row of the face list.
    Face kaoAt(int row) const;
    // "コピーしました" for a moment beside the copied row (in view's coordinates).
    void showCopied(QWidget* view, const QRect& row);
    // Selects the row holding these bytes, or showing this text, and runs
    // the chain a click runs; false when no row does.
    bool selectByBytes(TListBox* list, const std::string& bytes);
    bool selectByText(TListBox* list, const QString& text);
    void selectRow(TListBox* list, int row);
    // The count of readings filed nowhere, shown in N9's caption; without
    // one the caption has no number.
    void showUnfiledCount(std::optional<std::size_t> count);
    // Counts again when the face file is no longer the one counted.
    void recountUnfiled();
    BunruiCollection::UnfiledHint m_unfiled;

    // Built when the find bar opens, so it searches the files as they are.
    std::unique_ptr<FaceSearch> m_finder;
    int m_findBarHeight = 0;
    CopiedTip* m_copiedTip = nullptr; // made at the first copy, a child

    std::unique_ptr<PasteAfterCopy> m_paster;

    int m_fontPixelSize = WindowLayout::DefaultFontSize;
    int m_zoomWheelDelta = 0;
    bool m_findBarToRestore = false;
};

extern TMainForm* MainForm;
