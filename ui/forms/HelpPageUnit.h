#pragma once

#include <QWidget>

class QTextBrowser;

// The help page in a window of the program's own, for a desktop that has
// nothing to open it with. Its title names the page's file.
class THelpPage : public QWidget
{
    Q_OBJECT

public:
    explicit THelpPage(QWidget* parent = nullptr);

    QTextBrowser* Browser;

    // Shows the page at path (text, as the file system names it), brought
    // to the front.
    void showPage(const QString& path);
};
