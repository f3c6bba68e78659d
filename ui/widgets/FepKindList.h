#pragma once

#include <string>

class QComboBox;

// The format lists of the two file dialogs.
class FepKindList
{
public:
    static void fill(QComboBox* list);
    // Selects the first format equal to the name when letter case is
    // ignored; none when there is no such format.
    static void select(QComboBox* list, const std::string& fepKind);
};
