/*
 * Pastes on X11 by giving a remembered window the focus and faking key presses through XTest. The
 * target is set in two ways: by rememberTarget(), and by an event filter that follows the active
 * window and takes the one before ours. paste() asks for the focus and starts a poll, which types
 * once the target holds it, or gives up when the target is gone or time runs out. finish() ends
 * each attempt and hands the result to the callback. All X calls go through Qt's own display
 * connection.
 */
#include "ui/platform/X11PasteSender.h"

#include "ui/platform/PasteLog.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <algorithm>
#include <optional>
#include <utility>
#include <vector>
#include <xcb/xcb.h>

namespace {

constexpr int kPollMs = 10;

// A property of the window holding one window; none when it is not set.
std::optional<Window> windowProperty(Display* display, Window window, const char* name)
{
    // Looks the atom up without creating it: if no client ever made the name, no window can carry
    // the property.
    const Atom atom = XInternAtom(display, name, True);
    if (atom == None)
        return std::nullopt;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::optional<Window> value;
    // Asks for one 32-bit item. Xlib stores format 32 items as unsigned long, the same type as
    // Window, so the cast below reads one whole value.
    if (XGetWindowProperty(
            display, window, atom, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data)
            == Success
        && type == XA_WINDOW && format == 32 && count == 1)
        value = *reinterpret_cast<const Window*>(data);
    // Xlib can hand back a buffer even when the value was turned down, so it is freed apart from
    // that check.
    if (data)
        XFree(data);
    return value;
}

} // namespace

// Gives null where there is no application, the platform is not X11 or the server lacks XTest;
// callers have to handle that. The numbers the query fills in are not used.
std::unique_ptr<X11PasteSender> X11PasteSender::create(QWidget* window)
{
    const auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    if (!display || !XTestQueryExtension(display, &event, &error, &major, &minor)) {
        qCDebug(pasteLog) << "X11: no paste:" << (display ? "the X server has no XTest" : "no X display");
        return nullptr;
    }
    return std::unique_ptr<X11PasteSender>(new X11PasteSender(display, window));
}

X11PasteSender::X11PasteSender(_XDisplay* display, QWidget* window)
    : m_display(display)
    , m_root(XDefaultRootWindow(display))
    , m_window(window)
    , m_activeAtom(XInternAtom(display, "_NET_ACTIVE_WINDOW", False))
{
    // Every change of the active window is followed. Qt listens to the
    // root window's properties already; what it asked for is kept.
    XWindowAttributes root{};
    // XSelectInput replaces this client's whole mask on the window. Passing PropertyChangeMask
    // alone would cut off the root window events Qt relies on.
    if (XGetWindowAttributes(m_display, m_root, &root))
        XSelectInput(m_display, m_root, root.your_event_mask | PropertyChangeMask);
    // Read after the events are selected, so a change in between still arrives as an event. This
    // gives activeWindowChanged() a first window to compare with.
    m_lastActive = activeWindow();
    m_lastActiveOurs = m_lastActive != None && isOurs(m_lastActive);
    m_lastActiveClass = m_lastActive != None && !m_lastActiveOurs ? classOf(m_lastActive) : QString();
    qApp->installNativeEventFilter(this);
    m_poll.setInterval(kPollMs);
    // The order matters: a vanished target is reported at once, and the focus is tested before the
    // deadline, so a window that gets it at the last moment is still typed into.
    QObject::connect(&m_poll, &QTimer::timeout, &m_poll, [this] {
        if (!exists(m_target))
            finish(QStringLiteral("the window is gone"));
        else if (holdsFocus()) {
            typeKey(m_key);
            qCDebug(pasteLog).nospace() << "X11: the key went to 0x" << Qt::hex << m_target;
            finish(QString());
        } else if (m_deadline.hasExpired())
            finish(QStringLiteral("the window did not get the focus"));
    });
}

// Three outcomes: the property names a window, which is returned; the property is not set, and the
// raw input focus is returned; or it says none, and the focus counts only if it lies in a managed
// window.
X11PasteSender::XWindow X11PasteSender::activeWindow() const
{
    // Without a window manager keeping _NET_ACTIVE_WINDOW, the input focus;
    // also where it says none while a window holds the input (xfwm4 does,
    // now and then, for xterm).
    const std::optional<Window> active = windowProperty(m_display, m_root, "_NET_ACTIVE_WINDOW");
    if (active && *active != None)
        return *active;
    Window focus = None;
    int revert = 0;
    XGetInputFocus(m_display, &focus, &revert);
    // PointerRoot is a special value and no window, so it must not reach the calls that take a
    // window.
    if (focus == PointerRoot || focus == m_root)
        return None;
    if (!active)
        return focus;
    // Under a window manager only a window it manages counts, not one of
    // its own that holds the input while no window is active.
    const Atom state = XInternAtom(m_display, "WM_STATE", True);
    // Climbs from the focus to the first ancestor with WM_STATE, which window managers put on the
    // client windows they manage. The focus may sit on a child, while the target has to be the
    // client window itself.
    for (Window up = focus; state != None && up != None && up != m_root; up = parentOf(up)) {
        int count = 0;
        Atom* properties = XListProperties(m_display, up, &count);
        const bool managed
            = properties && std::find(properties, properties + count, state) != properties + count;
        if (properties)
            XFree(properties);
        if (managed)
            return up;
    }
    return None;
}

// The named window must carry the same property pointing to itself. A value left on the root by a
// window manager that has ended does not pass, as its window is gone.
bool X11PasteSender::hasWindowManager() const
{
    const std::optional<Window> check = windowProperty(m_display, m_root, "_NET_SUPPORTING_WM_CHECK");
    return check && *check != None && windowProperty(m_display, *check, "_NET_SUPPORTING_WM_CHECK") == check;
}

X11PasteSender::XWindow X11PasteSender::parentOf(XWindow window) const
{
    Window root = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    // None ends the climbing loops of the callers, so a window that vanishes on the way up just
    // stops the search.
    if (!XQueryTree(m_display, window, &root, &parent, &children, &count))
        return None;
    if (children)
        XFree(children);
    return parent;
}

bool X11PasteSender::isOurs(XWindow window) const
{
    std::vector<Window> ours;
    // Widgets without a native window are skipped, as winId() would create one for them.
    for (const QWidget* widget : QApplication::topLevelWidgets())
        if (widget->testAttribute(Qt::WA_WState_Created))
            ours.push_back(widget->winId());
    // Our windows, their children, and the frames a window manager put
    // around them.
    for (Window up = window; up != None && up != m_root; up = parentOf(up))
        if (std::ranges::find(ours, up) != ours.end())
            return true;
    // The other direction: if ours is 0x30 inside a frame 0x20, asking about 0x20 finds nothing
    // upwards, but climbing from 0x30 reaches it.
    for (const Window mine : ours)
        for (Window up = parentOf(mine); up != None && up != m_root; up = parentOf(up))
            if (up == window)
                return true;
    return false;
}

bool X11PasteSender::exists(XWindow window) const
{
    // Unmapped counts: a window manager maps a window of another workspace
    // as it activates it.
    XWindowAttributes attributes;
    return window != None && XGetWindowAttributes(m_display, window, &attributes) != 0;
}

// The focus often sits on a child of the target, so its ancestors are compared too. Nothing
// focused, or PointerRoot, gives false.
bool X11PasteSender::holdsFocus() const
{
    Window focus = None;
    int revert = 0;
    XGetInputFocus(m_display, &focus, &revert);
    for (Window up = focus; up != None && up != PointerRoot && up != m_root; up = parentOf(up))
        if (up == m_target)
            return true;
    return false;
}

QString X11PasteSender::classOf(XWindow window) const
{
    // A child window seldom has a class of its own, so the nearest ancestor with one answers. The
    // search stops there even if both its names are empty.
    for (Window up = window; up != None && up != m_root; up = parentOf(up)) {
        XClassHint hint{};
        if (!XGetClassHint(m_display, up, &hint))
            continue;
        // The class ("XTerm"), else the instance name.
        const char* name = hint.res_class && *hint.res_class ? hint.res_class : hint.res_name;
        const QString found = QString::fromLocal8Bit(name ? name : "");
        if (hint.res_name)
            XFree(hint.res_name);
        if (hint.res_class)
            XFree(hint.res_class);
        return found;
    }
    return QString();
}

// Takes the target on request, without waiting for an event. Our own window leaves the target as
// it is, while no window at all clears it.
void X11PasteSender::rememberTarget()
{
    const Window active = activeWindow();
    // Summoned from our own window: the one before stays the target.
    if (active != None && isOurs(active))
        return;
    // Nothing focused (on XWayland: a Wayland window has the focus): no
    // X window to paste into, whichever had it before.
    if (active == None)
        qCDebug(pasteLog) << "X11: no window has the focus as ours is summoned; a copy will not paste";
    setTarget(active, active != None ? classOf(active) : QString());
}

bool X11PasteSender::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit only marks events sent by another client; masking it off leaves the type.
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto* change = static_cast<const xcb_property_notify_event_t*>(message);
    if (change->window == m_root && change->atom == m_activeAtom) {
        activeWindowChanged();
    }
    // Returning false passes the event on, as Qt needs the root window's property changes too.
    return false;
}

void X11PasteSender::activeWindowChanged()
{
    const Window active = activeWindow();
    // The property can be written again with the same window; without this, a repeat would be
    // handled as a change.
    if (active == m_lastActive)
        return;
    const bool ours = active != None && isOurs(active);
    // Ours has just become active, by whatever way: the window before it
    // is the one the user came from.
    if (ours && !m_lastActiveOurs) {
        if (m_lastActive == None)
            qCDebug(pasteLog) << "X11: no window was active before ours; a copy will not paste";
        setTarget(m_lastActive, m_lastActiveClass);
    }
    m_lastActive = active;
    m_lastActiveOurs = ours;
    // Read now: the window may be gone by the time ours is active.
    m_lastActiveClass = active != None && !ours ? classOf(active) : QString();
}

void X11PasteSender::setTarget(XWindow window, const QString& windowClass)
{
    m_target = window;
    m_class = windowClass;
    if (window != None)
        qCDebug(pasteLog).nospace() << "X11: the target is 0x" << Qt::hex << window << " (" << windowClass
                                    << ")";
}

QString X11PasteSender::targetClass() const
{
    return m_target != None ? m_class : QString();
}

// A paste still waiting is given up and its callback replaced by the new one. With no usable
// target, done is called before this returns; otherwise the poll calls it later.
void X11PasteSender::paste(PasteKey key, std::function<void(const QString& failure)> done)
{
    m_poll.stop();
    m_done = std::move(done);
    if (m_target == None || isOurs(m_target)) {
        m_target = None;
        finish(QStringLiteral("no window to paste into"));
        return;
    }
    if (!exists(m_target)) {
        m_target = None;
        finish(QStringLiteral("the window to paste into is gone"));
        return;
    }
    m_key = key;
    // A window manager is asked to activate the window, so that it can also raise it or switch
    // workspace. Without one nobody would answer the message, and the focus is set directly.
    if (hasWindowManager()) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = m_target;
        event.xclient.message_type = XInternAtom(m_display, "_NET_ACTIVE_WINDOW", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2; // a pager's request: obeyed without focus stealing checks
        event.xclient.data.l[1] = CurrentTime;
        // Sent to the root with the masks a window manager listens on; the target is only named
        // inside the event.
        XSendEvent(m_display, m_root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    } else {
        XSetInputFocus(m_display, m_target, RevertToParent, CurrentTime);
    }
    // Sends the buffered request now, not with the first poll.
    XFlush(m_display);
    m_deadline.setRemainingTime(FocusTimeoutMs);
    m_poll.start();
}

// XTest keys go to whichever window has the focus, so this must directly follow a successful
// holdsFocus().
void X11PasteSender::typeKey(PasteKey key) const
{
    std::vector<KeySym> modifiers{XK_Control_L};
    KeySym main = XK_v;
    if (key == PasteKey::CtrlShiftV)
        modifiers.push_back(XK_Shift_L);
    if (key == PasteKey::ShiftInsert) {
        modifiers = {XK_Shift_L};
        main = XK_Insert;
    }
    // Modifiers go down in order and come up in reverse around the main key. Ctrl+Shift+V gives
    // Control down, Shift down, v down, v up, Shift up, Control up.
    for (const KeySym modifier : modifiers)
        XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, modifier), True, CurrentTime);
    const KeyCode code = XKeysymToKeycode(m_display, main);
    XTestFakeKeyEvent(m_display, code, True, CurrentTime);
    XTestFakeKeyEvent(m_display, code, False, CurrentTime);
    for (auto modifier = modifiers.rbegin(); modifier != modifiers.rend(); ++modifier)
        XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, *modifier), False, CurrentTime);
    XFlush(m_display);
}

void X11PasteSender::finish(const QString& failure)
{
    m_poll.stop();
    if (!failure.isEmpty())
        qCDebug(pasteLog).noquote() << "X11: nothing pasted:" << failure;
    // The callback is taken out before it is called, so it runs once at most and may itself start
    // a new paste without its new callback being wiped.
    if (auto done = std::exchange(m_done, nullptr))
        done(failure);
}
