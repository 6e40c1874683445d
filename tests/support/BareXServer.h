#pragma once

#include <dlfcn.h>
#include <unistd.h>

// A bare X server (Xvfb, no window manager) lacks the window-manager atoms that the framework
// looks up "if they exist" and then uses unchecked when a window joins the desktop. Creating them
// first, on a connection that stays open so the server never resets, gives windows a normal
// desktop. Create one before the framework's GUI starts; keep it until the GUI has shut down.
// The test scripts also start Xvfb with -noreset: a server that resets whenever its last client
// leaves drops these atoms between two test programs, and with tests running side by side one
// program could start while the server reset.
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
        if (open == nullptr || intern == nullptr)
            return;
        // A server that is resetting (its last client just left) refuses connections for a
        // moment; a test that went on without the atoms would meet them missing later.
        for (int attempt = 0; attempt < maxConnectAttempts && display == nullptr; ++attempt)
            if ((display = open (nullptr)) == nullptr)
                ::usleep (connectRetryMicroseconds);
        if (display == nullptr)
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
    static constexpr int maxConnectAttempts = 100;
    static constexpr unsigned connectRetryMicroseconds = 20000;

    using CloseDisplay = int (*) (void*);
    void* lib = nullptr;
    void* display = nullptr;
    CloseDisplay closeDisplay = nullptr;
};
