#pragma once

#include "editor/look/ZelvoraLookAndFeel.h"

// The preset box shows the loaded preset's name while no item is selected, so that choosing any
// item, the shown one included, loads it. The name is drawn as a selected item would be: in the
// box's own text colour and font, not the dimmed placeholder.
class PresetBoxLookAndFeel : public ZelvoraLookAndFeel
{
public:
    void drawComboBoxTextWhenNothingSelected (juce::Graphics& g, juce::ComboBox& box, juce::Label& label) override
    {
        const auto font = getComboBoxFont (box);
        g.setColour (box.findColour (juce::ComboBox::textColourId));
        g.setFont (font);
        const auto area = label.getBorderSize().subtractedFrom (label.getBounds());
        g.drawFittedText (box.getTextWhenNothingSelected(), area, label.getJustificationType(),
                          juce::jmax (1, (int) ((float) area.getHeight() / font.getHeight())),
                          label.getMinimumHorizontalScale());
    }
};
