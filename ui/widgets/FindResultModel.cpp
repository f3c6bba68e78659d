/*
 * Holds the rows of the find list as a table of face, reading and category, from either a search
 * or the favourite and recent faces. Both sources are turned into the same Row and swapped in by
 * replace as one model reset. A text about left-out results adds one more table row that is not in
 * m_rows, so rowCount can be one above resultCount, and row() gives nullptr for it.
 */
#include "ui/widgets/FindResultModel.h"

#include "core/bunrui/BunruiOfYomi.h"
#include "core/state/FavoriteFaces.h"
#include "ui/base/FaceMimeData.h"
#include "ui/base/SjisCodec.h"
#include "ui/widgets/AccessibleText.h"

FindResultModel::FindResultModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

void FindResultModel::setFound(std::vector<FoundKao> found, std::size_t more, bool moreCapped)
{
    std::vector<Row> rows;
    rows.reserve(found.size());
    for (FoundKao& face : found)
        rows.push_back(Row{std::move(face.face), std::move(face.bunrui)});
    QString moreText;
    // With more at 5 the text says 5 further ones; when moreCapped is set it says 5 or more, as
    // the count is then only a lower bound.
    if (more > 0)
        moreText = (moreCapped ? QStringLiteral("ほかに %1 件以上あります")
                               : QStringLiteral("ほかに %1 件あります"))
                       .arg(static_cast<qulonglong>(more));
    replace(std::move(rows), std::move(moreText));
}

void FindResultModel::setRecent(const std::vector<Face>& favorites, const std::vector<Face>& faces,
                                const BunruiOfYomi& bunruis)
{
    std::vector<Row> rows;
    rows.reserve(favorites.size() + faces.size());
    const auto add = [&](const Face& face, bool favorite) {
        // A reading that cannot be filed, or none kept with the face, is
        // filed nowhere.
        std::string bunrui = face.yomi.empty() ? std::string() : std::string(bunruis.BunruiOf(face.yomi));
        rows.push_back(Row{face, std::move(bunrui), favorite});
    };
    for (const Face& face : favorites)
        add(face, true);
    for (const Face& face : faces) {
        // A recent face that is also a favourite is skipped here, as it already stands above with
        // its star.
        if (!FavoriteFaces::Contains(favorites, face))
            add(face, false);
    }
    replace(std::move(rows));
}

void FindResultModel::clear()
{
    replace({});
}

void FindResultModel::replace(std::vector<Row> rows, QString more)
{
    // The row count depends on both members, so both change inside one reset. Views drop their
    // indexes and selection, and pointers from row() are no longer valid.
    beginResetModel();
    m_rows = std::move(rows);
    m_more = std::move(more);
    endResetModel();
}

const FindResultModel::Row* FindResultModel::row(int row) const
{
    if (row < 0 || static_cast<std::size_t>(row) >= m_rows.size())
        return nullptr;
    return &m_rows[static_cast<std::size_t>(row)];
}

int FindResultModel::rowCount(const QModelIndex& parent) const
{
    // Cells have no children, so a valid parent gives 0. Three results with a left-out text give 4
    // rows, the text in row 3.
    return parent.isValid() ? 0 : resultCount() + (m_more.isEmpty() ? 0 : 1);
}

int FindResultModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant FindResultModel::data(const QModelIndex& index, int role) const
{
    // Null for the extra row as well as for an invalid index, so the code below must test it
    // before use.
    const Row* shown = index.isValid() ? row(index.row()) : nullptr;
    if (shown && index.column() == 0) {
        // The star is drawn for the eye; a screen reader hears a word.
        if (role == Qt::AccessibleTextRole)
            return QString::fromStdString(shown->face.Text());
        if (role == Qt::AccessibleDescriptionRole)
            return AccessibleDescription({shown->favorite ? QStringLiteral("お気に入り") : QString(),
                                          QString::fromStdString(shown->face.yomiText),
                                          SjisCodec::decode(shown->bunrui)});
    }
    if (role != Qt::DisplayRole)
        return {};
    // Must come before the null check, which would leave the extra row blank.
    if (index.isValid() && index.row() == resultCount() && index.column() == 0)
        return m_more;
    if (!shown)
        return {};
    switch (index.column()) {
    case 0: {
        const QString face = QString::fromStdString(shown->face.Text());
        return shown->favorite ? QStringLiteral("★ ") + face : face;
    }
    case 1:
        return QString::fromStdString(shown->face.yomiText);
    case 2:
        // The category is kept in Shift_JIS bytes and decoded for display, while face and reading
        // are UTF-8.
        return SjisCodec::decode(shown->bunrui);
    default:
        return {};
    }
}

Qt::ItemFlags FindResultModel::flags(const QModelIndex& index) const
{
    // The count of what was left out is no result: not selected, not copied.
    if (index.isValid() && index.row() >= resultCount())
        return Qt::NoItemFlags;
    const Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // Adds dragging to the flags of real results; the extra row has returned above.
    return index.isValid() ? flags | Qt::ItemIsDragEnabled : flags;
}

QStringList FindResultModel::mimeTypes() const
{
    return {QStringLiteral("text/plain"), FaceMimeData::utf8Type(), FaceMimeData::shiftJisType()};
}

QMimeData* FindResultModel::mimeData(const QModelIndexList& indexes) const
{
    // The cells of one row: its face once.
    for (const QModelIndex& index : indexes) {
        // A selected row arrives as one index per column, all leading to the same Row, so the
        // first valid one is enough.
        if (const Row* found = index.isValid() ? row(index.row()) : nullptr)
            return FaceMimeData::of(found->face);
    }
    // Without data the view starts no drag.
    return nullptr;
}

Qt::DropActions FindResultModel::supportedDragActions() const
{
    // Copy alone, so a drop elsewhere never asks the view to remove the row.
    return Qt::CopyAction;
}

QVariant FindResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case 0:
        return QStringLiteral("顔文字");
    case 1:
        return QStringLiteral("読み");
    case 2:
        return QStringLiteral("分類");
    default:
        return {};
    }
}
