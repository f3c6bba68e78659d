#pragma once

#include <string>

class QMimeData;

// Keeps the face copied last pasteable after the program ends. On X11 and
// Wayland the program that copied serves the clipboard itself, so its copy
// would go with it. A clipboard manager, where one runs, takes the copy over
// as Qt exits; otherwise a keeper (this executable again, without any
// window) serves it until another program owns the clipboard.
class ClipboardKeeper
{
public:
    // True in the process started as the keeper.
    static bool isKeeper();

    // The keeper's whole life: the face's Shift_JIS bytes come on standard
    // input; it owns the clipboard until another program does.
    static int runKeeper(int& argc, char** argv);

    // Called once the main window has closed, while the application still
    // exists: hands the copy on when this program owns the clipboard.
    static void handOver();

    // The face as the clipboard holds it: the text every program pastes, and
    // its Shift_JIS bytes beside it, which keep the copy exact.
    static QMimeData* faceData(const std::string& face);

private:
    static bool clipboardManagerRunning();
    [[nodiscard]] static bool startKeeper(const std::string& face);
};
