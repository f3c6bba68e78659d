#pragma once

#include "ui/base/TestHook.h"

#include <QDialog>
#include <functional>

// The base of every dialog: fixed size, a close box only, centred on the
// screen, shown modally with the result 1 for OK and 2 for Cancel, Esc or
// the close box.
class TModalDialog : public QDialog
{
    Q_OBJECT

public:
    TModalDialog(int clientWidth, int clientHeight, QWidget* parent = nullptr);

    int ShowModal();

    static constexpr int mrOk = 1;
    static constexpr int mrCancel = 2;

    // Tests stand in for the person at the dialog: the handler gets the
    // dialog after it was activated and either presses its buttons (and
    // returns 0) or returns the result it closes with.
    using Handler = std::function<int(TModalDialog&)>;
    static void setTestHandler(Handler handler) { Hook::set(std::move(handler)); }

public slots:
    void reject() override;
    // Closes with the result unless FormClose fails, which keeps it open.
    void done(int result) override;

protected:
    // Runs at every showing, before the dialog takes input.
    virtual void FormActivate() {}
    // Runs first when the dialog is to close with a result; false keeps it
    // open with no error box, for a dialog that has told the user why.
    virtual bool FormCloseQuery(int) { return true; }
    // Runs when the dialog closes with a result; may keep it open by
    // throwing, which the error box reports.
    virtual void FormClose(int) {}

private:
    using Hook = TestHook<TModalDialog, Handler>;
};
