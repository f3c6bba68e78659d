#include "ui/widgets/FindBar.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

TFindBar::TFindBar(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("FindBar"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 0);
    layout->setSpacing(2);

    FindEdt = new QLineEdit(this);
    FindEdt->setObjectName(QStringLiteral("FindEdt"));
    FindEdt->setPlaceholderText(QStringLiteral("読みか顔文字で検索（Esc で閉じる）"));
    FindEdt->setClearButtonEnabled(true);
    layout->addWidget(FindEdt);

    ResultLV = new QTreeWidget(this);
    ResultLV->setObjectName(QStringLiteral("ResultLV"));
    ResultLV->setColumnCount(3);
    ResultLV->setHeaderLabels({QStringLiteral("顔文字"), QStringLiteral("読み"), QStringLiteral("分類")});
    ResultLV->setRootIsDecorated(false);
    ResultLV->setUniformRowHeights(true);
    ResultLV->setAllColumnsShowFocus(true);
    ResultLV->setSelectionMode(QAbstractItemView::SingleSelection);
    ResultLV->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ResultLV->header()->setStretchLastSection(true);
    ResultLV->setMinimumHeight(120);
    layout->addWidget(ResultLV);

    FindEdt->installEventFilter(this);
    ResultLV->installEventFilter(this);
    // textChanged carries committed text only: what the input method is
    // still composing is not part of the field's text.
    connect(FindEdt, &QLineEdit::textChanged, this, &TFindBar::QueryChanged);
    connect(ResultLV, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        emit ResultActivated(ResultLV->indexOfTopLevelItem(item));
    });
    connect(ResultLV, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        emit ResultClicked(ResultLV->indexOfTopLevelItem(item));
    });
    hide();
}

void TFindBar::setResults(const QList<QStringList>& rows)
{
    ResultLV->setUpdatesEnabled(false);
    ResultLV->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(rows.size());
    for (const QStringList& row : rows)
        items.append(new QTreeWidgetItem(row));
    ResultLV->addTopLevelItems(items);
    if (!items.isEmpty())
        ResultLV->setCurrentItem(items.front());
    for (int column = 0; column < 2; ++column)
        ResultLV->resizeColumnToContents(column);
    ResultLV->setUpdatesEnabled(true);
}

int TFindBar::currentResult() const
{
    QTreeWidgetItem* item = ResultLV->currentItem();
    return item && item->isSelected() ? ResultLV->indexOfTopLevelItem(item) : -1;
}

void TFindBar::open()
{
    if (!isVisible()) {
        QWidget* focused = QApplication::focusWidget();
        m_focusBefore = focused && focused != this && !isAncestorOf(focused) ? focused : nullptr;
        show();
    }
    FindEdt->setFocus(Qt::ShortcutFocusReason);
    FindEdt->selectAll();
}

void TFindBar::moveResult(int step)
{
    const int count = ResultLV->topLevelItemCount();
    if (count == 0)
        return;
    const int row = std::clamp(currentResult() + step, 0, count - 1);
    QTreeWidgetItem* item = ResultLV->topLevelItem(row);
    ResultLV->setCurrentItem(item);
    ResultLV->scrollToItem(item);
}

void TFindBar::closeBar()
{
    const QPointer<QWidget> back = m_focusBefore;
    hide();
    if (back)
        back->setFocus(Qt::OtherFocusReason);
    emit Closed();
}

bool TFindBar::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
    case Qt::Key_Escape:
        closeBar();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (currentResult() >= 0)
            emit ResultActivated(currentResult());
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (watched != FindEdt)
            break;
        moveResult(key->key() == Qt::Key_Up ? -1 : 1);
        return true;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if (watched != FindEdt)
            break;
        moveResult(key->key() == Qt::Key_PageUp ? -10 : 10);
        return true;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
