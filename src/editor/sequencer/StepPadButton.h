#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/DisplayDriver.h"
#include "editor/sequencer/PadLook.h"
#include "editor/sequencer/RightClickPadButton.h"
#include "sequencer/SequencerModel.h"

// One of the sixteen step pads: a view of the model's pad at its index. It holds no step data;
// clicks, the wheel and the right button go to the model (or to onRightClick, which opens the
// step menu), and the pad repaints when the model says its pads or the clock highlight changed.
// A lit pad with a behaviour blinks its LED while the window is in use (at rest it shows lit):
// at each display frame it repaints the LED alone, and only when its colour has changed.
// juce::Button is already a SettableTooltipClient (a second base would make it ambiguous).
class StepPadButton : public RightClickPadButton<StepPadButton>,
                      public DisplayDriver::Client,
                      private SequencerModel::Listener
{
public:
    // One animation tick every 16 ms of the millisecond counter, so every pad blinks in step.
    static constexpr juce::uint32 animationIntervalMs = 16;

    StepPadButton (SequencerModel& model, int stepIndex);
    ~StepPadButton() override;

    int getStepIndex() const { return stepIndex; }
    int getAnimationTick() const { return animationTick; }

    // What the pad shows now (the model's pad plus the mouse).
    PadLook::StepPadState currentState (bool pressed, bool mouseOver) const;

    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void displayFrame (const DisplayDriver::Frame& frame) override;

    // Where the LED sits: the only part of the pad that moves between clock steps.
    juce::Rectangle<int> getLedArea() const;
    // The LED's colour at the current tick, or its steady lit colour while the pulses rest.
    juce::Colour ledColourNow (const PadLook::StepPadState& state) const;

private:
    using juce::Button::clicked;
    void clicked() override;
    void sequencerModelChanged (SequencerModel&, int changes) override;

    SequencerModel& model;
    const int stepIndex;
    int animationTick = 0;
    bool ledResting = false;
    bool paintedAsCurrent = false;
    juce::Colour paintedLed;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StepPadButton)
};
