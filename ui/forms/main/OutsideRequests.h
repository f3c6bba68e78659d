#pragma once

#include <QString>

struct Face;
class TMainForm;

// What the desktop's own search asks of the main window, shown or not.
class OutsideRequests
{
public:
    explicit OutsideRequests(TMainForm& form);

    // Copies the face as a copy in the window does (the clipboard, kept
    // after the end; the recent faces; paste after copy when on), with no
    // tip, as no row of ours was picked. On Wayland outside GNOME wl-copy
    // takes the face at once too: the search has the input, and the
    // compositor gives the clipboard only to the program that has it.
    void copy(const Face& face);

    // Opens the find bar with the query; the caller brings the window
    // forward.
    void showSearch(const QString& query);

private:
    TMainForm& m_form;
};
