#pragma once

#include <QString>
#include <string>

// File-system paths are bytes; the fields show them as text in the file
// system's own encoding.
class PathText
{
public:
    static QString decode(const std::string& path);
    static std::string encode(const QString& text);

    // A path shown in a field. Bytes the file-system encoding cannot decode
    // do not survive the way to text and back, so a field the user left as
    // it was shown gives back the bytes it was filled from.
    class Field
    {
    public:
        // The text to show for the path.
        QString show(const std::string& path);
        // The path for the field's text now.
        std::string bytesFor(const QString& text) const;

    private:
        std::string m_path;
        QString m_shown;
    };
};
