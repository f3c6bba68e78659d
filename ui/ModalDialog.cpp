#include "ui/ModalDialog.h"

#include "ui/Application.h"

#include <QGuiApplication>
#include <QScreen>

TModalDialog::TModalDialog(int clientWidth, int clientHeight, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                          | Qt::MSWindowsFixedSizeDialogHint)
{
    setFixedSize(clientWidth, clientHeight);
    setModal(true);
}

TModalDialog::Handler& TModalDialog::testHandler()
{
    static Handler handler;
    return handler;
}

void TModalDialog::setTestHandler(Handler handler)
{
    testHandler() = std::move(handler);
}

int TModalDialog::ShowModal()
{
    setResult(0);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    FormActivate();
    if (testHandler()) {
        // The person answers, by pressing buttons of the dialog or with a
        // result for it to close with; a failed close keeps it open.
        for (;;) {
            const int answer = testHandler()(*this);
            if (result() == 0 && answer != 0)
                done(answer);
            if (result() != 0)
                return result();
        }
    }
    return exec();
}

void TModalDialog::reject()
{
    done(mrCancel);
}

void TModalDialog::done(int result)
{
    bool closed = false;
    Application::guard([&] {
        FormClose(result);
        closed = true;
    });
    if (!closed) {
        setResult(0);
        return;
    }
    QDialog::done(result);
}
