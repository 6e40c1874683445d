#pragma once

#include "UiDriver.h"

// Keys into a window on the bare X server as the desktop delivers them.
namespace KeyboardWindow
{
// A window that has the X server's keyboard focus before the test types, as a window manager
// gives it to a new window. The server's focus event comes late under load, and the framework
// then hands the keyboard to the window itself, away from the box a test had clicked into.
struct FocusedWindow : UiDriver::Window
{
    explicit FocusedWindow (juce::Component& c) : UiDriver::Window (c)
    {
        for (int i = 0; i < 400 && ! peer().isFocused(); ++i)
        {
            c.grabKeyboardFocus();
            UiDriver::settle (5);
        }
        juce::Component::unfocusAllComponents();
        for (int i = 0; i < 60 && ! c.hasKeyboardFocus (true); ++i)
            UiDriver::settle (5);
    }
};

inline constexpr int ctrl = juce::ModifierKeys::ctrlModifier;
inline constexpr int shift = juce::ModifierKeys::shiftModifier;

// The bare X server may take the focus from the window at any moment; the window gets it back as
// a focused desktop window would, with the component that had the keyboard.
inline void keepWindowFocused (UiDriver::Window& window)
{
    if (juce::Component::getCurrentlyFocusedComponent() == nullptr)
        window.peer().handleFocusGain();
}

// To the focused component, then up its parents.
inline void press (UiDriver::Window& window, const juce::KeyPress& key)
{
    juce::ModifierKeys::currentModifiers = key.getModifiers();
    window.peer().handleKeyPress (key);
    juce::ModifierKeys::currentModifiers = {};
    UiDriver::settle();
    keepWindowFocused (window);
}

inline void type (UiDriver::Window& window, const juce::String& text)
{
    for (auto c : text)
        press (window, juce::KeyPress (c, 0, c));
}
}
