#include "ui/widgets/ModalDialog.h"

#include "ui/base/Application.h"
#include "ui/base/ScreenFit.h"

TModalDialog::TModalDialog(int clientWidth, int clientHeight, QWidget* parent)
    : QDialog(parent,
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setFixedSize(clientWidth, clientHeight);
    setModal(true);
}

int TModalDialog::ShowModal()
{
    setResult(0);
    CentreOnScreen(this);
    FormActivate();
    if (const Handler& person = Hook::get()) {
        // The person answers, by pressing buttons of the dialog or with a
        // result for it to close with; a failed close keeps it open.
        for (;;) {
            const int answer = person(*this);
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
        if (!FormCloseQuery(result))
            return;
        FormClose(result);
        closed = true;
    });
    if (!closed) {
        setResult(0);
        return;
    }
    QDialog::done(result);
}
