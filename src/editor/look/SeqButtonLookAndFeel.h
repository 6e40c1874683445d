#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Glossy hardware-style buttons of the header, the TOOLS row and the sequencer strip.
class SeqButtonLookAndFeel : public juce::LookAndFeel_V4
{
public:
    static constexpr float pressedDarken = 1.2f;
    static constexpr float hoverBrighten = 1.1f;
    static constexpr float faceTopBrighten = 1.15f;
    static constexpr float faceBottomDarken = 1.1f;
    static constexpr float outlineDarken = 1.4f;
    static constexpr float glossFraction = 0.35f;

    // The face colour after the pressed / hover adjustment.
    static juce::Colour faceColour (juce::Colour base, bool highlighted, bool down);

    // Face gradient and gloss in the rectangle (shared with the sleek combo boxes).
    static void drawFace (juce::Graphics&, juce::Rectangle<float> area, juce::Colour face, juce::Colour glossTop);

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
};
