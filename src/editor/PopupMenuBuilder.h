#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "sequencer/MenuDescription.h"

// Turns a menu description from the model into a juce::PopupMenu. Components never decide what a
// menu holds: they build it from a description and hand the chosen id back.
namespace PopupMenuBuilder
{
    using ResultHandler = std::function<void (int)>;
    using Presenter = std::function<void (juce::Component& target, const MenuDescription&, ResultHandler)>;

    juce::PopupMenu build (const MenuDescription& description);

    // Shows the menu asynchronously at the target and calls onResult with the chosen id. A
    // dismissed menu (id 0) calls nothing; neither does a result that arrives after the target
    // is gone.
    void showAt (juce::Component& target, const MenuDescription& description, ResultHandler onResult);
    // The same, opened where the mouse is (menus of a whole area, such as the window's background).
    void showAtMouse (juce::Component& target, const MenuDescription& description, ResultHandler onResult);

    // Replaces the real popup while it lives (tests: read what a gesture would show, then choose).
    class ScopedPresenter
    {
    public:
        explicit ScopedPresenter (Presenter presenter);
        ~ScopedPresenter();
        ScopedPresenter (const ScopedPresenter&) = delete;
        ScopedPresenter& operator= (const ScopedPresenter&) = delete;

    private:
        Presenter previous;
    };
}
