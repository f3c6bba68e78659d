#pragma once

#include "core/kaofile/Face.h"

#include <QObject>
#include <memory>

class CopiedTip;
class LiveCollection;
class PasteAfterCopy;
struct ProgramSettings;
class QRect;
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
    // the row it was copied from (in view's coordinates; an empty row shows
    // none). A paste that failed is told in a box, the same failure again
    // by the tip. False when there was nothing to copy.
    bool copy(const Face& face, QWidget* view, const QRect& row);

    // Paste after copy turned on or off, stored first: the setting stays as
    // it was when storing fails.
    void setPasteAfterCopy(bool on);
    bool pasteAfterCopy() const;

    // Told of each summons before the window comes up.
    PasteAfterCopy& paster() { return *m_paster; }

private:
    void showCopied(QWidget* view, const QRect& row, const QString& text);

    LiveCollection& m_collection;
    ProgramSettings& m_settings;
    QWidget* m_window;
    std::unique_ptr<PasteAfterCopy> m_paster;
    CopiedTip* m_tip = nullptr; // made at the first copy, a child of the window
};
