#pragma once

#include <QAbstractListModel>
#include <QString>
#include <memory>
#include <string>
#include <vector>

class SortedReadings;

// The rows of a TListBox: the bytes of each entry and the text it shows.
// Either entries of its own (a few categories or faces), or a view of
// readings the collection keeps sorted, each decoded only when shown; rows
// taken out of a view leave the readings as they are.
class ListBoxModel : public QAbstractListModel
{
public:
    static constexpr int BytesRole = Qt::UserRole;

    struct Entry {
        QString text;
        std::string bytes;
    };

    using QAbstractListModel::QAbstractListModel;
    ~ListBoxModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;

    int count() const;
    std::string bytesAt(int row) const;
    QString textAt(int row) const;

    void append(Entry entry);
    void setEntries(std::vector<Entry> entries);
    void showReadings(std::shared_ptr<const SortedReadings> readings);
    void clear();

    // What a screen reader says of every row after the row's text.
    void setRowDescription(QString description);

private:
    // The reading shown at the row of a view.
    std::size_t readingAt(int row) const;
    // A view becomes entries of its own.
    void takeOwnEntries();

    std::vector<Entry> m_entries;
    std::shared_ptr<const SortedReadings> m_readings;
    // Which of the readings are left once rows were taken out of the view;
    // until then, every one.
    std::vector<std::uint32_t> m_left;
    bool m_taken = false;
    QString m_description;
};
