/*
 * Catches what event handlers throw and shows it in a message box, with the title and message text
 * worked out here. notify() sends each event through guard(), which calls ShowException() on
 * failure; that leaves the box's owner in s_errorBoxOwner for takeErrorBoxClosedOver() to consume.
 */
#include "ui/base/Application.h"

#include "ui/base/MessageBox.h"

#include <QFileInfo>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

QPointer<QWidget> Application::s_errorBoxOwner;

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    // Stays false when the receiver throws, so Qt sees the event as not handled.
    bool handled = false;
    guard([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

QString Application::Title()
{
    // The executable's name up to its first ".", every letter after the
    // first in lower case.
    QString name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // "KAO.TOOL.bin" gives "KAO" here and "Kao" below; a name without "." is kept whole.
    name = name.left(name.indexOf(QLatin1Char('.')) < 0 ? name.size() : name.indexOf(QLatin1Char('.')));
    if (name.size() > 1)
        name = name.left(1) + name.mid(1).toLower();
    return name;
}

QString Application::MessageText(const std::exception& e)
{
    QString text = QString::fromUtf8(e.what());
    if (!text.isEmpty() && text.back() > QLatin1Char('.'))
        text += QLatin1Char('.');
    return text;
}

void Application::ShowException(const std::exception& e)
{
    // Chosen before the box opens, because the box itself then becomes the active modal widget.
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner)
        owner = QApplication::activeWindow();
    MessageBox::show(owner, MessageBox::Error, MessageText(e), Title());
    s_errorBoxOwner = owner;
}

bool Application::takeErrorBoxClosedOver(const QWidget* window)
{
    const bool over = s_errorBoxOwner && s_errorBoxOwner.data() == window;
    // Cleared whichever window asks, so one error box is reported at most once.
    s_errorBoxOwner = nullptr;
    return over;
}

void Application::InstallTranslations()
{
    auto* translator = new QTranslator(this);
    if (translator->load(QLocale(QLocale::Japanese, QLocale::Japan),
                         QStringLiteral("qtbase"),
                         QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(translator);
    else
        delete translator;
}

void Application::InstallFont()
{
    const QString family = QStringLiteral("ＭＳ Ｐゴシック");
    QFont::insertSubstitutions(family, {QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP")});
    QFont font(family);
    font.setPixelSize(12);
    QApplication::setFont(font);
}
