#pragma once

#include <QString>
#include <initializer_list>

// What a screen reader says of a row after its name: the parts that are not
// empty, between middle dots, as in "reading · category".
QString AccessibleDescription(std::initializer_list<QString> parts);
