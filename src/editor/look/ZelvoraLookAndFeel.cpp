/*
 * Draws the window's value bubbles, rotary knobs, slider value boxes and combo boxes. A knob is
 * painted as fixed-size layers centred in the slider's bounds, with a red pointer and marker at
 * the angle KnobGeometry derives from the slider position. A green lamp is added when RecordedMark
 * reports the slider. Combo box label width and font height follow the box size, so that small
 * boxes stay legible. The bubble colours set in the constructor are the same constants drawBubble
 * paints with.
 */
#include "editor/look/ZelvoraLookAndFeel.h"

#include "editor/look/KnobGeometry.h"
#include "editor/look/ZelvoraFonts.h"
#include "editor/synth/RecordedMark.h"

namespace
{
constexpr float shadowDiameter = 28.0f;
constexpr float bodyDiameter = 26.0f;
constexpr float sheenDiameter = 20.8f;
constexpr float hubDiameter = 3.12f;
constexpr float markerDiameter = 2.6f;
constexpr float pointerLength = 6.5f;
constexpr float markerRadius = 10.2f;
constexpr float recordedLampDx = 14.0f, recordedLampDy = 9.5f;   // inside a 30-pixel-high knob
constexpr float recordedLampDiameter = 5.0f;
constexpr juce::uint32 recordedLampColour = 0xff22dd44;

// Fills a circle of the given diameter centred on c, so every knob layer shares one centre
// whatever its size.
void fillCircle (juce::Graphics& g, juce::Point<float> c, float diameter)
{
    g.fillEllipse (c.x - diameter / 2, c.y - diameter / 2, diameter, diameter);
}
}

ZelvoraLookAndFeel::ZelvoraLookAndFeel()
{
    // These colour ids let components that read them (the tooltip window, bubbles and slider text)
    // match the colours drawBubble paints directly.
    setColour (juce::Slider::textBoxTextColourId, juce::Colour (textBoxText));
    setColour (juce::TooltipWindow::backgroundColourId, juce::Colour (bubbleFill));
    setColour (juce::BubbleComponent::backgroundColourId, juce::Colour (bubbleFill));
    setColour (juce::BubbleComponent::outlineColourId, juce::Colour (bubbleOutline));
}

void ZelvoraLookAndFeel::drawBubble (juce::Graphics& g, juce::BubbleComponent&, const juce::Point<float>&,
                                     const juce::Rectangle<float>& body)
{
    g.setColour (juce::Colour (bubbleFill));
    g.fillRoundedRectangle (body, 4.0f);
    g.setColour (juce::Colour (bubbleOutline));
    g.drawRoundedRectangle (body, 4.0f, 1.0f);
}

juce::Font ZelvoraLookAndFeel::getLabelFont (juce::Label& label)
{
    // Only labels inside a BubbleComponent get the small serif italic; every other label keeps its
    // own font.
    if (dynamic_cast<juce::BubbleComponent*> (label.getParentComponent()) != nullptr)
        return ZelvoraFonts::serifItalic (10.0f);
    return label.getFont();
}

void ZelvoraLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                           float startAngle, float endAngle, juce::Slider& slider)
{
    // The centre of the slider's bounds. The diameters below are absolute, so a larger slider
    // shows the same 28-pixel knob with more space around it.
    const juce::Point<float> c { (float) x + (float) width * 0.5f, (float) y + (float) height * 0.5f };
    const float a = KnobGeometry::valueAngle (startAngle, endAngle, position);

    // Layers are painted back to front: shadow, body, sheen and rim, then the pointer, then the
    // hub over the pointer's root. Reordering them changes what covers what.
    g.setColour (juce::Colour (0xff222222));
    fillCircle (g, c, shadowDiameter);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffb0b0b0), c.x - 3.9f, c.y - 6.5f,
                                             juce::Colour (0xff505050), c.x + 5.2f, c.y + 7.8f, false));
    fillCircle (g, c, bodyDiameter);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0x4cffffff), c.x, c.y - 6.5f,
                                             juce::Colour (0x1a000000), c.x, c.y + 6.5f, false));
    fillCircle (g, c, sheenDiameter);

    g.setColour (juce::Colour (0xff333333));
    g.drawEllipse (c.x - bodyDiameter / 2, c.y - bodyDiameter / 2, bodyDiameter, bodyDiameter, 1.5f);

    g.setColour (juce::Colour (0xffff0000));
    // The pointer runs 6.5 pixels out from the centre along angle a; the marker dot sits on the
    // same angle, further out at 10.2 pixels.
    const auto tip = KnobGeometry::pointAt (c, pointerLength, a);
    g.drawLine (c.x, c.y, tip.x, tip.y, 1.5f);

    g.setColour (juce::Colour (0xff1a1a1a));
    fillCircle (g, c, hubDiameter);

    g.setColour (juce::Colour (0xffff0000));
    fillCircle (g, KnobGeometry::pointAt (c, markerRadius, a), markerDiameter);

    // The knob carries values the sequencer plays back: a green lamp at its upper right.
    if (RecordedMark::isMarked (slider))
    {
        // The lamp sits 14 pixels right of the centre and 9.5 above it. In a 30-pixel-high knob
        // the centre is 15 down, so the lamp's centre is 5.5 pixels below the top. The dark disc 2
        // pixels wider, drawn first, shows as a 1-pixel ring.
        const juce::Point<float> lamp { c.x + recordedLampDx, c.y - recordedLampDy };
        g.setColour (juce::Colour (0xff101010));
        fillCircle (g, lamp, recordedLampDiameter + 2.0f);
        g.setColour (juce::Colour (recordedLampColour));
        fillCircle (g, lamp, recordedLampDiameter);
    }
}

juce::Label* ZelvoraLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    auto* label = LookAndFeel_V4::createSliderTextBox (slider);
    label->setColour (juce::Label::textColourId, juce::Colour (textBoxText));
    // The value boxes are 12 to 14 pixels high: the label's default 15-pixel font would be cut.
    label->setBorderSize ({ 0, 1, 0, 1 });
    // The font height is one less than the text box height, never below 8: a 14-pixel box gets 13,
    // a 6-pixel box gets 8.
    label->setFont (juce::Font ((float) juce::jmax (8, slider.getTextBoxHeight() - 1)));
    return label;
}

int ZelvoraLookAndFeel::comboArrowWidth (const juce::ComboBox& box)
{
    // Boxes narrower than 90 pixels get a 16-pixel arrow zone; wider ones get 28.
    return box.getWidth() < 90 ? 16 : 28;
}

juce::Font ZelvoraLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    // The font height is 65 percent of the box height, capped at 13: a 20-pixel box gets 13, a
    // 16-pixel box gets 10.4.
    return juce::Font (std::min (13.0f, (float) box.getHeight() * 0.65f));
}

void ZelvoraLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The label width is the box width less the arrow zone, never negative. For example, a
    // 58-pixel box loses 16 to the arrow, leaving a 42-pixel label.
    label.setBounds (1, 1, std::max (box.getWidth() - comboArrowWidth (box), 0), box.getHeight() - 2);
    label.setBorderSize ({ 1, 4, 1, 1 });
    label.setFont (getComboBoxFont (box));
}

void ZelvoraLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int buttonX, int,
                                       int buttonW, int, juce::ComboBox& box)
{
    const auto bounds = juce::Rectangle<int> (0, 0, width, height).toFloat();
    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle (bounds, 3.0f);
    g.setColour (box.findColour (juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle (bounds.reduced (0.5f), 3.0f, 1.0f);

    // The chevron is centred one pixel left of the arrow button's middle. Its half width is 30
    // percent of the button width, capped at 5: a 16-pixel button gets 4.8.
    const float cx = (float) buttonX + (float) buttonW * 0.5f - 1.0f;
    const float cy = (float) height * 0.5f;
    const float half = std::min (5.0f, (float) buttonW * 0.3f);
    juce::Path chevron;
    chevron.startNewSubPath (cx - half, cy - 2.0f);
    chevron.lineTo (cx, cy + 3.0f);
    chevron.lineTo (cx + half, cy - 2.0f);
    // A disabled box keeps its chevron, drawn at 0.2 alpha.
    g.setColour (box.findColour (juce::ComboBox::arrowColourId).withAlpha (box.isEnabled() ? 0.9f : 0.2f));
    g.strokePath (chevron, juce::PathStrokeType (1.6f));
}
