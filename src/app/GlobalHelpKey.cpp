/*
 * Grabs F1 on the X11 root window through a second Xlib connection that Qt never reads, so a press
 * reaches this program whichever window has the focus. grab() opens that connection and grabs F1
 * under each Caps Lock and NumLock combination. A temporary error handler tells it whether the
 * server refused any grab. On success a QSocketNotifier on the connection's socket drives
 * readEvents(), which drains queued events and calls the callback for each F1 press. release()
 * undoes all of this; grab() calls it first and the destructor calls it last, so grabbing twice
 * does not leave an earlier connection open.
 */
#include "app/GlobalHelpKey.h"

#include <QGuiApplication>
#include <QSocketNotifier>

#ifdef CORVANE_HAVE_X11
#include <X11/Xlib.h>
#include <X11/keysym.h>
#endif

namespace corvane {

#ifdef CORVANE_HAVE_X11
namespace {

// Set by noteGrabError while the grabs are flushed; it is file-level because an Xlib error handler
// gets no user data, so grab() resets it before each attempt.
bool grabRefused = false;

// Installed only between the XGrabKey calls and the XSync that flushes them; any error code other
// than Success marks the whole grab as refused.
int noteGrabError(Display*, XErrorEvent* error)
{
    // BadAccess: another client holds F1 already.
    grabRefused = grabRefused || error->error_code != Success;
    return 0;
}

// The modifier bit NumLock happens to sit on in this server's mapping.
unsigned numLockMask(Display* display)
{
    unsigned mask = 0;
    const KeyCode numLock = XKeysymToKeycode(display, XK_Num_Lock);
    XModifierKeymap* map = XGetModifierMapping(display);
    if (!map)
        return Mod2Mask;
    // Scans all eight modifier rows for NumLock's keycode. A match in row 4 gives 1 << 4, which is
    // Mod2Mask. A keycode of 0 (no NumLock key) never matches, so the mask stays 0 and the
    // fallback below applies.
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int k = 0; k < map->max_keypermod; ++k) {
            if (numLock && map->modifiermap[modifier * map->max_keypermod + k] == numLock)
                mask = 1u << modifier;
        }
    }
    XFreeModifiermap(map);
    return mask ? mask : Mod2Mask;
}

}
#endif

GlobalHelpKey::GlobalHelpKey(std::function<void()> pressed, QObject* parent)
    : QObject(parent), m_pressed(std::move(pressed))
{}

GlobalHelpKey::~GlobalHelpKey()
{
    release();
}

bool GlobalHelpKey::grab()
{
#ifdef CORVANE_HAVE_X11
    release();
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    // A connection of our own: its events never pass through Qt's window handling.
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    m_display = display;
    m_keycode = XKeysymToKeycode(display, XK_F1);
    if (!m_keycode) {
        release();
        return false;
    }
    const unsigned numLock = numLockMask(display);
    // A grab matches only the exact modifier state, so F1 is grabbed four times: plain, with Caps
    // Lock, with NumLock, and with both. Without these, a press with a lock key on would go to the
    // focused window instead.
    m_modifiers = {0u, unsigned(LockMask), numLock, numLock | unsigned(LockMask)};
    const Window root = DefaultRootWindow(display);
    grabRefused = false;
    const auto previous = XSetErrorHandler(noteGrabError);
    for (unsigned modifiers : m_modifiers)
        XGrabKey(display, m_keycode, modifiers, root, False, GrabModeAsync, GrabModeAsync);
    // Makes the server answer every grab now, so a refusal reaches noteGrabError before the
    // previous handler is put back.
    XSync(display, False);
    XSetErrorHandler(previous);
    if (grabRefused) {
        release();
        return false;
    }
    m_notifier = new QSocketNotifier(ConnectionNumber(display), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &GlobalHelpKey::readEvents);
    // XSync may already have queued events, and the notifier fires only on new socket data, so the
    // queue is drained once here.
    readEvents();
    return true;
#else
    return false;
#endif
}

void GlobalHelpKey::readEvents()
{
#ifdef CORVANE_HAVE_X11
    auto* display = static_cast<Display*>(m_display);
    if (!display)
        return;
    // XPending also reads what has arrived on the socket; the whole queue is emptied so nothing
    // waits for the next notifier signal.
    while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == KeyPress && int(event.xkey.keycode) == m_keycode && m_pressed)
            m_pressed();
    }
#endif
}

void GlobalHelpKey::release()
{
#ifdef CORVANE_HAVE_X11
    // The notifier is removed before the display it watches is closed.
    delete m_notifier;
    m_notifier = nullptr;
    if (auto* display = static_cast<Display*>(m_display)) {
        const Window root = DefaultRootWindow(display);
        for (unsigned modifiers : m_modifiers)
            XUngrabKey(display, m_keycode, modifiers, root);
        XCloseDisplay(display);
    }
    m_display = nullptr;
    m_modifiers.clear();
#endif
}

}
