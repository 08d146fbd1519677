#pragma once

#include <X11/Xlib.h>

/** A bare virtual display runs no window manager, so the window-manager atoms
    that the framework looks up (without creating them) do not exist there, and
    the first pop-up menu or window it opens sends an X request naming atom 0,
    which ends the program. Creating them first makes such a display behave like
    a desktop. Keep the returned connection open while the tests run (an X
    server forgets its atoms when its last client leaves) and close it with
    XCloseDisplay. Without a display: nullptr, and nothing to do. */
inline Display* createWindowManagerAtoms()
{
    Display* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return nullptr;

    const char* const names[] = {
        "WM_PROTOCOLS",
        "WM_TAKE_FOCUS",
        "WM_DELETE_WINDOW",
        "_NET_WM_PING",
        "WM_CHANGE_STATE",
        "WM_STATE",
        "_NET_WM_WINDOW_TYPE",
        "_NET_WM_STATE",
        "_NET_WM_STATE_HIDDEN",
        "_NET_WM_STATE_FULLSCREEN",
        "_NET_FRAME_EXTENTS",
        "_NET_WORKAREA",
        "_MOTIF_WM_HINTS",
        "_NET_WM_ALLOWED_ACTIONS",
        "_NET_WM_WINDOW_TYPE_COMBO",
        "_NET_WM_WINDOW_TYPE_NORMAL",
    };

    for (const char* name : names)
        XInternAtom (display, name, False);

    XFlush (display);
    return display;
}
