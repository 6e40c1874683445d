/*
 * A small pan slider for one step pad: a press or drag maps the mouse x across the track to a pan
 * of -1..1, writes it to the model and repaints, and the release closes the undo step and the
 * call-out box. mouseDown opens one model edit per gesture and every drag reuses it. endEdit,
 * called from mouseUp or the destructor, closes that edit with a description of the pan before and
 * after. The pad is held through a SafePointer, and each entry point does nothing once it is gone.
 */
#include "editor/sequencer/PanXYPad.h"
#include "editor/look/ZelvoraFonts.h"
#include "sequencer/HistoryNames.h"

namespace
{
constexpr float margin = 4.0f;
constexpr float maxTrackHeight = 30.0f;
constexpr float trackCorner = 4.0f;
// The whole editor is painted: the call-out's own translucent backdrop must not show through.
const juce::Colour panelFill { 0xff1a1a1a };
const juce::Colour trackFill { 0xff2a2a2a };
const juce::Colour centreLine { 0xff555555 };
const juce::Colour trackOutline { 0xff666666 };
const juce::Colour sideLabel { 0xff808080 };
constexpr float sideLabelHeight = 9.0f;
constexpr float sideLabelBox = 12.0f;
const juce::Colour markerColour { 0xff00ffff };
constexpr float markerHalfWidth = 6.0f, markerTop = 7.0f, markerCorner = 3.0f;
constexpr float textHeight = 10.0f, textBoxHeight = 14.0f, textGap = 6.0f;

// The track spans the width less a margin on each side and is never negative: a width of 180 gives
// 172.
float trackWidth (int width) { return juce::jmax ((float) width - 2.0f * margin, 0.0f); }
}

PanXYPad::PanXYPad (SequencerModel& m, StepPadButton& p) : model (m), pad (&p), stepIndex (p.getStepIndex())
{
    setOpaque (true);
    setSize (padWidth, padHeight);
}

float PanXYPad::panAt (float x, int width)
{
    const float w = trackWidth (width);
    if (w <= 0.0f)
        return 0.0f;
    // Maps the track linearly onto -1..1 and clamps presses beyond it: at width 180, x = 4 gives
    // -1, x = 90 gives 0 and x = 176 gives 1.
    return juce::jlimit (-1.0f, 1.0f, ((x - margin) / w) * 2.0f - 1.0f);
}

float PanXYPad::markerX (float pan, int width)
{
    // Inverse of panAt: pan 0 at width 180 gives 0.5 * 172 + 4 = 90, the track's centre.
    return (pan + 1.0f) * 0.5f * trackWidth (width) + margin;
}

void PanXYPad::setPanFrom (const juce::MouseEvent& e)
{
    if (pad == nullptr || trackWidth (getWidth()) <= 0.0f)
        return;
    model.setStepPan (stepIndex, panAt (e.position.x, getWidth()));
    repaint();
}

PanXYPad::~PanXYPad()
{
    endEdit();
}

void PanXYPad::mouseDown (const juce::MouseEvent& e)
{
    // The edit opens only once per gesture, so the press and all its drags fold into one undo
    // step.
    if (pad != nullptr && ! editOpen)
    {
        editOpen = true;
        model.beginEdit (HistoryNames::step (stepIndex) + " pan");
    }
    setPanFrom (e);
}

void PanXYPad::mouseDrag (const juce::MouseEvent& e) { setPanFrom (e); }

void PanXYPad::endEdit()
{
    // The flag is cleared first, so a second call (mouseUp, then the destructor) closes nothing
    // twice; with the pad gone, no edit is closed.
    if (! std::exchange (editOpen, false) || pad == nullptr)
        return;
    const int step = stepIndex, bank = model.getCurrentBank();
    model.endEdit ([step, bank] (const ModelState& before, const ModelState& after) {
        auto panOf = [step, bank] (const ModelState& s) {
            // The bank is clamped into range before it indexes the banks.
            return s.banks[(size_t) juce::jlimit (0, numSeqBanks - 1, bank)].steps[(size_t) step].pan;
        };
        return HistoryNames::step (step) + " pan " + StepMenu::panText (panOf (before)) + " -> " + StepMenu::panText (panOf (after));
    });
}

void PanXYPad::mouseUp (const juce::MouseEvent&)
{
    endEdit();
    if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
        box->dismiss();
}

void PanXYPad::paint (juce::Graphics& g)
{
    g.fillAll (panelFill);
    if (pad == nullptr)
        return;

    const float w = trackWidth (getWidth());
    // Capped at maxTrackHeight, so a taller component leaves room for the pan text below the
    // track.
    const float h = juce::jmin (juce::jmax ((float) getHeight() - 2.0f * margin, 0.0f), maxTrackHeight);
    const juce::Rectangle<float> track (margin, margin, w, h);

    g.setColour (trackFill);
    g.fillRoundedRectangle (track, trackCorner);
    g.setColour (centreLine);
    g.drawLine (w * 0.5f + margin, 8.0f, w * 0.5f + margin, h, 1.0f);
    g.setColour (trackOutline);
    g.drawRoundedRectangle (track, trackCorner, 1.0f);

    // Truncated to a whole pixel.
    const float labelY = (float) (int) (h * 0.5f - 2.0f);
    g.setColour (sideLabel);
    g.setFont (ZelvoraFonts::plain (sideLabelHeight));
    g.drawText ("L", juce::Rectangle<float> (8.0f, labelY, sideLabelBox, sideLabelBox), juce::Justification::centredLeft, false);
    g.drawText ("R", juce::Rectangle<float> (w - sideLabelBox, labelY, sideLabelBox, sideLabelBox),
                juce::Justification::centredRight, false);

    const float pan = model.getPad (stepIndex).pan;
    const float x = markerX (pan, getWidth());
    g.setColour (markerColour);
    g.fillRoundedRectangle (x - markerHalfWidth, markerTop, 2.0f * markerHalfWidth, juce::jmax (0.0f, h - 6.0f), markerCorner);

    g.setColour (juce::Colours::white);
    g.setFont (ZelvoraFonts::plain (textHeight));
    g.drawText ("Pan: " + StepMenu::panText (pan), juce::Rectangle<float> (margin, h + textGap, w, textBoxHeight),
                juce::Justification::centred, false);
}
