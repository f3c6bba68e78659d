#include "ui/forms/main/ShortcutSetup.h"

#include "core/io/FileError.h"
#include "core/io/NikoribaError.h"
#include "core/state/ShortcutRecord.h"
#include "ui/base/Guarded.h"
#include "ui/base/MessageBox.h"
#include "ui/forms/ShortcutDialogUnit.h"
#include "ui/platform/GlobalShortcutPortal.h"
#include "ui/platform/GnomeKeybinding.h"

#include <QCoreApplication>
#include <QKeySequenceEdit>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <utility>

namespace {

Q_LOGGING_CATEGORY(shortcutLog, "nikoriba.shortcut", QtInfoMsg)

const std::string kName = "ニコリバ";

} // namespace

ShortcutSetup::Desktop ShortcutSetup::Current()
{
    Desktop desktop;
    const DesktopSession& session = DesktopSession::current();
    const int gnome = DesktopNamed(session, QStringLiteral("GNOME")) ? GnomeShellMajor(desktop.bus) : 0;
    desktop.way = ShortcutWayFor(session, gnome);
    desktop.recordPath = ShortcutRecord::DefaultPath();
    desktop.command = OwnCommand();
    return desktop;
}

QString ShortcutSetup::OwnCommand()
{
    if (!QStandardPaths::findExecutable(QStringLiteral("nikoriba")).isEmpty())
        return QStringLiteral("nikoriba");
    QString path = QCoreApplication::applicationFilePath();
    if (path.contains(QLatin1Char(' ')) || path.contains(QLatin1Char('\'')))
        path = QLatin1Char('\'') + path.replace(QLatin1Char('\''), QStringLiteral("'\\''"))
               + QLatin1Char('\'');
    return path;
}

ShortcutSetup::ShortcutSetup(QWidget* window, Desktop desktop, QObject* parent)
    : QObject(parent)
    , m_window(window)
    , m_desktop(std::move(desktop))
{
}

ShortcutSetup::~ShortcutSetup() = default;

GlobalShortcutPortal* ShortcutSetup::portal()
{
    if (m_portal)
        return m_portal;
    m_portal = new GlobalShortcutPortal(m_desktop.bus, this);
    connect(m_portal, &GlobalShortcutPortal::activated, this, &ShortcutSetup::summoned);
    connectGuarded(m_portal, &GlobalShortcutPortal::failed, this, [this](const QString& why) {
        qCInfo(shortcutLog) << "portal:" << why;
        if (!std::exchange(m_asked, false))
            return;
        throw NikoribaError(why.toStdString());
    });
    return m_portal;
}

void ShortcutSetup::started()
{
    if (m_desktop.way != ShortcutWay::Portal)
        return;
    const std::string trigger = ShortcutRecord(m_desktop.recordPath).Load();
    if (trigger.empty())
        return;
    m_asked = false;
    GlobalShortcutPortal* shortcuts = portal();
    disconnect(shortcuts, &GlobalShortcutPortal::bound, this, nullptr);
    connect(shortcuts, &GlobalShortcutPortal::bound, this, [](const QString& description) {
        qCInfo(shortcutLog) << "shortcut back:"
                            << (description.isEmpty() ? QStringLiteral("no key") : description);
    });
    shortcuts->open(QString::fromStdString(trigger), false);
}

void ShortcutSetup::open()
{
    TShortcutDlg dialog(m_desktop.way, m_desktop.command, m_window);
    if (dialog.ShowModal() != TShortcutDlg::mrOk)
        return;
    const auto key = dialog.key();
    if (!key)
        return;
    switch (m_desktop.way) {
    case ShortcutWay::Portal:
        bindPortal(*key, QKeySequence(dialog.KeyEdit->keySequence()[0]));
        break;
    case ShortcutWay::GnomeKeybinding:
        setUpGnome(*key);
        break;
    case ShortcutWay::Sway:
        break;
    }
}

void ShortcutSetup::setUpGnome(const ShortcutKey& key)
{
    const GnomeKeybinding settings(m_desktop.gsettings);
    const std::string command = m_desktop.command.toStdString();
    const GnomeKeybindingPlan plan = settings.plan(kName, command, key);
    const QString keyText = QString::fromStdString(key.GnomeAccelerator());
    if (!plan.takenBy.empty()) {
        inform(QStringLiteral("キー %1 は既に「%2」に使われています。ショートカットは設定していません。"
                              "別のキーを選んでください。")
                   .arg(keyText, QString::fromStdString(plan.takenBy)));
        return;
    }
    settings.apply(plan, kName, command, key);
    inform(QStringLiteral("GNOME のキーボードショートカットに「%1」（%2）を%3しました。")
               .arg(QString::fromStdString(kName),
                    keyText,
                    plan.existing ? QStringLiteral("変更") : QStringLiteral("追加")));
}

void ShortcutSetup::bindPortal(const ShortcutKey& key, const QKeySequence& wanted)
{
    const QString trigger = QString::fromStdString(key.PortalTrigger());
    m_asked = true;
    GlobalShortcutPortal* shortcuts = portal();
    disconnect(shortcuts, &GlobalShortcutPortal::bound, this, nullptr);
    connectGuarded(
        shortcuts, &GlobalShortcutPortal::bound, this, [this, trigger, wanted](const QString& description) {
            if (!std::exchange(m_asked, false))
                return;
            reportBound(trigger, wanted, description);
        });
    shortcuts->open(trigger, true);
}

void ShortcutSetup::reportBound(const QString& trigger, const QKeySequence& wanted,
                                const QString& description)
{
    // Kept also for a shortcut with no key: the desktop lists it, the user
    // may give it one there, and a start must open its session for it.
    try {
        ShortcutRecord(m_desktop.recordPath).Save(trigger.toStdString());
    } catch (const FileError& e) {
        throw NikoribaError(
            std::string("ショートカットは登録しましたが、次の起動のために覚えておけませんでした。\n")
            + e.what());
    }
    const QString wantedText = wanted.toString(QKeySequence::NativeText);
    if (description.isEmpty()) {
        inform(
            QStringLiteral(
                "デスクトップはこのショートカットにキーを割り当てませんでした（%1 が既に使われているなど）。"
                "デスクトップの設定のショートカットで、空いているキーを割り当ててください。")
                .arg(wantedText));
        return;
    }
    // A shortcut the desktop has already keeps the key it has: the user's
    // own from its settings, or the one it got before.
    if (QKeySequence::fromString(description, QKeySequence::PortableText) != wanted) {
        inform(
            QStringLiteral("デスクトップはこのショートカットに %1 を割り当てています（%2 ではありません）。"
                           "キーはデスクトップの設定のショートカットで変えられます。")
                .arg(description, wantedText));
        return;
    }
    inform(QStringLiteral("%1 でニコリバを呼び出せるようになりました。ニコリバが起動している間だけ働きます。")
               .arg(description));
}

void ShortcutSetup::inform(const QString& text)
{
    MessageBox::show(m_window, MessageBox::Information, text, QStringLiteral("情報"));
}
