#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The window's own look: every control without another look-and-feel uses it. Synth knobs are
// drawn as a fixed 28-pixel knob whatever their bounds.
class ZelvoraLookAndFeel : public juce::LookAndFeel_V4
{
public:
    static constexpr juce::uint32 bubbleFill = 0xee222222;
    static constexpr juce::uint32 bubbleOutline = 0xaa888888;
    static constexpr juce::uint32 textBoxText = 0xffcccccc;

    ZelvoraLookAndFeel();

    void drawBubble (juce::Graphics&, juce::BubbleComponent&, const juce::Point<float>& tip,
                     const juce::Rectangle<float>& body) override;
    juce::Font getLabelFont (juce::Label&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;

    // The window's boxes are small (down to 58 x 20): a narrower arrow zone and a font that fits
    // keep their text legible.
    static int comboArrowWidth (const juce::ComboBox&);
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
};
