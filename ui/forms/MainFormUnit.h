#pragma once

#include "core/bunrui/BunruiCollection.h"
#include "core/kaofile/Face.h"
#include "ui/forms/main/FormatNotice.h"
#include "ui/widgets/FileDialog.h"
#include "ui/widgets/FindResultModel.h"

#include <QMainWindow>
#include <optional>
#include <string>
#include <vector>

class FaceCopy;
class FavoritePopups;
class FeedSync;
class FindBarController;
class LiveCollection;
struct ProgramSettings;
class QAction;
class QFrame;
class QMenu;
class QSessionManager;
class QSplitter;
class ShortcutSetup;
class TFindBar;
class THelpPage;
class TListBox;
class WindowLayoutSync;

// The main window: categories, readings and faces side by side. It keeps
// its controls, their handlers and the chain that fills the lists; the
// program's own features are parts it owns (ui/forms/main).
class TMainForm : public QMainWindow
{
    Q_OBJECT

public:
    // Shows the collection, which outlives the window.
    // settings: the program's own, which outlive the window too.
    TMainForm(LiveCollection& collection, ProgramSettings& settings, QWidget* parent = nullptr);
    ~TMainForm() override;

    // Menus.
    QMenu* ConfigMenu;
    QAction* N1;
    QAction* N6;
    QAction* FindBtn;
    QAction* ClearRecentBtn;
    QAction* FileUnfiledBtn;
    QAction* MozcExportBtn;
    QAction* QuickPhraseExportBtn;
    QAction* PasteAfterCopyBtn;
    QAction* FeedBtn;
    QAction* ShortcutBtn;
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
    void LoadYomiList(const std::string& path, const std::string& bunrui);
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

    // The program's own commands.
    void FindBtnClick(QObject* sender);
    void ClearRecentBtnClick(QObject* sender);
    void FileUnfiledBtnClick(QObject* sender);
    void MozcExportBtnClick(QObject* sender);
    void QuickPhraseExportBtnClick(QObject* sender);
    void PasteAfterCopyBtnClick(QObject* sender);
    void FeedBtnClick(QObject* sender);
    void ShortcutBtnClick(QObject* sender);
    // A found face filed under a category: the lists show it.
    void FindBarResultClicked(const FindResultModel::Row& found);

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
    // Ended from outside (SIGTERM, SIGHUP): the window closes with no
    // question and stores its layout; every edit is saved already.
    void endFromOutside();

    // Another program took the focus: the next activation is no return from
    // one of the program's dialogs.
    void ApplicationDeactivated();

    // The parts.
    FaceCopy& copy() { return *m_copy; }
    FindBarController& findBar() { return *m_findBar; }
    FavoritePopups& favorites() { return *m_favorites; }
    WindowLayoutSync& layoutSync() { return *m_layout; }
    FeedSync& feeds() { return *m_feeds; }
    ShortcutSetup& shortcuts() { return *m_shortcuts; }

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
    // The categories as the list shows them.
    std::vector<std::string> shownBunruis() const;
    // An edit found the file changed under the lists (another copy, a sync
    // tool): they show the file as it is now, with the category, the
    // readings and the face kept selected where it still holds them. With
    // the category gone nothing is selected.
    void showFileAsItIs(const std::vector<std::string>& names, const std::string& bunrui);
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

    void buildMenus();
    void buildLists();
    void buildParts();
    QFrame* makePanel(const char* name, TListBox*& list, const char* listName, const QString& hint);

    // The face in that row of the face list, under the reading it lists.
    Face kaoAt(int row) const;
    // The face list's selected face, if any.
    std::optional<Face> selectedKao() const;

    // Selects the row holding these bytes, or showing this text, and runs
    // the chain a click runs; false when no row does.
    bool selectByBytes(TListBox* list, const std::string& bytes);
    bool selectByText(TListBox* list, const QString& text);
    void selectRow(TListBox* list, int row);
    // The count of readings filed nowhere, shown in FileUnfiledBtn's
    // caption; without one the caption has no number.
    void showUnfiledCount(std::optional<std::size_t> count);
    // Counts again when the face file is no longer the one counted.
    void recountUnfiled();
    BunruiCollection::UnfiledHint m_unfiled;

    LiveCollection& m_collection;
    ProgramSettings& m_settings;
    FaceCopy* m_copy = nullptr;
    THelpPage* m_helpPage = nullptr; // made when the desktop first cannot show help
    FindBarController* m_findBar = nullptr;
    FavoritePopups* m_favorites = nullptr;
    WindowLayoutSync* m_layout = nullptr;
    FeedSync* m_feeds = nullptr;
    ShortcutSetup* m_shortcuts = nullptr;

    // Set until the first load of the lists succeeded.
    bool m_firstActivation = true;
    // Set when the session manager's query was answered with OK.
    bool m_closeConfirmed = false;
    bool m_activatedBefore = false;
    // The window lost the focus to another window of the program.
    bool m_awayInOwnWindow = false;
    // The reading whose faces are listed, with no face: its text, the bytes
    // the category file holds, and whether the faces are UTF-8.
    Face m_kaoReading;
    FormatNotice m_formatNotice;
};

extern TMainForm* MainForm;
