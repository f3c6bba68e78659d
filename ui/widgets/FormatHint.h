#pragma once

#include <QLabel>
#include <string>

class QComboBox;
class QLineEdit;

// A line beside a face file's format list, shown only when the file does not
// look like the format chosen, naming the format that reads it.
class FormatHint : public QLabel
{
    Q_OBJECT

public:
    // Placed at its design position; hidden until a hint is due.
    FormatHint(QWidget* parent, int left, int top, int width, int height);

    // Looks at the file at path (bytes) for the format named.
    void showFor(const std::string& path, const QString& formatName);

    // The text for a file and format; empty when nothing is against it.
    static QString textFor(const std::string& path, const QString& formatName);
};
