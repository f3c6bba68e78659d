/*
 * Shows a local page in a text browser. Qt::Window makes the widget a window of its own even with
 * a parent, which still deletes it. showPage may be called again on the same window: it loads the
 * path given and brings the window forward.
 */
#include "ui/forms/HelpPageUnit.h"

#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

THelpPage::THelpPage(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("HelpPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Browser = new QTextBrowser(this);
    Browser->setObjectName(QStringLiteral("Browser"));
    // Links to the web go to the desktop; the page's own stay here.
    Browser->setOpenExternalLinks(true);
    layout->addWidget(Browser);
    resize(640, 560);
}

void THelpPage::showPage(const QString& path)
{
    setWindowTitle(QStringLiteral("使用方法 - ") + path);
    Browser->setSource(QUrl::fromLocalFile(path));
    show();
    raise();
    activateWindow();
}
