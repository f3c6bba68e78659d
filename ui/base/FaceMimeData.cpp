/*
 * Packs a face into a new QMimeData as text plus its bytes under charset-specific types. of()
 * picks the builder by face.utf8, and both builders call setText() before adding the byte forms.
 */
#include "ui/base/FaceMimeData.h"

#include "core/text/Cp932.h"

#include <QByteArray>
#include <QMimeData>

const QString& FaceMimeData::shiftJisType()
{
    static const QString type = QStringLiteral("text/plain;charset=Shift_JIS");
    return type;
}

const QString& FaceMimeData::utf8Type()
{
    static const QString type = QStringLiteral("text/plain;charset=utf-8");
    return type;
}

QMimeData* FaceMimeData::ofShiftJis(const std::string& face, const QString& text)
{
    auto* data = new QMimeData;
    data->setText(text);
    data->setData(shiftJisType(), QByteArray::fromStdString(face));
    return data;
}

QMimeData* FaceMimeData::ofUtf8(const std::string& face)
{
    auto* data = new QMimeData;
    data->setText(QString::fromStdString(face));
    data->setData(utf8Type(), QByteArray::fromStdString(face));
    std::string shiftJis;
    // When the conversion fails, the face goes out without a Shift_JIS form.
    if (Utf8ToCp932(face, shiftJis))
        data->setData(shiftJisType(), QByteArray::fromStdString(shiftJis));
    return data;
}

QMimeData* FaceMimeData::of(const Face& face, const QString& text)
{
    // The text passed in is used only for Shift_JIS faces; a UTF-8 face derives its own from
    // face.kao.
    return face.utf8 ? ofUtf8(face.kao) : ofShiftJis(face.kao, text);
}

QMimeData* FaceMimeData::of(const Face& face)
{
    return of(face, QString::fromStdString(face.Text()));
}
