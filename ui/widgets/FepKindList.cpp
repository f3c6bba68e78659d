/*
 * Fills a combo box with the core's format names and selects among them; fill() comes first, as
 * select() searches only the items present.
 */
#include "ui/widgets/FepKindList.h"

#include "core/kaofile/CommonUtil.h"

#include <QComboBox>

void FepKindList::fill(QComboBox* list)
{
    std::vector<std::string> names;
    GetFepKindList(names);
    list->clear();
    for (const std::string& name : names)
        list->addItem(QString::fromStdString(name));
}

void FepKindList::select(QComboBox* list, const std::string& fepKind)
{
    const QString wanted = QString::fromStdString(fepKind);
    // Stays -1 without a match, which setCurrentIndex() takes as no selection.
    int found = -1;
    for (int i = 0; i < list->count() && found < 0; ++i) {
        if (list->itemText(i).compare(wanted, Qt::CaseInsensitive) == 0)
            found = i;
    }
    list->setCurrentIndex(found);
}
