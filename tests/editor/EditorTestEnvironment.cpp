#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <dlfcn.h>

// One message manager for the whole run: components and timers need it, and shutting the
// framework down between tests would leave the desktop half torn down. The run also gets a home
// folder of its own, so presets and diagnostics never touch the user's.
namespace
{
// A bare X server (Xvfb, no window manager) lacks the window-manager atoms that the framework
// looks up "if they exist" and then uses unchecked when a window joins the desktop. Creating them
// first, on a connection that stays open so the server never resets, gives it a normal desktop.
class WindowManagerAtoms
{
public:
    WindowManagerAtoms()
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

    ~WindowManagerAtoms()
    {
        if (display != nullptr && closeDisplay != nullptr)
            closeDisplay (display);
        if (lib != nullptr)
            ::dlclose (lib);
    }

private:
    using CloseDisplay = int (*) (void*);
    void* lib = nullptr;
    void* display = nullptr;
    CloseDisplay closeDisplay = nullptr;
};

class EditorTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getNonexistentChildFile ("zelvora-editor-tests", "", false);
        home.createDirectory();
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
        atoms = std::make_unique<WindowManagerAtoms>();
        juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }

    void TearDown() override
    {
        juce.reset();
        atoms.reset();
        home.deleteRecursively();
    }

private:
    juce::File home;
    std::unique_ptr<WindowManagerAtoms> atoms;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
};

[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment (new EditorTestEnvironment());
}
