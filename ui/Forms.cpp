/*
 * Creates the main window with its dialogs and destroys them together.
 */
#include "ui/Forms.h"

#include "ui/BunruiMakeUnit.h"
#include "ui/BunruiNameUnit.h"
#include "ui/CloseConfirmUnit.h"
#include "ui/FileConfigUnit.h"
#include "ui/MainFormUnit.h"
#include "ui/VersionUnit.h"

void CreateForms()
{
    // Comes first, since each dialog below takes it as its Qt parent and is deleted with it.
    MainForm = new TMainForm;
    FileConfigDlg = new TFileConfigDlg(MainForm);
    CloseConfirm = new TCloseConfirm(MainForm);
    AboutBox = new TAboutBox(MainForm);
    OKBottomDlg = new TOKBottomDlg(MainForm);
    BunruiNameDlg = new TBunruiNameDlg(MainForm);
}

void DestroyForms()
{
    delete MainForm; // and the dialogs with it
    // The dialogs are gone too, so their pointers would dangle.
    MainForm = nullptr;
    FileConfigDlg = nullptr;
    CloseConfirm = nullptr;
    AboutBox = nullptr;
    OKBottomDlg = nullptr;
    BunruiNameDlg = nullptr;
}
