/*
 * Converts paths through QFile's name encoding, with Field remembering the last path shown.
 */
#include "ui/base/PathText.h"

#include <QFile>

QString PathText::decode(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

std::string PathText::encode(const QString& text)
{
    return QFile::encodeName(text).toStdString();
}

QString PathText::Field::show(const std::string& path)
{
    m_path = path;
    m_shown = decode(path);
    return m_shown;
}

std::string PathText::Field::bytesFor(const QString& text) const
{
    // Text edited and then restored to m_shown also yields the original bytes.
    return text == m_shown ? m_path : encode(text);
}
