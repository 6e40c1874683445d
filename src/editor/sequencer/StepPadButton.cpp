/*
 * Draws one step pad from the model's data using PadLook's colour rules, and forwards clicks and
 * wheel moves to the model. Two notifications drive repaints. A model change repaints the whole
 * pad when pad data changes or this pad's highlight flips. Each display frame repaints either the
 * whole pad or just the LED. paintButton records the highlight and LED colour it drew, and
 * displayFrame and sequencerModelChanged compare against those two fields to skip repaints that
 * would change nothing.
 */
#include "editor/sequencer/StepPadButton.h"
#include "editor/look/ZelvoraFonts.h"

namespace
{
constexpr int shiftSemitones = 12;
constexpr float ledCentreFactor = 1.5f;   // LED centre y, in LED radii
constexpr float bodyTopFactor = 2.5f;     // body top y, in LED radii
}

StepPadButton::StepPadButton (SequencerModel& m, int index)
    : RightClickPadButton (juce::String (index + 1)), model (m), stepIndex (index)
{
    // The toggle state mirrors the model's step (for accessibility); clicks go to the model.
    setToggleState (model.getPad (stepIndex).active, juce::dontSendNotification);
    model.addListener (this);
}

StepPadButton::~StepPadButton()
{
    model.removeListener (this);
}

PadLook::StepPadState StepPadButton::currentState (bool pressed, bool mouseOver) const
{
    const auto& pad = model.getPad (stepIndex);
    PadLook::StepPadState s;
    s.active = pad.active;
    s.behaviour = pad.behaviour;
    s.stutterCount = pad.stutterCount;
    s.isCurrentStep = model.isPadCurrentStep (stepIndex);
    s.inLoop = model.isPadInLoop (stepIndex);
    s.pressed = pressed;
    s.mouseOver = mouseOver;
    return s;
}

void StepPadButton::clicked()
{
    // The toggle state is not changed here; it follows the model once the padsChanged notification
    // comes back.
    model.toggleStep (stepIndex);
}

void StepPadButton::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (wheel.deltaY == 0.0f)
        return;
    const int direction = wheel.deltaY > 0.0f ? 1 : -1;
    // Key lock (scale steps) is the model's to apply.
    model.wheelStep (stepIndex, e.mods.isShiftDown() ? direction * shiftSemitones : direction);
}

void StepPadButton::displayFrame (const DisplayDriver::Frame& frame)
{
    // The tick is frame time divided by 16 ms, so at 1000 ms every pad is on tick 62 alike.
    animationTick = (int) (frame.nowMs / animationIntervalMs);
    // The blink says nothing the pad's tint does not: it moves while the window is in use and
    // rests lit, like every idle pulse.
    ledResting = ! frame.pulsesAwake;
    const auto state = currentState (false, false);
    // A flipped highlight needs the whole pad, which repaints the LED as well, so the LED check is
    // skipped.
    if (state.isCurrentStep != paintedAsCurrent)
    {
        repaint();
        return;
    }
    if (PadLook::animates (state) && ledColourNow (state) != paintedLed)
        repaint (getLedArea());
}

juce::Colour StepPadButton::ledColourNow (const PadLook::StepPadState& state) const
{
    if (! ledResting)
        return PadLook::ledColour (state, animationTick);
    // While resting, the pad is coloured as if its behaviour were normal, which gives the steady
    // lit colour.
    auto steady = state;
    steady.behaviour = StepBehaviour::normal;
    return PadLook::ledColour (steady, animationTick);
}

juce::Rectangle<int> StepPadButton::getLedArea() const
{
    // The LED's circle with a pixel of anti-aliasing around it.
    const float k = PadLook::ledRadiusFraction * (float) juce::jmin (getWidth(), getHeight());
    const float centreX = (float) getWidth() * 0.5f, centreY = ledCentreFactor * k;
    // For example, a 40 x 50 pad gives k = 2.8 and a circle box of (17.2, 1.4, 5.6, 5.6).
    // Expanded, that is (16.2, 0.4, 7.6, 7.6), which rounds out to (16, 0, 8, 8).
    return juce::Rectangle<float> (centreX - k, centreY - k, 2.0f * k, 2.0f * k).expanded (1.0f).getSmallestIntegerContainer();
}

void StepPadButton::sequencerModelChanged (SequencerModel&, int changes)
{
    if ((changes & (SequencerModel::padsChanged | SequencerModel::stateReloaded)) != 0)
    {
        // A pad change or a reload can alter anything on the pad, so the toggle state is resynced
        // and the whole pad repainted.
        setToggleState (model.getPad (stepIndex).active, juce::dontSendNotification);
        repaint();
        return;
    }
    // Each clock step changes the highlight of two pads only.
    if ((changes & SequencerModel::highlightChanged) != 0 && model.isPadCurrentStep (stepIndex) != paintedAsCurrent)
        repaint();
}

void StepPadButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto state = currentState (shouldDrawButtonAsDown, shouldDrawButtonAsHighlighted);
    // Kept so that displayFrame and sequencerModelChanged can compare against what was actually
    // drawn.
    paintedAsCurrent = state.isCurrentStep;

    const float w = (float) getWidth();
    const float h = (float) getHeight();
    const float k = PadLook::ledRadiusFraction * juce::jmin (w, h);

    paintedLed = ledColourNow (state);
    g.setColour (paintedLed);
    g.fillEllipse (w * 0.5f - k, ledCentreFactor * k - k, 2.0f * k, 2.0f * k);

    // The body starts 2.5 LED radii down, leaving the LED above it; its height is clamped at zero.
    const juce::Rectangle<float> body (0.0f, bodyTopFactor * k, w, juce::jmax (0.0f, h - bodyTopFactor * k));
    const auto colours = PadLook::bodyColours (state);
    g.setGradientFill (juce::ColourGradient::vertical (colours.top, body.getY(), colours.bottom, body.getBottom()));
    g.fillRoundedRectangle (body, PadLook::padCorner);

    const auto edge = PadLook::border (state);
    g.setColour (edge.colour);
    g.drawRoundedRectangle (body, PadLook::padCorner, edge.thickness);

    if (PadLook::showsNoteName (state))
    {
        g.setColour (PadLook::noteNameColour (state));
        g.setFont (ZelvoraFonts::plain (PadLook::noteNameHeight, juce::Font::bold));
        g.drawText (Scales::noteName (model.getPad (stepIndex).soundingNote()), body, juce::Justification::centred, false);
    }

    if (PadLook::showsHoverOverlay (state))
    {
        g.setColour (PadLook::hoverOverlay);
        // Drawn last, so the overlay lightens the note name too.
        g.fillRoundedRectangle (body, PadLook::padCorner);
    }
}
