#include "core/Settings.h"
#include "ui/Application.h"
#include "ui/ClipboardKeeper.h"
#include "ui/Forms.h"
#include "ui/MainFormUnit.h"

#include <QSessionManager>

int main(int argc, char* argv[])
{
    if (ClipboardKeeper::isKeeper())
        return ClipboardKeeper::runKeeper(argc, argv);

    int result = 0;
    ClipboardKeeper::Check check;
    {
        Application application(argc, argv);

        // The settings are read before any window exists; a failure to read
        // them is shown like any other.
        Application::guard([] { LoadSettings(); });
        Application::InstallFont();
        application.InstallTranslations();

        // The forms, main window first; each lives until the end.
        CreateForms();

        QObject::connect(&application,
                         &QGuiApplication::commitDataRequest,
                         MainForm,
                         [](QSessionManager& manager) { MainForm->commitData(manager); });

        MainForm->show();
        MainForm->activateWindow();
        // Nothing is written at exit: the settings are stored only from the
        // file settings dialog.
        result = application.exec();
        check = ClipboardKeeper::handOver();
        DestroyForms();
    }
    // Qt has handed the copy to a clipboard manager by now, if one runs.
    ClipboardKeeper::checkAfterApplication(check);
    return result;
}
