#include "core/collection/LiveCollection.h"
#include "core/settings/Settings.h"
#include "ui/base/Application.h"
#include "ui/forms/Forms.h"
#include "ui/forms/MainFormUnit.h"
#include "ui/forms/main/FaceCopy.h"
#include "ui/forms/main/FeedSync.h"
#include "ui/forms/main/FindBarController.h"
#include "ui/forms/main/ShortcutSetup.h"
#include "ui/platform/ClipboardKeeper.h"
#include "ui/platform/EndSignals.h"
#include "ui/platform/PasteAfterCopy.h"
#include "ui/platform/SingleInstance.h"

#include <QLocale>
#include <QSessionManager>

int main(int argc, char* argv[])
{
    if (ClipboardKeeper::isKeeper())
        return ClipboardKeeper::runKeeper(argc, argv);

    // Taken before Qt may use them: a running copy needs them to come
    // forward.
    const QByteArray activationToken = qgetenv("XDG_ACTIVATION_TOKEN");
    const QByteArray startupId = qgetenv("DESKTOP_STARTUP_ID");

    int result = 0;
    ClipboardKeeper::Check check;
    {
        Application application(argc, argv);

        // One window per user and display: a copy already running comes to
        // the front instead, and this start ends before it reads any file.
        SingleInstance instance(SingleInstance::defaultPath());
        if (instance.claim(activationToken, startupId) == SingleInstance::Claim::Running)
            return 0;

        // Until the main window exists, an error box over nothing is what
        // comes to the front.
        const auto summon = [&instance](const QByteArray& token, const QByteArray& id) {
            Application::guard([&] {
                QWidget* window = MainForm ? MainForm : QApplication::activeModalWidget();
                // The window the user summoned us from, before ours takes the focus.
                if (MainForm)
                    MainForm->copy().paster().rememberTarget();
                if (window)
                    instance.bringToFront(window, token, id);
                if (MainForm)
                    MainForm->findBar().summoned();
            });
        };
        QObject::connect(&instance, &SingleInstance::activationRequested, &instance, summon);

        // The settings are read before any window exists; a failure to read
        // them is shown like any other.
        ProgramSettings settings;
        Application::guard([&] {
            LoadSettings();
            settings = LoadProgramSettings();
        });
        Application::InstallFont();
        application.InstallTranslations();

        // What the files hold, kept for every view of it; it outlives the
        // forms.
        LiveCollection collection(&LiveCollection::FromSettings, QLocale().name().toStdString());
        // The forms, main window first; each lives until the end.
        CreateForms(collection, settings);

        QObject::connect(&application,
                         &QGuiApplication::commitDataRequest,
                         MainForm,
                         [](QSessionManager& manager) { MainForm->commitData(manager); });
        // A start while the window goes away, or while the copy is handed
        // over, opens a window of its own.
        QObject::connect(&application, &QGuiApplication::lastWindowClosed, &instance, [&instance] {
            if (!MainForm->isVisible())
                instance.close();
        });

        // A logout without session management, or a shutdown: the layout
        // is stored as at a close, with no question, and the program ends
        // through the same steps (the clipboard handed over), also from
        // inside a dialog.
        EndSignals endSignals;
        QObject::connect(&endSignals, &EndSignals::received, MainForm, [] {
            Application::guard([] { MainForm->endFromOutside(); });
            QCoreApplication::exit(0);
        });

        // The desktop's shortcut summons the window as a second start does.
        QObject::connect(&MainForm->shortcuts(),
                         &ShortcutSetup::summoned,
                         &instance,
                         [summon](const QByteArray& token) { summon(token, {}); });

        MainForm->copy().paster().rememberTarget();
        MainForm->show();
        MainForm->activateWindow();
        // Files changed while the program was not running reach the input
        // methods once the window is up.
        MainForm->feeds().started();
        // A shortcut bound through the portal in an earlier run is live
        // again only with a session of this run.
        Application::guard([] { MainForm->shortcuts().started(); });
        // The files' settings are stored only from the file settings
        // dialog; at exit the window stores only its own layout.
        result = application.exec();
        instance.close();
        check = ClipboardKeeper::handOver();
        DestroyForms();
    }
    // Qt has handed the copy to a clipboard manager by now, if one runs.
    ClipboardKeeper::checkAfterApplication(check);
    return result;
}
