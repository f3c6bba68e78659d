/*
 * Gives dialogs a fixed size and one path for running and closing. ShowModal clears the result,
 * calls FormActivate and then runs the test handler or exec. Closing goes through done, where
 * FormCloseQuery may refuse and FormClose does its work before QDialog closes.
 */
#include "ui/ModalDialog.h"

#include "ui/Application.h"
#include "ui/DialogLayout.h"

TModalDialog::TModalDialog(int clientWidth, int clientHeight, QWidget* parent)
    : QDialog(parent,
        Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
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
    DialogLayout::centreOnScreen(this);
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

// Escape and the window's close button arrive here, so they pass FormCloseQuery as well.
void TModalDialog::reject()
{
    done(mrCancel);
}

void TModalDialog::done(int result)
{
    bool closed = false;
    Application::guard([&] {
        if (!FormCloseQuery(result))
            return;
        FormClose(result);
        closed = true;
    });
    if (!closed) {
        // Zero means still open; the loop in ShowModal then asks the handler again.
        setResult(0);
        return;
    }
    QDialog::done(result);
}
