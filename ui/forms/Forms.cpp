/*
 * Builds the main window first, because it is the parent of the dialogs, and later deletes only
 * that one, since Qt deletes a parent's children with it. The dialogs' pointers would then dangle,
 * so they are cleared too.
 */
#include "ui/forms/Forms.h"

#include "ui/forms/BunruiMakeUnit.h"
#include "ui/forms/BunruiNameUnit.h"
#include "ui/forms/CloseConfirmUnit.h"
#include "ui/forms/FileConfigUnit.h"
#include "ui/forms/MainFormUnit.h"
#include "ui/forms/VersionUnit.h"

void CreateForms(LiveCollection& collection, ProgramSettings& settings)
{
    MainForm = new TMainForm(collection, settings);
    FileConfigDlg = new TFileConfigDlg(MainForm);
    CloseConfirm = new TCloseConfirm(MainForm);
    AboutBox = new TAboutBox(MainForm);
    OKBottomDlg = new TOKBottomDlg(MainForm);
    BunruiNameDlg = new TBunruiNameDlg(MainForm);
}

void DestroyForms()
{
    delete MainForm; // and the dialogs with it
    MainForm = nullptr;
    FileConfigDlg = nullptr;
    CloseConfirm = nullptr;
    AboutBox = nullptr;
    OKBottomDlg = nullptr;
    BunruiNameDlg = nullptr;
}
