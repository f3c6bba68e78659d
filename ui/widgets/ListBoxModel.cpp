/*
 * Serves list rows from one of two stores: entries held in m_entries, or shared sorted readings
 * whenever m_readings is set. count() and the row accessors branch on that pointer, so a view
 * decodes a text only when it is asked for. Removing rows from a view edits a list of reading
 * numbers, while appending first turns the view into entries.
 */
#include "ui/widgets/ListBoxModel.h"

#include "core/collection/SortedReadings.h"
#include "ui/base/SjisCodec.h"

#include <QByteArray>
#include <numeric>
#include <utility>

ListBoxModel::~ListBoxModel() = default;

int ListBoxModel::count() const
{
    if (!m_readings)
        return static_cast<int>(m_entries.size());
    // The flag is needed because an empty m_left is ambiguous: it can mean that nothing was taken
    // yet or that every row was.
    return static_cast<int>(m_taken ? m_left.size() : m_readings->Count());
}

int ListBoxModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

std::size_t ListBoxModel::readingAt(int row) const
{
    const auto at = static_cast<std::size_t>(row);
    // With row 1 taken out of four readings, m_left holds 0, 2, 3, so row 1 now gives reading 2.
    return m_taken ? m_left[at] : at;
}

std::string ListBoxModel::bytesAt(int row) const
{
    if (!m_readings)
        return m_entries[static_cast<std::size_t>(row)].bytes;
    return std::string(m_readings->At(readingAt(row)));
}

QString ListBoxModel::textAt(int row) const
{
    if (!m_readings)
        return m_entries[static_cast<std::size_t>(row)].text;
    return SjisCodec::decode(std::string(m_readings->At(readingAt(row))));
}

QVariant ListBoxModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::AccessibleTextRole:
        return textAt(index.row());
    case Qt::AccessibleDescriptionRole:
        return m_description.isEmpty() ? QVariant() : QVariant(m_description);
    case BytesRole:
        return QByteArray::fromStdString(bytesAt(index.row()));
    default:
        return QVariant();
    }
}

Qt::ItemFlags ListBoxModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
}

bool ListBoxModel::removeRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || row < 0 || count <= 0 || row + count > this->count())
        return false;
    // Qt wants the last row inclusive: two rows from row 3 are announced as 3 to 4.
    beginRemoveRows(QModelIndex(), row, row + count - 1);
    if (m_readings) {
        if (!m_taken) {
            // The first removal writes out 0, 1, 2 and so on, one number per reading, so that
            // positions in m_left match the rows before the erase.
            m_left.resize(m_readings->Count());
            std::iota(m_left.begin(), m_left.end(), 0);
            m_taken = true;
        }
        m_left.erase(m_left.begin() + row, m_left.begin() + row + count);
    } else {
        m_entries.erase(m_entries.begin() + row, m_entries.begin() + row + count);
    }
    endRemoveRows();
    return true;
}

void ListBoxModel::takeOwnEntries()
{
    // No model signal is needed here, since the rows keep their number, order and content.
    if (!m_readings)
        return;
    std::vector<Entry> entries;
    entries.reserve(static_cast<std::size_t>(count()));
    for (int row = 0; row < count(); ++row)
        entries.push_back({textAt(row), bytesAt(row)});
    // The view may be dropped only after the loop, because count(), textAt() and bytesAt() read
    // through it.
    m_readings.reset();
    m_left.clear();
    m_taken = false;
    m_entries = std::move(entries);
}

void ListBoxModel::append(Entry entry)
{
    // Must precede the insert: while m_readings is set, a row pushed to m_entries would not be
    // shown.
    takeOwnEntries();
    const int row = count();
    beginInsertRows(QModelIndex(), row, row);
    m_entries.push_back(std::move(entry));
    endInsertRows();
}

void ListBoxModel::setEntries(std::vector<Entry> entries)
{
    beginResetModel();
    m_readings.reset();
    m_left = {};
    m_taken = false;
    m_entries = std::move(entries);
    endResetModel();
}

void ListBoxModel::showReadings(std::shared_ptr<const SortedReadings> readings)
{
    beginResetModel();
    m_entries = {};
    m_left = {};
    m_taken = false;
    // A null pointer leaves an empty model with entries of its own.
    m_readings = std::move(readings);
    endResetModel();
}

void ListBoxModel::clear()
{
    setEntries({});
}

void ListBoxModel::setRowDescription(QString description)
{
    if (description == m_description)
        return;
    m_description = std::move(description);
    // An empty model has no first or last index to report.
    if (count() > 0)
        emit dataChanged(index(0), index(count() - 1), {Qt::AccessibleDescriptionRole});
}
