#include "ui/forms/main/FaceCopy.h"

#include "core/collection/LiveCollection.h"
#include "core/settings/Settings.h"
#include "ui/base/MessageBox.h"
#include "ui/platform/ClipboardKeeper.h"
#include "ui/platform/PasteAfterCopy.h"
#include "ui/widgets/CopiedTip.h"

#include <QAbstractItemView>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <algorithm>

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

bool FaceCopy::copy(const Face& face, QAbstractItemView* view, int row)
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
            [this, view = QPointer<QAbstractItemView>(view), row] {
                showCopied(view, row, QStringLiteral("コピーしました（貼り付けできませんでした）"));
            });
    else
        showCopied(view, row, QStringLiteral("コピーしました"));
    return true;
}

void FaceCopy::showCopied(QAbstractItemView* view, int row, const QString& text)
{
    if (!view)
        return;
    const QRect cell = view->visualRect(view->model()->index(row, 0));
    if (cell.isEmpty())
        return;
    if (!m_tip)
        m_tip = new CopiedTip(m_window);
    m_tip->setText(text);
    m_tip->adjustSize();
    // The whole row's width: a find bar row's face column ends mid-row.
    QWidget* viewport = view->viewport();
    const QRect whole(viewport->mapToGlobal(QPoint(0, cell.top())), QSize(viewport->width(), cell.height()));
    // The tip is higher than a row: the faces of the rows beside it count.
    const int top = cell.center().y() - m_tip->height() / 2;
    const int faceRight = facesRight(view, top, top + m_tip->height() - 1);
    m_tip->showBeside(whole, viewport->mapToGlobal(QPoint(faceRight, 0)).x(), kCopiedTipMs);
    m_tip->hideWhenChanged(view->model());
}

int FaceCopy::facesRight(const QAbstractItemView* view, int top, int bottom)
{
    const QAbstractItemModel* model = view->model();
    const QModelIndex first = view->indexAt(QPoint(0, top));
    const QModelIndex last = view->indexAt(QPoint(0, bottom));
    int right = -1;
    for (int row = first.isValid() ? first.row() : 0;
         row <= (last.isValid() ? last.row() : model->rowCount() - 1);
         ++row) {
        const QModelIndex index = model->index(row, 0);
        const QRect cell = view->visualRect(index);
        if (cell.bottom() < top || cell.top() > bottom)
            continue;
        // A face cut short fills its cell.
        right = std::max(right,
                         cell.left() + std::min(cell.width(), view->sizeHintForIndex(index).width()) - 1);
    }
    return right;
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
