#pragma once

#include <QWidget>

class QLineEdit;
class QTreeWidget;

// The find bar under the three lists: a field and the faces it finds, each
// with its reading and category. It only shows; the main window searches
// and copies.
class TFindBar : public QWidget
{
    Q_OBJECT

public:
    explicit TFindBar(QWidget* parent = nullptr);

    QLineEdit* FindEdt;
    QTreeWidget* ResultLV;

    // Replaces the results, each {face, reading, category}; the first is
    // selected.
    void setResults(const QList<QStringList>& rows);
    // The selected result, or -1.
    int currentResult() const;

    // Shows the bar with the field focused; close() hides it again.
    void open();

signals:
    // Committed text changed; text being composed does not count.
    void QueryChanged(const QString& query);
    // Enter or a double-click on a result.
    void ResultActivated(int row);
    // A single click on a result.
    void ResultClicked(int row);
    // Esc: the bar is hidden and the focus is back where it was.
    void Closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void moveResult(int step);
    void closeBar();

    QWidget* m_focusBefore = nullptr;
};
