/*
 * Joins the parts in order with separators only between kept ones: {"a", "", "b"} gives "a · b".
 */
#include "ui/widgets/AccessibleText.h"

QString AccessibleDescription(std::initializer_list<QString> parts)
{
    QString description;
    for (const QString& part : parts) {
        if (part.isEmpty())
            continue;
        if (!description.isEmpty())
            description += QStringLiteral(" · ");
        description += part;
    }
    return description;
}
