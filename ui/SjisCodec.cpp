#include "ui/SjisCodec.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <optional>

QString SjisCodec::decode(const std::string& bytes)
{
    // Opening the converter costs more than decoding a reading, so one is
    // kept per thread. It is replaced after an error, which resetState()
    // does not clear for an ICU converter.
    thread_local std::optional<QStringDecoder> decoder;
    if (!decoder)
        decoder.emplace("windows-31j", QStringConverter::Flag::Stateless);
    QString text = decoder->decode(QByteArrayView(bytes));
    if (!decoder->hasError())
        return text;
    decoder.reset();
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
    bytes = encoded.toStdString();
    return true;
}
