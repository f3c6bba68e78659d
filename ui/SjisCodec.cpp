#include "ui/SjisCodec.h"

#include <QStringDecoder>
#include <QStringEncoder>

QString SjisCodec::decode(const std::string& bytes)
{
    QStringDecoder decoder("windows-31j", QStringConverter::Flag::Stateless);
    QString text = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (!decoder.hasError())
        return text;
    // ICU substitutes SUB for bytes it cannot map and drops a lead byte cut
    // off at the end; show the usual mark for both.
    if (text.contains(QChar(0x1A)))
        text.replace(QChar(0x1A), QChar::ReplacementCharacter);
    else
        text.append(QChar::ReplacementCharacter);
    return text;
}

bool SjisCodec::encode(const QString& text, std::string& bytes)
{
    QStringEncoder encoder("windows-31j", QStringConverter::Flag::Stateless);
    const QByteArray encoded = encoder.encode(text);
    if (encoder.hasError())
        return false;
    bytes.assign(encoded.constData(), static_cast<std::size_t>(encoded.size()));
    return true;
}
