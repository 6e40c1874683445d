#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/TooltipTiming.h"

// The window's one tooltip window, inside the editor. It follows TooltipTiming instead of the
// framework's own timing: the tip comes after the mouse rests 0.7 s on a control and goes when
// the mouse leaves it, the window included (the framework's keeps a tip up while the mouse is
// over another window, the host's included). It looks at the mouse only while the mouse is over
// the window or a tip shows: a window nobody points at costs no wake-ups.
class ZelvoraTooltipWindow : public juce::TooltipWindow
{
public:
    static constexpr int lookIntervalMs = 40;

    explicit ZelvoraTooltipWindow (juce::Component& parent);
    ~ZelvoraTooltipWindow() override;

    // One look at the mouse now (the window's own timer calls it; tests may too).
    void look();
    // Whether the looks run (only while the mouse is over the window or a tip shows).
    bool isLooking() const { return ticker.isTimerRunning(); }
    // The control's tip, if it has one and no modal window blocks it.
    static juce::String tipFor (juce::Component& c);

private:
    // The framework's timing is replaced by ours.
    void timerCallback() override {}

    struct Ticker : juce::Timer
    {
        explicit Ticker (ZelvoraTooltipWindow& w) : window (w) {}
        void timerCallback() override { window.look(); }
        ZelvoraTooltipWindow& window;
    };

    // The mouse arriving anywhere in the window starts the looks.
    struct Hover : juce::MouseListener
    {
        explicit Hover (Ticker& t) : ticker (t) {}
        void mouseEnter (const juce::MouseEvent&) override { start(); }
        void mouseMove (const juce::MouseEvent&) override { start(); }
        void start()
        {
            if (! ticker.isTimerRunning())
                ticker.startTimer (lookIntervalMs);
        }
        Ticker& ticker;
    };

    juce::Component& owner;
    TooltipTiming timing;
    juce::Point<int> shownAt;
    Ticker ticker { *this };
    Hover hover { ticker };
};
