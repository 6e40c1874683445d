#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The division and time-signature boxes: the glossy button face with a small arrow.
class SleekComboBoxLookAndFeel : public juce::LookAndFeel_V4
{
public:
    static constexpr float pressedBrighten = 1.1f;

    juce::Font getPopupMenuFont() override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    // The boxes are 38 and 45 pixels wide: the arrow gets 12 of them, the text the rest.
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
};
