#pragma once

#include <dlfcn.h>

// A bare X server (Xvfb, no window manager) lacks the window-manager atoms that the framework
// looks up "if they exist" and then uses unchecked when a window joins the desktop. Creating them
// first, on a connection that stays open so the server never resets, gives windows a normal
// desktop. Create one before the framework's GUI starts; keep it until the GUI has shut down.
class BareXServerAtoms
{
public:
    BareXServerAtoms()
    {
        lib = ::dlopen ("libX11.so.6", RTLD_NOW);
        if (lib == nullptr)
            return;
        using OpenDisplay = void* (*) (const char*);
        using InternAtom = unsigned long (*) (void*, const char*, int);
        auto open = (OpenDisplay) ::dlsym (lib, "XOpenDisplay");
        auto intern = (InternAtom) ::dlsym (lib, "XInternAtom");
        closeDisplay = (CloseDisplay) ::dlsym (lib, "XCloseDisplay");
        if (open == nullptr || intern == nullptr || (display = open (nullptr)) == nullptr)
            return;
        for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING",
                                  "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE",
                                  "_NET_WM_STATE_HIDDEN", "_NET_WM_WINDOW_TYPE_NORMAL" })
            intern (display, name, 0);
    }

    ~BareXServerAtoms()
    {
        if (display != nullptr && closeDisplay != nullptr)
            closeDisplay (display);
        if (lib != nullptr)
            ::dlclose (lib);
    }

    BareXServerAtoms (const BareXServerAtoms&) = delete;
    BareXServerAtoms& operator= (const BareXServerAtoms&) = delete;

private:
    using CloseDisplay = int (*) (void*);
    void* lib = nullptr;
    void* display = nullptr;
    CloseDisplay closeDisplay = nullptr;
};
