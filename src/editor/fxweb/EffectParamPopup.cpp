/*
 * Builds the popup of one web effect: a label and a rotary knob for each control whose spec
 * exists, set in a centred grid under a painted title and rule. Each knob reports its changes to
 * onKnobMoved. When the tree has the matching parameter, the knob is also bound to it through an
 * attachment. The attachments are released before the knobs when the popup is destroyed. The close
 * button only calls onClose and leaves deleting the popup to the owner.
 */
#include "editor/fxweb/EffectParamPopup.h"

#include "editor/fxweb/EffectValueText.h"

#include "core/Parameters.h"
#include "editor/fxweb/FxParamTable.h"
#include "editor/look/ZelvoraFonts.h"

namespace
{
// Opaque: nothing of the web (a hover box, a spoke) may show through the values.
constexpr juce::uint32 backgroundColour = 0xff1a1a1a;
constexpr juce::uint32 outlineColour = 0xff505050;
constexpr juce::uint32 titleColour = 0xffd4af37;
constexpr juce::uint32 ruleColour = 0xff404040;
constexpr juce::uint32 knobFillColour = 0xffd4af37;
constexpr juce::uint32 knobOutlineColour = 0xff404040;
constexpr juce::uint32 knobLabelColour = 0xffc0c0c0;
constexpr float cornerSize = 8.0f;

constexpr int maxColumns = 2;
constexpr int cellWidth = 60;
constexpr int cellHeight = 74;
constexpr int knobSize = 55;
constexpr int labelHeight = 14;
constexpr int labelTop = 40;
constexpr int knobTop = 54;
constexpr int closeSize = 22;
// The value under a knob: room below the text for descenders ("Rectify" was cut at its foot),
// the text at the height the window's other 12-pixel value boxes use.
constexpr int valueBoxWidth = 50;
constexpr int valueBoxHeight = 15;
constexpr float valueFontHeight = 11.0f;

// The value box is found as the slider's Label child, and its font is set again on every
// look-and-feel change so each rebuilt box keeps valueFontHeight.
class ValueKnob : public juce::Slider
{
public:
    ValueKnob() : juce::Slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow) {}

    // The look-and-feel makes the value box anew whenever it changes.
    void lookAndFeelChanged() override
    {
        juce::Slider::lookAndFeelChanged();
        for (auto* c : getChildren())
            if (auto* box = dynamic_cast<juce::Label*> (c))
                box->setFont (juce::Font (valueFontHeight));
    }
};
}

EffectParamPopup::EffectParamPopup (int index, juce::AudioProcessorValueTreeState* tree,
                                    std::function<float (int)> initialValue, std::function<void (int, float)> onKnobMoved)
    : effectIndex (index), title (FxParamTable::effect (index).fullName), knobMoved (std::move (onKnobMoved))
{
    closeButton.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    closeButton.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    closeButton.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    closeButton.onClick = [this] {
        if (onClose)
            onClose();
    };
    addAndMakeVisible (closeButton);

    // All FxParamTable::numParams slots are scanned and the missing ones skipped, so knob k need
    // not be control k; getKnobParam maps a knob back to its control.
    for (int p = 0; p < FxParamTable::numParams; ++p)
    {
        const auto& spec = FxParamTable::param (index, p);
        if (! spec.exists())
            continue;

        Knob k;
        k.param = p;
        k.label = std::make_unique<juce::Label> (juce::String(), spec.name);
        k.label->setFont (ZelvoraFonts::serifItalic (11.0f));
        k.label->setColour (juce::Label::textColourId, juce::Colour (knobLabelColour));
        k.label->setJustificationType (juce::Justification::centred);
        addAndMakeVisible (*k.label);

        k.slider = std::make_unique<ValueKnob>();
        auto& s = *k.slider;
        s.setTextBoxStyle (juce::Slider::TextBoxBelow, true, valueBoxWidth, valueBoxHeight);
        s.setRange (spec.min, spec.max, 0.01);
        // Seeded before onValueChange is installed, so this starting value never reaches
        // knobMoved. With no initialValue callback, the spec's initial value is used.
        s.setValue (initialValue ? initialValue (p) : spec.initial, juce::dontSendNotification);
        s.setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (knobFillColour));
        s.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (knobOutlineColour));
        s.setColour (juce::Slider::thumbColourId, juce::Colour (knobFillColour));
        s.setColour (juce::Slider::textBoxTextColourId, juce::Colours::white);
        s.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
        s.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
        // Captures the slider's address instead of k, because k is moved into knobs; the slider
        // object the unique_ptr owns keeps its address.
        s.onValueChange = [this, p, slider = k.slider.get()] {
            if (knobMoved)
                knobMoved (p, (float) slider->getValue());
        };
        addAndMakeVisible (s);

        // The attachment is made only when the tree knows this control's ID; without one, the knob
        // runs on its seeded value and knobMoved alone.
        if (tree != nullptr && tree->getParameter (ParamIDs::effectControl (index, p)) != nullptr)
            k.attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
                *tree, ParamIDs::effectControl (index, p), s);

        // The value with its unit, short enough for the 50-pixel box.
        s.textFromValueFunction = [index, p] (double v) { return EffectValueText::format (index, p, v); };
        // Assigning textFromValueFunction does not redraw the box, so updateText shows the current
        // value in the new format at once.
        s.updateText();

        knobs.push_back (std::move (k));
    }

    setSize (popupWidth, popupHeight);
}

EffectParamPopup::~EffectParamPopup()
{
    // Attachments go first so no parameter change reaches a knob that is being destroyed.
    for (auto& k : knobs)
        k.attachment.reset();
    // Clearing knobs removes the labels and sliders, which are children of the popup, while the
    // popup is still whole.
    knobs.clear();
}

int EffectParamPopup::getColumns() const
{
    // With fewer knobs than maxColumns the grid narrows: one knob gives one column, and two or
    // more give two.
    return juce::jmin ((int) knobs.size(), maxColumns);
}

void EffectParamPopup::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();
    g.setColour (juce::Colour (backgroundColour));
    g.fillRoundedRectangle (area, cornerSize);
    g.setColour (juce::Colour (outlineColour));
    g.drawRoundedRectangle (area.reduced (0.5f), cornerSize, 1.0f);

    g.setColour (juce::Colour (titleColour));
    g.setFont (ZelvoraFonts::serifBoldItalic (16.0f));
    // The title box stops 30 pixels short of the right edge to leave room for the close button,
    // and a long title is cut with an ellipsis.
    g.drawText (title, juce::Rectangle<int> (10, 5, getWidth() - 40, 25), juce::Justification::centredLeft, true);

    g.setColour (juce::Colour (ruleColour));
    g.drawLine (10.0f, 32.0f, (float) getWidth() - 10.0f, 32.0f, 1.0f);
}

void EffectParamPopup::resized()
{
    closeButton.setBounds (getWidth() - 28, 5, closeSize, closeSize);

    const int columns = juce::jmax (1, getColumns());
    // Centres the grid. The grid is columns * 60 - 5 wide, because the last knob is 55 wide in a
    // 60-pixel cell. For two columns in a 200-pixel popup, x0 = (200 - 120 + 5) / 2 = 42. Knob k
    // goes in column k % columns and row k / columns; its label sits 40 pixels and its knob 54
    // pixels below the top of the cell.
    const int x0 = (getWidth() - columns * cellWidth + 5) / 2;
    for (size_t k = 0; k < knobs.size(); ++k)
    {
        const int x = x0 + ((int) k % columns) * cellWidth;
        const int row = (int) k / columns;
        knobs[k].label->setBounds (x, row * cellHeight + labelTop, knobSize, labelHeight);
        knobs[k].slider->setBounds (x, row * cellHeight + knobTop, knobSize, knobSize);
    }
}
