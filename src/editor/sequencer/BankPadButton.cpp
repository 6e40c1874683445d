/*
 * The bank pad listens to the SequencerModel and repaints when the current bank changes or the
 * state is reloaded; a click asks the model to switch to its bank. Whether it is selected is read
 * from the model on every paint. All its colours come from PadLook's bank functions, fed with the
 * selected, pressed and hover state.
 */
#include "editor/sequencer/BankPadButton.h"
#include "editor/look/ZelvoraFonts.h"
#include "sequencer/SequencerPanelMenus.h"

namespace
{
constexpr float inset = 2.0f;
constexpr float letterHeight = 20.0f;
constexpr float indicatorTop = 6.0f, indicatorHeight = 6.0f, indicatorCorner = 2.0f;
constexpr float letterTop = 10.0f, letterBottomMargin = 16.0f;
}

BankPadButton::BankPadButton (SequencerModel& m, int index)
    : RightClickPadButton ("Bank" + juce::String (index)), model (m), bankIndex (index)
{
    // The listener is registered for the pad's whole life; the destructor removes it, so the model
    // does not call a destroyed pad.
    model.addListener (this);
}

BankPadButton::~BankPadButton()
{
    model.removeListener (this);
}

juce::String BankPadButton::getLetter() const { return SequencerPanelMenus::bankLetter (bankIndex); }

void BankPadButton::clicked()
{
    model.switchToBank (bankIndex);
}

void BankPadButton::sequencerModelChanged (SequencerModel&, int changes)
{
    // The pad's look depends on the model only through the current bank, so only these two changes
    // trigger a repaint.
    if ((changes & (SequencerModel::bankChanged | SequencerModel::stateReloaded)) != 0)
        repaint();
}

void BankPadButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const PadLook::BankPadState state { isSelected(), shouldDrawButtonAsDown, shouldDrawButtonAsHighlighted };
    const float w = (float) getWidth();
    const float h = (float) getHeight();
    // The body is inset 2 pixels on each side; jmax keeps its size from going negative on a pad
    // under 4 pixels.
    const float bw = juce::jmax (0.0f, w - 2.0f * inset);
    const juce::Rectangle<float> body (inset, inset, bw, juce::jmax (0.0f, h - 2.0f * inset));

    const auto colours = PadLook::bankBodyColours (state);
    g.setGradientFill (juce::ColourGradient (colours.top, inset, inset, colours.bottom, w - inset, h - inset, false));
    g.fillRoundedRectangle (body, PadLook::padCorner);

    const auto outline = PadLook::bankOutline (state);
    g.setColour (outline.colour);
    g.drawRoundedRectangle (body, PadLook::padCorner, outline.thickness);

    g.setColour (PadLook::bankIndicatorColour (state));
    // The indicator bar is half the body width, centred, and sits 6 pixels from the top.
    g.fillRoundedRectangle (inset + 0.25f * bw, indicatorTop, 0.5f * bw, indicatorHeight, indicatorCorner);

    g.setColour (juce::Colours::white);
    g.setFont (ZelvoraFonts::serifItalic (letterHeight));
    // The letter's box starts 10 pixels down and is 16 pixels shorter than the pad, which keeps
    // the letter below the indicator bar.
    g.drawText (getLetter(), juce::Rectangle<float> (inset, letterTop, bw, juce::jmax (0.0f, h - letterBottomMargin)),
                juce::Justification::centred, false);
}
