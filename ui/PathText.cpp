/*
 * Converts paths between bytes and text in Qt's file-name encoding.
 */
#include "ui/PathText.h"

#include <QFile>

QString PathText::decode(const std::string& path)
{
    return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

std::string PathText::encode(const QString& text)
{
    const QByteArray bytes = QFile::encodeName(text);
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QString PathText::Field::show(const std::string& path)
{
    m_path = path;
    m_shown = decode(path);
    return m_shown;
}

std::string PathText::Field::bytesFor(const QString& text) const
{
    // Decoding can lose bytes that are invalid in the encoding, so text left unedited gives back
    // the remembered path instead.
    return text == m_shown ? m_path : encode(text);
}
