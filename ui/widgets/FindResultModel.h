#pragma once

#include "core/search/FaceSearch.h"

#include <QAbstractTableModel>
#include <string>
#include <vector>

class BunruiOfYomi;

// The find bar's rows: the faces found, or the favourite and recent ones.
// Each row keeps the bytes it stands for beside the text shown, so that a
// copy and a look-up in the lists use exactly what the files hold. Columns:
// face (a favourite's marked "★ "), reading, category. A screen reader is
// given the face and, after it, its reading and category.
class FindResultModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    struct Row {
        Face face;
        std::string bunrui;    // its category; empty when filed nowhere
        bool favorite = false; // one of the favourite faces
    };

    explicit FindResultModel(QObject* parent = nullptr);

    // Faces found in the face file; with more left out by the limit, a last
    // row says how many ("or more" when moreCapped), and stands for no face.
    void setFound(std::vector<FoundKao> found, std::size_t more = 0, bool moreCapped = false);
    // The favourite faces in their order, then the recent ones that are not
    // among them (FavoriteFaces::Same): UTF-8 text, each with the reading it
    // was kept under (where known) and that reading's category now.
    void setRecent(const std::vector<Face>& favorites, const std::vector<Face>& faces,
                   const BunruiOfYomi& bunruis);
    void clear();
    // The row, or nullptr for one outside the rows (and for the last row
    // that counts what was left out).
    const Row* row(int row) const;
    // The rows that stand for a face.
    int resultCount() const { return static_cast<int>(m_rows.size()); }
    // The text of the last row, empty when there is none.
    const QString& moreText() const { return m_more; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // A drag of a result carries its face as text, in the clipboard's forms.
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;

private:
    void replace(std::vector<Row> rows, QString more = {});

    std::vector<Row> m_rows;
    QString m_more;
};
