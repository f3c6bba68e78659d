#pragma once

#include "ui/base/TestHook.h"

#include <QMessageBox>
#include <QString>
#include <functional>

// The program's one message box, centred on the screen like the dialogs.
// Returns the result of the button pressed: 1 for OK, 6 for Yes, 7 for No,
// 2 when closed another way. Error and Information have OK alone.
class MessageBox
{
public:
    enum Kind { Error, Confirmation, Information };

    struct Request {
        Kind kind;
        QString text;
        QString caption;
    };

    static int show(QWidget* parent, Kind kind, const QString& text, const QString& caption);

    // The least width of a box whose title bar shows the caption whole.
    static int CaptionWidth(const QString& caption);

    // Tests answer instead of a person. The handler sees each request and
    // returns the button result.
    using Handler = std::function<int(const Request&)>;
    static void setTestHandler(Handler handler) { Hook::set(std::move(handler)); }

    static constexpr int mrOk = 1;
    static constexpr int mrCancel = 2;
    static constexpr int mrYes = 6;
    static constexpr int mrNo = 7;

private:
    using Hook = TestHook<MessageBox, Handler>;
};
