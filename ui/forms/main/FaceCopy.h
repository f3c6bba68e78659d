#pragma once

#include "core/kaofile/Face.h"

#include <QObject>
#include <memory>

class CopiedTip;
class LiveCollection;
class PasteAfterCopy;
struct ProgramSettings;
class QAbstractItemView;
class QString;
class QWidget;

// The copy of a face: the clipboard, the recent faces, paste after copy,
// and the tip that says it was copied.
class FaceCopy : public QObject
{
public:
    FaceCopy(LiveCollection& collection, ProgramSettings& settings, QWidget* window);
    ~FaceCopy() override;

    // Puts the face on the clipboard and at the front of the recent faces,
    // then pastes it where paste after copy is on, else shows the tip beside
    // the row of view it was copied from (the face in its first column; a
    // row not shown shows none). A paste that failed is told in a box, the
    // same failure again by the tip. False when there was nothing to copy.
    bool copy(const Face& face, QAbstractItemView* view, int row);

    // Paste after copy turned on or off, stored first: the setting stays as
    // it was when storing fails.
    void setPasteAfterCopy(bool on);
    bool pasteAfterCopy() const;

    // Told of each summons before the window comes up.
    PasteAfterCopy& paster() { return *m_paster; }

private:
    void showCopied(QAbstractItemView* view, int row, const QString& text);
    // The right end of the faces drawn between top and bottom (in the
    // viewport), or -1 when there are none.
    static int facesRight(const QAbstractItemView* view, int top, int bottom);

    LiveCollection& m_collection;
    ProgramSettings& m_settings;
    QWidget* m_window;
    std::unique_ptr<PasteAfterCopy> m_paster;
    CopiedTip* m_tip = nullptr; // made at the first copy, a child of the window
};
