#pragma once

#include "ui/base/TestHook.h"

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

// A file chooser that remembers the path and the filter last chosen in it.
// Qt's own dialog, so it behaves the same on every desktop.
class TFileDialog
{
public:
    enum Mode { Open, Save };

    explicit TFileDialog(Mode mode);

    Mode mode() const { return m_mode; }

    // Label and pattern pairs, e.g. "分類ファイル (*.bnr)".
    QStringList Filters;
    // 1-based, as the filter list counts.
    int FilterIndex = 1;
    // The full path last chosen; the next showing starts from it.
    QString FileName;
    // Appended to a name typed without one (save only).
    QString DefaultExt;
    // The folder to open in until a file is chosen: that of the path the
    // chosen file is for.
    QString InitialDir;

    // Where the chooser opens: the folder of the file last chosen, else
    // InitialDir, else the home folder, whichever exists first.
    QString startFolder() const;
    // The file selected as it opens: the one last chosen when it opens in
    // that file's folder, else none.
    QString startFile() const;

    // Shows the chooser; true when the user chose a file. An existing
    // file asks before it is replaced (save only).
    bool Execute(QWidget* parent);

    // Tests choose instead of a person: the handler sees the chooser as it
    // would open, may set FileName and FilterIndex, and says whether a file
    // was chosen.
    using Handler = std::function<bool(TFileDialog&)>;
    static void setTestHandler(Handler handler) { Hook::set(std::move(handler)); }

private:
    using Hook = TestHook<TFileDialog, Handler>;

    Mode m_mode;
};
