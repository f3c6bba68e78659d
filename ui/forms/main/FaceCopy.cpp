#include "ui/forms/main/FaceCopy.h"

#include "core/collection/LiveCollection.h"
#include "core/settings/Settings.h"
#include "ui/base/MessageBox.h"
#include "ui/platform/ClipboardKeeper.h"
#include "ui/platform/PasteAfterCopy.h"
#include "ui/widgets/CopiedTip.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

namespace {

// Long enough to be read at a glance, short enough not to be in the way.
constexpr int kCopiedTipMs = 1500;

} // namespace

FaceCopy::FaceCopy(LiveCollection& collection, ProgramSettings& settings, QWidget* window)
    : QObject(window)
    , m_collection(collection)
    , m_settings(settings)
    , m_window(window)
    , m_paster(std::make_unique<PasteAfterCopy>(window, settings.pasteKeyTerminals))
{
}

FaceCopy::~FaceCopy() = default;

bool FaceCopy::copy(const Face& face, QWidget* view, const QRect& row)
{
    if (face.kao.empty())
        return false; // copying nothing would only empty the user's clipboard
    const Face text = face.AsText();
    ClipboardKeeper::putFace(face, QString::fromStdString(text.kao));
    // The copy is made: a list that cannot be written does not undo it.
    m_collection.Recent().Remember(text);
    if (m_settings.pasteAfterCopy)
        // With paste after copy the face went where the cursor was: that is
        // sign enough, and our window is out of sight. Only a paste that
        // failed is told.
        m_paster->paste(
            QString::fromStdString(text.kao),
            [this](const QString& message) {
                MessageBox::show(m_window, MessageBox::Information, message, QStringLiteral("情報"));
            },
            [this, view = QPointer<QWidget>(view), row] {
                showCopied(view, row, QStringLiteral("コピーしました（貼り付けできませんでした）"));
            });
    else
        showCopied(view, row, QStringLiteral("コピーしました"));
    return true;
}

void FaceCopy::showCopied(QWidget* view, const QRect& row, const QString& text)
{
    if (!view || row.isEmpty())
        return;
    if (!m_tip)
        m_tip = new CopiedTip(m_window);
    m_tip->setText(text);
    // The whole row's width: a find bar row's face column ends mid-row.
    const QRect whole(view->mapToGlobal(QPoint(0, row.top())), QSize(view->width(), row.height()));
    m_tip->showBeside(whole, kCopiedTipMs);
}

void FaceCopy::setPasteAfterCopy(bool on)
{
    SavePasteAfterCopy(m_settings, on);
    if (on)
        m_paster->reset();
}

bool FaceCopy::pasteAfterCopy() const
{
    return m_settings.pasteAfterCopy;
}
