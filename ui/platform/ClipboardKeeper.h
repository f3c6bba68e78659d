#pragma once

#include "core/kaofile/Face.h"
#include "ui/platform/DesktopSession.h"

#include <QString>
#include <string>

class QMimeData;

// Keeps the face copied last pasteable after the program ends. On X11 and
// Wayland the program that copied serves the clipboard itself, so its copy
// would go with it. On a Wayland session wl-copy takes the copy over; on
// X11 a clipboard manager does, where one runs and keeps it; otherwise a
// keeper (this executable again, without any window) serves it until
// another program owns the clipboard.
class ClipboardKeeper
{
public:
    // Who serves the copy once the program has ended.
    enum class Path {
        Nothing,
        WlCopy,
        Keeper,
        // Qt hands the copy to the manager as the application ends; the
        // keeper starts afterwards should the manager not serve it.
        ManagerThenCheck,
    };

    // What is left to do once the application has ended: check that a
    // clipboard manager serves the face, else start the keeper.
    struct Check {
        std::string formats; // the copy's formats, packed; empty when nothing is left to do
        std::string self;    // this executable, started as the keeper
        std::string text;    // the face in UTF-8, as the manager serves it
    };

    // True in the process started as the keeper.
    static bool isKeeper();

    // The keeper's whole life: the copy's formats come packed on standard
    // input; it owns the clipboard until another program does.
    static int runKeeper(int& argc, char** argv);

    // Called once the main window has closed, while the application still
    // exists: hands the copy on when this program owns the clipboard.
    [[nodiscard]] static Check handOver();

    // Called after the application has ended, with what handOver returned.
    static void checkAfterApplication(const Check& check);

    // The way for the session; wlCopyFound: wl-copy is on PATH;
    // managerRunning: an X client owns CLIPBOARD_MANAGER.
    static Path choosePath(const DesktopSession& session, bool wlCopyFound, bool managerRunning);

    // Gives the face's UTF-8 text to wl-copy through a pipe and waits until
    // it has read it and gone to the background; false when it could not.
    [[nodiscard]] static bool startWlCopy(const std::string& wlCopy, const std::string& text);

    // The face as the clipboard holds it, in FaceMimeData's forms (a drag
    // offers the same): the text every program pastes, and its Shift_JIS
    // bytes beside it, which keep the copy exact.
    static QMimeData* faceData(const std::string& face);
    static QMimeData* faceData(const std::string& face, const QString& text);

    // A face the file holds as UTF-8: the text, the file's bytes beside it
    // (they differ only where the bytes are not UTF-8), and the Shift_JIS
    // form where the face has one, for programs that ask for it.
    static QMimeData* utf8FaceData(const std::string& face);

    // Puts the face on the clipboard with every form above: faceData for
    // Shift_JIS bytes, utf8FaceData when utf8 (the face file's own text).
    static void putFace(const std::string& face, bool utf8);
    // The same with the face's text made already.
    static void putFace(const Face& face, const QString& text);

    // Every format of the copy, and back: how the keeper gets it.
    static QByteArray packFormats(const QMimeData& data);
    static QMimeData* unpackFormats(const QByteArray& packed);

private:
    static bool clipboardManagerRunning();
    static bool x11ServesText(const std::string& text);
    [[nodiscard]] static bool startKeeper(const std::string& self, const std::string& formats);
};
