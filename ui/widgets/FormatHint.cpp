/*
 * Compares a file's look with the format chosen for it and turns a mismatch into one Japanese
 * sentence. showFor puts that sentence in the label; textFor is static and works without one.
 */
#include "ui/widgets/FormatHint.h"

#include "core/kaofile/FaceFileSniff.h"

FormatHint::FormatHint(QWidget* parent, int left, int top, int width, int height)
    : QLabel(parent)
{
    setObjectName(QStringLiteral("FormatHint"));
    setGeometry(left, top, width, height);
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    hide();
}

void FormatHint::showFor(const std::string& path, const QString& formatName)
{
    const QString text = textFor(path, formatName);
    setText(text);
    setToolTip(text);
    // An empty text means no mismatch, so a hint left from an earlier file goes away.
    setVisible(!text.isEmpty());
}

QString FormatHint::textFor(const std::string& path, const QString& formatName)
{
    const FaceFileSniff sniff = FaceFileSniff::OfFile(path, FaceFormatOf(formatName.toStdString()));
    const QString readBy = QString::fromStdString(sniff.readBy);
    switch (sniff.looks) {
    case FaceFileSniff::Looks::Right:
        return {};
    case FaceFileSniff::Looks::Utf16:
        return QStringLiteral("UTF-16 のファイルです。「%1」で読めます。").arg(readBy);
    case FaceFileSniff::Looks::Utf8:
        return QStringLiteral("UTF-8 のファイルです。「%1」で読めます。").arg(readBy);
    case FaceFileSniff::Looks::LfLineEnds:
        // With no format to suggest, the text names the chosen format and its need for CR LF.
        if (readBy.isEmpty())
            return QStringLiteral("改行が LF だけです。「%1」には CR LF が要ります。").arg(formatName);
        return QStringLiteral("改行が LF だけです。「%1」で読めます。").arg(readBy);
    }
    return {};
}
