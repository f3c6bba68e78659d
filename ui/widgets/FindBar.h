#pragma once

#include "ui/widgets/FindResultModel.h"

#include <QWidget>
#include <string>
#include <vector>

class QLineEdit;
class QTreeView;

// The find bar under the three lists: a field and the faces it finds, each
// with its reading and category. It shows and keeps the rows; the main
// window searches, and copies what a row holds.
class TFindBar : public QWidget
{
    Q_OBJECT

public:
    explicit TFindBar(QWidget* parent = nullptr);

    QLineEdit* FindEdt;
    QTreeView* ResultLV;

    // Replace the results; the first is selected. Favourite and recent
    // faces come with their categories in bunruis, the favourites first.
    // With more left out by the limit, a last row says how many.
    void showFound(std::vector<FoundKao> found, std::size_t more = 0, bool moreCapped = false);
    void showRecent(const std::vector<Face>& favorites, const std::vector<Face>& faces,
                    const BunruiOfYomi& bunruis);
    // The result in that row, or nullptr: what the row's signals refer to.
    const FindResultModel::Row* result(int row) const;
    // The selected result, or -1.
    int currentResult() const;

    // Shows the bar with the field empty and focused; close() hides it
    // again.
    void open();

    // The face column's widest: half the bar's width.
    int faceColumnLimit() const;

signals:
    // Committed text changed; text being composed does not count.
    void QueryChanged(const QString& query);
    // Enter or a double-click on a result.
    void ResultActivated(int row);
    // A single click on a result.
    void ResultClicked(int row);
    // Esc: the bar is hidden, its results are gone and the focus is back
    // where it was.
    void Closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Selects the first row and fits the columns to the rows just set.
    void resultsChanged();
    // Narrows the face column to its limit; its rows cut show the whole
    // face as a tool tip.
    void capFaceColumn();
    void selectResult(int row);
    void moveResult(int step);
    void closeBar();

    QWidget* m_focusBefore = nullptr;
    FindResultModel m_results;
};
