/*
 * Draws the division and time-signature combo boxes with the same face gradient and gloss as the
 * sequencer buttons, through SeqButtonLookAndFeel::drawFace. Their text and popup menu use the
 * serif italic at one 12-pixel height. The label's width leaves a 12-pixel arrow zone at the
 * right, and drawComboBox paints the triangle in that zone.
 */
#include "editor/look/SleekComboBoxLookAndFeel.h"

#include "editor/look/ColourMath.h"
#include "editor/look/SeqButtonLookAndFeel.h"
#include "editor/look/ZelvoraFonts.h"

namespace
{
constexpr float fontHeight = 12.0f;
const juce::Colour glossStart { 0x25ffffff };
}

juce::Font SleekComboBoxLookAndFeel::getPopupMenuFont()
{
    return ZelvoraFonts::serifItalic (fontHeight);
}

juce::Font SleekComboBoxLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return ZelvoraFonts::serifItalic (fontHeight);
}

void SleekComboBoxLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    constexpr int arrowWidth = 12;
    // The label stops 12 pixels short of the right edge, plus a 1-pixel margin. For example, a
    // 38-pixel box gets a 25-pixel label; max keeps the width at zero on a box narrower than 13
    // pixels.
    label.setBounds (1, 1, std::max (box.getWidth() - arrowWidth - 1, 0), box.getHeight() - 2);
    label.setBorderSize ({ 1, 2, 1, 0 });
    label.setJustificationType (juce::Justification::centred);
    label.setFont (getComboBoxFont (box));
}

void SleekComboBoxLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown,
                                             int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox& box)
{
    auto base = box.findColour (juce::ComboBox::backgroundColourId);
    if (isButtonDown)
        base = ColourMath::brighten (base, pressedBrighten);

    // A half-pixel inset puts the 1-pixel outline on whole pixels, so the box edges do not clip
    // it.
    const juce::Rectangle<float> r { 0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f };
    SeqButtonLookAndFeel::drawFace (g, r, base, glossStart);
    g.setColour (box.findColour (juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle (r, 3.0f, 1.0f);

    const float cx = (float) buttonX + (float) buttonW / 2.0f;
    const float cy = (float) buttonY + (float) buttonH / 2.0f;
    juce::Path arrow;
    arrow.addTriangle (cx - 4.0f, cy - 2.0f, cx + 4.0f, cy - 2.0f, cx, cy + 3.0f);
    g.setColour (box.findColour (juce::ComboBox::arrowColourId));
    g.fillPath (arrow);
}
