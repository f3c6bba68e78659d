#pragma once

#include <QObject>
#include <functional>

class QUrl;

// Opens a page with the desktop's program for it (xdg-open) and tells
// whether that worked. QDesktopServices only tells whether xdg-open started:
// one that finds nothing to open the page with exits 3 ("no method
// available") a moment later, unheard.
class DesktopOpen
{
public:
    // How long xdg-open may run before it counts as opened: a browser it
    // starts in its place may run for hours.
    static constexpr int StillRunningMs = 3000;

    // Runs xdg-open on url; done(opened) comes once, from the event loop
    // or at once when there is no xdg-open. The run belongs to owner: one
    // still running when owner goes is ended.
    static void open(const QUrl& url, QObject* owner, std::function<void(bool opened)> done);
};
