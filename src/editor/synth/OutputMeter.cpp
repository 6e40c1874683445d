/*
 * Draws the plug-in's stereo output level from the figures the processor keeps: at each display
 * frame displayFrame reads each channel's peak and RMS, lets the shown peak fall at a fixed rate,
 * updates the peak hold and the clip lamp, and asks for a repaint only when the whole-pixel
 * picture differs from the last one painted. paint records that picture in painted, so
 * displayFrame and paint must agree through shownNow. A click clears the clip both in the figures
 * and on screen.
 */
#include "editor/synth/OutputMeter.h"

#include "core/OutputMeterFigures.h"
#include "editor/look/ZelvoraFonts.h"

#include <cmath>

namespace
{
// Gains at or below this become -inf dB, which also keeps log10 away from zero.
constexpr float silenceGain = 1.0e-6f;   // -120 dB: below it the meter says -inf
constexpr float pad = 3.0f;
constexpr float barGap = 1.0f;
constexpr int lampSize = 8;
constexpr int textWidth = 46;
// Scale lines drawn behind the bars; each must lie inside floorDb..0 to land on the bar.
constexpr float scaleTicksDb[] = { -48.0f, -36.0f, -24.0f, -12.0f, -6.0f };
}

OutputMeter::OutputMeter (OutputMeterFigures& f) : figures (f)
{
    setComponentID ("outputMeter");
    setTooltip ("Output level, peak and RMS (dBFS); click to reset the clip lamp");
}

float OutputMeter::toDb (float gain)
{
    // Example: a gain of 0.5 gives about -6.0 dB; a gain of 0 gives -inf.
    return gain > silenceGain ? 20.0f * std::log10 (gain) : -INFINITY;
}

float OutputMeter::scalePosition (float db)
{
    // Written as a negated test so NaN, -inf and anything at or below -60 dB all sit at the left
    // end.
    if (! (db > floorDb))
        return 0.0f;
    // Example: -30 dB gives (−30 + 60) / 60 = 0.5; anything above 0 dB clips to 1.
    return juce::jlimit (0.0f, 1.0f, (db - floorDb) / -floorDb);
}

juce::String OutputMeter::dbText (float db)
{
    // Levels that would round to -100 dB or below read as silence, as do -inf and NaN.
    if (! std::isfinite (db) || db < -99.95f)
        return juce::String::fromUTF8 ("\xe2\x88\x92\xe2\x88\x9e dB");   // "−∞ dB"
    // Rounded first, so a level just under zero reads "0.0", never "-0.0".
    const float rounded = std::round (db * 10.0f) / 10.0f;
    // The sign is added by hand below, so the number itself is always positive.
    const auto number = juce::String (std::abs (rounded), 1);
    return (rounded < 0.0f ? juce::String::fromUTF8 ("\xe2\x88\x92") : juce::String()) + number + " dB";
}

juce::Rectangle<float> OutputMeter::barArea (int channel) const
{
    // The bars end where the text column and lamp begin, with one pad each side.
    const float right = (float) (getWidth() - lampSize - textWidth) - 2.0f * pad;
    // Two bars share the height, split by barGap; example: height 24 gives (24 − 6 − 1) / 2 = 8.5
    // per bar, channel 1 starting at 3 + 9.5 = 12.5.
    const float h = std::max ((float) getHeight() - 2.0f * pad - barGap, 0.0f) / 2.0f;
    // Example: width 200 gives right = 200 − 8 − 46 − 6 = 140 and a bar width of 137 starting at x
    // = 3.
    return { pad, pad + (float) channel * (h + barGap), std::max (right - pad, 0.0f), h };
}

juce::Rectangle<float> OutputMeter::lampArea() const
{
    // The lamp is centred vertically, one pad in from the right edge.
    return { (float) (getWidth() - lampSize) - pad, ((float) getHeight() - (float) lampSize) / 2.0f, (float) lampSize,
             (float) lampSize };
}

juce::Rectangle<int> OutputMeter::textArea() const
{
    // Example: width 200 puts the text at x = 140..186, just left of the lamp at x = 189.
    return { getWidth() - lampSize - textWidth - (int) (2 * pad), 0, textWidth, getHeight() };
}

void OutputMeter::displayFrame (const DisplayDriver::Frame& frame)
{
    // The first frame has no earlier time to measure from, so no fall is applied.
    const float elapsedSeconds = framed ? (float) (frame.nowMs - lastFrameMs) / 1000.0f : 0.0f;
    framed = true;
    lastFrameMs = frame.nowMs;

    float loudest = -INFINITY;
    for (int c = 0; c < 2; ++c)
    {
        // The peak jumps up at once and falls at the meter's release rate.
        const float fresh = toDb (figures.takePeak (c));
        const float fallen = peakDb[c] - peakFallDbPerSecond * elapsedSeconds;
        // A peak that has fallen below the floor snaps to -inf, so a silent meter reaches a state
        // that stops keeping the display awake. Example: a -10 dB peak after 0.5 s falls to -22
        // dB; a fresh -30 dB reading leaves it at -22.
        peakDb[c] = std::max (fresh, fallen > floorDb - 1.0f ? fallen : -INFINITY);
        rmsDb[c] = toDb (figures.getRms (c));
        loudest = std::max (loudest, peakDb[c]);
    }

    // The hold keeps the highest peak for 1.5 s, then follows the peak down.
    if (loudest >= holdDb || frame.nowMs - holdSinceMs >= holdMs)
    {
        holdDb = loudest;
        holdSinceMs = frame.nowMs;
    }

    clipLit = figures.isClipped();

    // A meter with anything on it is still moving (the peak falls, the hold waits); a silent
    // one rests until a look finds level again.
    if (loudest > -INFINITY || holdDb > -INFINITY || rmsDb[0] > -INFINITY || rmsDb[1] > -INFINITY)
        frame.keepAwake();

    // Compared in whole pixels, so small moves between frames cost no repaint.
    if (! everPainted || ! (shownNow() == painted))
        repaint();
}

bool OutputMeter::Shown::operator== (const Shown& o) const
{
    // Every field counts: a change in any bar, the hold, the text or the lamp triggers a repaint.
    return rms[0] == o.rms[0] && rms[1] == o.rms[1] && peak[0] == o.peak[0] && peak[1] == o.peak[1] && hold == o.hold
        && text == o.text && clip == o.clip;
}

OutputMeter::Shown OutputMeter::shownNow() const
{
    // Whole pixels of each bar: a change smaller than a pixel is not worth a repaint.
    Shown s;
    for (int c = 0; c < 2; ++c)
    {
        const float w = barArea (c).getWidth();
        s.rms[c] = juce::roundToInt (w * scalePosition (rmsDb[c]));
        s.peak[c] = juce::roundToInt (w * scalePosition (peakDb[c]));
    }
    // Both bars share one width, so bar 0's width places the hold tick for both.
    s.hold = juce::roundToInt (barArea (0).getWidth() * scalePosition (holdDb));
    s.text = getText();
    s.clip = clipLit;
    return s;
}

void OutputMeter::paint (juce::Graphics& g)
{
    // Counted for getRepaintCount, which shows how often the throttle let a paint through.
    ++repaints;
    // Records what this paint shows so displayFrame can skip frames that would look the same.
    painted = shownNow();
    everPainted = true;

    const auto bounds = getLocalBounds().toFloat();
    g.setColour (juce::Colour (panelColour));
    g.fillRoundedRectangle (bounds, 3.0f);

    // Scale ticks behind the bars.
    const auto top = barArea (0), bottom = barArea (1);
    g.setColour (juce::Colour (tickColour));
    for (float db : scaleTicksDb)
    {
        const float x = top.getX() + top.getWidth() * scalePosition (db);
        // Each tick runs from the top of bar 0 to the bottom of bar 1.
        g.drawVerticalLine (juce::roundToInt (x), top.getY(), bottom.getBottom());
    }

    for (int c = 0; c < 2; ++c)
    {
        const auto area = barArea (c);
        const float peakW = area.getWidth() * scalePosition (peakDb[c]);
        const float rmsW = area.getWidth() * scalePosition (rmsDb[c]);
        const bool hot = peakDb[c] >= hotDb;
        // The peak is drawn first and the RMS bar over it, so only the peak's excess beyond the
        // RMS shows; a hot peak is dimmed to half alpha.
        g.setColour (juce::Colour (hot ? hotColour : peakColour).withMultipliedAlpha (hot ? 0.5f : 1.0f));
        g.fillRect (area.withWidth (peakW));
        g.setColour (juce::Colour (rmsDb[c] >= hotDb ? hotColour : rmsColour));
        g.fillRect (area.withWidth (rmsW));
    }

    // Hold at or below -60 dB draws no tick.
    if (scalePosition (holdDb) > 0.0f)
    {
        const float x = top.getX() + top.getWidth() * scalePosition (holdDb);
        // A hold at or above 0 dBFS shows in the clip colour.
        g.setColour (juce::Colour (holdDb >= 0.0f ? clipOnColour : holdColour));
        g.fillRect (juce::Rectangle<float> (x - 1.0f, top.getY(), 2.0f, bottom.getBottom() - top.getY()));
    }

    g.setColour (juce::Colour (textColour));
    g.setFont (ZelvoraFonts::serifItalic (9.0f));
    g.drawText (getText(), textArea(), juce::Justification::centredRight, true);

    g.setColour (juce::Colour (clipLit ? clipOnColour : clipOffColour));
    g.fillEllipse (lampArea());

    g.setColour (juce::Colour (outlineColour));
    g.drawRoundedRectangle (bounds.reduced (0.5f), 3.0f, 1.0f);
}

void OutputMeter::mouseDown (const juce::MouseEvent&)
{
    // Clears the processor's clip flag as well as the lamp, so the next frame does not light it
    // again unless the audio clips anew.
    figures.clearClip();
    clipLit = false;
    repaint();
}
