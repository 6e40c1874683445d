#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The big red knobs of the sequencer strip (master volume, bank, loop): a fixed 28-pixel radius
// knob with glow, bezel, face, grooves, arc, a 21-tick scale and a glowing pointer.
class MasterVolumeLookAndFeel : public juce::LookAndFeel_V4
{
public:
    static constexpr float radius = 28.0f;
    static constexpr int numTicks = 21;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    // The value bubble of a turning knob goes above it: beside it, it covered the pads next to
    // the knobs (the "B" bank pad beside BANK).
    int getSliderPopupPlacement (juce::Slider&) override { return juce::BubbleComponent::above; }
};
