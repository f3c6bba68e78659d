#include "ui/forms/main/OutsideRequests.h"

#include "core/kaofile/Face.h"
#include "ui/base/PathText.h"
#include "ui/forms/MainFormUnit.h"
#include "ui/forms/main/FaceCopy.h"
#include "ui/forms/main/FindBarController.h"
#include "ui/platform/ClipboardKeeper.h"
#include "ui/platform/DesktopSession.h"
#include "ui/platform/PasteAfterCopy.h"
#include "ui/widgets/FindBar.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QStandardPaths>

OutsideRequests::OutsideRequests(TMainForm& form)
    : m_form(form)
{
}

void OutsideRequests::copy(const Face& face)
{
    // GNOME Shell puts the face on the clipboard itself (the result's
    // clipboardText); wl-copy there would take the input to get it.
    const bool shellCopies = DesktopSession::current()
                                 .currentDesktop.split(QLatin1Char(':'))
                                 .contains(QLatin1String("GNOME"), Qt::CaseInsensitive);
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")) && !m_form.isActiveWindow()
        && !shellCopies) {
        const QString wlCopy = QStandardPaths::findExecutable(QStringLiteral("wl-copy"));
        if (!wlCopy.isEmpty())
            (void)ClipboardKeeper::startWlCopy(PathText::encode(wlCopy), face.Text());
    }
    // The window the search was typed over is the one to paste into.
    m_form.copy().paster().rememberTarget();
    m_form.copy().copy(face, nullptr, -1);
}

void OutsideRequests::showSearch(const QString& query)
{
    m_form.findBar().open();
    m_form.FindBar->FindEdt->setText(query);
    m_form.FindBar->FindEdt->selectAll();
}
