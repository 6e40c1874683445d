#pragma once

#include <juce_graphics/juce_graphics.h>

// When the window's tooltip shows and goes, as a plain rule over what the mouse does: a tip
// appears once the mouse has rested on a control for `delayMs`, and goes as soon as the mouse
// leaves that control (or leaves the window, or a button goes down). A control whose tip text
// changes while the mouse rests on it (a meter's figures) neither restarts the wait nor closes
// the tip: the shown tip takes the new text.
class TooltipTiming
{
public:
    static constexpr juce::uint32 delayMs = 700;
    // The mouse counts as resting while it moves less than this between two looks.
    static constexpr float restDistance = 4.0f;

    struct Look
    {
        juce::uint32 nowMs = 0;
        const void* control = nullptr;   // what the mouse is over in this window (null: nothing, or outside)
        juce::String tip;                // that control's tip, empty when it has none
        juce::Point<float> mouse;
        bool buttonDown = false;
    };

    enum class Action
    {
        none,
        show,      // show `tip` at the mouse
        update,    // the shown tip's text changed: show the new text where it is
        hide
    };

    Action update (const Look& look);
    bool isShowing() const noexcept { return showing; }

private:
    const void* control = nullptr;
    juce::String shownTip;
    juce::Point<float> lastMouse;
    juce::uint32 restSinceMs = 0;
    bool showing = false;
    bool clickedHere = false;   // a click on a control keeps its tip away until the mouse leaves it
};
