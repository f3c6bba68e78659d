#pragma once

#include "core/kaofile/Face.h"

#include <QString>
#include <string>

class QMimeData;

// A face as other programs take it, from the clipboard or a drop: the text
// every program takes, and beside it the forms that keep the face exact.
// The caller owns what these return.
class FaceMimeData
{
public:
    static const QString& shiftJisType();
    static const QString& utf8Type();

    // Shift_JIS bytes: the text and the bytes themselves.
    static QMimeData* ofShiftJis(const std::string& face, const QString& text);

    // A face the file holds as UTF-8: the text, the file's bytes beside it
    // (they differ only where the bytes are not UTF-8), and the Shift_JIS
    // form where the face has one, for programs that ask for it.
    static QMimeData* ofUtf8(const std::string& face);

    // Either, as the face's bytes are; text: the face as shown.
    static QMimeData* of(const Face& face, const QString& text);
    static QMimeData* of(const Face& face);
};
