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
};
