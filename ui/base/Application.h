#pragma once

#include <QApplication>
#include <QPointer>
#include <exception>

// The application object and the top-level error handler: the one place
// that shows a failure. Every handler runs through guard(); notify() is the
// last net, so no exception crosses Qt's event loop.
class Application : public QApplication
{
    Q_OBJECT

public:
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Runs a handler; a failure ends it and shows its message.
    template<typename Handler>
    static bool guard(Handler&& handler)
    {
        try {
            handler();
            return true;
        } catch (const std::exception& e) {
            ShowException(e);
        } catch (...) {
            ShowException(std::runtime_error("不明なｴﾗｰです"));
        }
        return false;
    }

    // The error box: the message, with a full stop added when its last
    // character sorts after ".", captioned with the application's title.
    static void ShowException(const std::exception& e);
    static QString Title();
    static QString MessageText(const std::exception& e);

    // The program's font: "ＭＳ Ｐゴシック", 12 pixels, through substitutes
    // that Linux has.
    static void InstallFont();

    // Qt's own texts (the file chooser's, the standard buttons') in
    // Japanese, like the rest of the program, where Debian's translations
    // are installed.
    void InstallTranslations();

    // True once after an error box closed over the window, so the window
    // does not take the activation that follows it for a return from one of
    // the program's dialogs.
    static bool takeErrorBoxClosedOver(const QWidget* window);

private:
    static QPointer<QWidget> s_errorBoxOwner;
};
