#include "core/collection/LiveCollection.h"
#include "core/search/DesktopSearch.h"
#include "core/settings/Settings.h"
#include "ui/base/Application.h"
#include "ui/forms/Forms.h"
#include "ui/forms/MainFormUnit.h"
#include "ui/forms/main/FaceCopy.h"
#include "ui/forms/main/FeedSync.h"
#include "ui/forms/main/FindBarController.h"
#include "ui/forms/main/OutsideRequests.h"
#include "ui/forms/main/ShortcutSetup.h"
#include "ui/platform/ClipboardKeeper.h"
#include "ui/platform/DesktopSearchService.h"
#include "ui/platform/EndSignals.h"
#include "ui/platform/PasteAfterCopy.h"
#include "ui/platform/SingleInstance.h"

#include <QLocale>
#include <QSessionManager>
#include <cstring>

int main(int argc, char* argv[])
{
    if (ClipboardKeeper::isKeeper())
        return ClipboardKeeper::runKeeper(argc, argv);

    // Taken before Qt may use them: a running copy needs them to come
    // forward.
    const QByteArray activationToken = qgetenv("XDG_ACTIVATION_TOKEN");
    const QByteArray startupId = qgetenv("DESKTOP_STARTUP_ID");

    // Started by the session bus for the desktop's search: no window until
    // one is asked for.
    const bool searchOnly = argc > 1 && std::strcmp(argv[1], "--search-provider") == 0;

    int result = 0;
    ClipboardKeeper::Check check;
    {
        Application application(argc, argv);
        // The bus started us for a name someone else has taken since.
        if (searchOnly && DesktopSearchService::nameOwned())
            return 0;

        // One window per user and display: a copy already running comes to
        // the front instead, and this start ends before it reads any file.
        SingleInstance instance(SingleInstance::defaultPath());
        if (instance.claim(activationToken, startupId) == SingleInstance::Claim::Running)
            return 0;

        // The window once it has been shown: only then has it a layout to
        // store and files to send to the input methods.
        bool windowShown = false;
        const auto shown = [&windowShown] {
            if (windowShown)
                return;
            windowShown = true;
            // Files changed while the program was not running reach the
            // input methods once the window is up.
            MainForm->feeds().started();
            // A shortcut bound through the portal in an earlier run is live
            // again only with a session of this run.
            Application::guard([] { MainForm->shortcuts().started(); });
        };

        // Until the main window exists, an error box over nothing is what
        // comes to the front.
        const auto summon = [&instance, &shown](const QByteArray& token, const QByteArray& id) {
            Application::guard([&] {
                QWidget* window = MainForm ? MainForm : QApplication::activeModalWidget();
                // The window the user summoned us from, before ours takes the focus.
                if (MainForm)
                    MainForm->copy().paster().rememberTarget();
                if (window)
                    instance.bringToFront(window, token, id);
                if (MainForm) {
                    MainForm->findBar().summoned();
                    shown();
                }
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
        // GNOME Shell's search and KRunner, on the same collection. A box
        // shown while the forms are made may let a request in before them:
        // a pick then does nothing.
        DesktopSearch desktopSearch(collection);
        DesktopSearchService service(desktopSearch,
                                     {[](const Face& face) {
                                          if (MainForm)
                                              OutsideRequests(*MainForm).copy(face);
                                      },
                                      [&](const QString& query) {
                                          if (!MainForm)
                                              return;
                                          instance.bringToFront(MainForm, {}, {});
                                          shown();
                                          OutsideRequests(*MainForm).showSearch(query);
                                      }});
        if (!service.serve() && searchOnly)
            return 0;
        CreateForms(collection, settings);
        if (searchOnly) {
            // The bus starts us again at the next search.
            service.watchIdle(DesktopSearchService::idleMs());
            QObject::connect(&service, &DesktopSearchService::idle, &application, [] {
                if (!MainForm->isVisible() && !QApplication::activeModalWidget())
                    QCoreApplication::quit();
            });
        }

        QObject::connect(&application,
                         &QGuiApplication::commitDataRequest,
                         MainForm,
                         [&windowShown](QSessionManager& manager) {
                             if (windowShown)
                                 MainForm->commitData(manager);
                         });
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
        QObject::connect(&endSignals, &EndSignals::received, MainForm, [&windowShown] {
            if (windowShown)
                Application::guard([] { MainForm->endFromOutside(); });
            QCoreApplication::exit(0);
        });

        // The desktop's shortcut summons the window as a second start does.
        QObject::connect(&MainForm->shortcuts(),
                         &ShortcutSetup::summoned,
                         &instance,
                         [summon](const QByteArray& token) { summon(token, {}); });

        if (!searchOnly) {
            MainForm->copy().paster().rememberTarget();
            MainForm->show();
            MainForm->activateWindow();
            shown();
        }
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
