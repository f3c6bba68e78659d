/*
 * Passes text between QString and code page 932 bytes by way of UTF-8, the form the core's
 * converter takes and returns.
 */
#include "ui/base/SjisCodec.h"

#include "core/text/Cp932.h"

QString SjisCodec::decode(const std::string& bytes)
{
    return QString::fromStdString(Cp932ToUtf8(bytes));
}

bool SjisCodec::encode(const QString& text, std::string& bytes)
{
    return Utf8ToCp932(text.toStdString(), bytes);
}

bool SjisCodec::encodeName(const QString& text, std::string& bytes)
{
    return Utf8ToCp932Mapped(text.toStdString(), bytes);
}
