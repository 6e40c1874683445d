/*
 * Drives the editor's output meter with audio that is either rendered by the processor or
 * published straight into the processor's output meter, then shows display frames stamped with
 * explicit millisecond times. Because the times are passed in, the 1.5 s hold and the clip lamp
 * can be timed without a real clock. Each test publishes or renders before the frames it then
 * reads. The last test checks the static dB conversion, scale position and text helpers on their
 * own, with no editor.
 */
#include "EditorFixture.h"

#include "core/Parameters.h"

#include <cmath>

// The output meter in the CPU meter's row: silence, a played chord, the 1.5 s hold and the
// clip lamp, as the window shows them.
namespace
{
class OutputMeterTest : public EditorFixture
{
protected:
    OutputMeter& meter() { return editor->getOutputMeter(); }

    // Frame times are passed in rather than read from a clock, so steps of 16 ms stand for a
    // steady frame rate.
    void frameAt (juce::uint32 ms) { meter().displayFrame ({ ms, true }); }

    void setPlain (const juce::String& id, float value)
    {
        // Converts the plain value into the parameter's 0 to 1 range before setting it, so callers
        // pass units such as 2000 for the cutoff.
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    }

    // The bench's held saw chord, eight notes from C2 up.
    void playChord (int blocks)
    {
        setPlain (ParamIDs::modLevel, 1.0f);
        setPlain (ParamIDs::masterVolume, 100.0f);
        setPlain (ParamIDs::cutoff, 2000.0f);
        setPlain (ParamIDs::ampSustain, 1.0f);
        setPlain (ParamIDs::gain, -12.0f);
        setPlain (ParamIDs::osc1Wave, 1.0f);
        setPlain (ParamIDs::osc2Wave, 1.0f);
        // The same two-channel, 512-sample buffer is reused for every block.
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        for (int n : { 36, 43, 48, 52, 55, 60, 64, 67 })
            midi.addEvent (juce::MidiMessage::noteOn (1, n, (juce::uint8) 100), 0);
        // The note-ons sit at sample 0 of the first block only; clearing midi after that block
        // leaves the later blocks with no events.
        for (int b = 0; b < blocks; ++b)
        {
            processor->processBlock (buffer, midi);
            midi.clear();
        }
    }
};

TEST_F (OutputMeterTest, SilenceWithNoNotesShowsMinusInfinityAndNoBars)
{
    renderBlocks (20);
    // Thirteen frames, 16 ms apart, from 1000 to 1192.
    for (juce::uint32 t = 1000; t < 1200; t += 16)
        frameAt (t);
    EXPECT_EQ (meter().getText(), juce::String::fromUTF8 ("\xe2\x88\x92\xe2\x88\x9e dB"));
    for (int c = 0; c < 2; ++c)
    {
        // A position of 0 is the bottom of the scale, so neither bar is drawn.
        EXPECT_EQ (OutputMeter::scalePosition (meter().getPeakDb (c)), 0.0f);
        EXPECT_EQ (OutputMeter::scalePosition (meter().getRmsDb (c)), 0.0f);
    }
    EXPECT_FALSE (meter().isClipLit());
}

TEST_F (OutputMeterTest, AChordShowsItsLevelOnBothSides)
{
    // 40 blocks run before any frame is shown; each later frame follows one more block, which adds
    // the eight note-ons again.
    playChord (40);
    juce::uint32 t = 1000;
    for (int i = 0; i < 10; ++i, t += 16)
    {
        playChord (1);
        frameAt (t);
    }
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_GT (meter().getPeakDb (c), -30.0f) << c;
        EXPECT_LE (meter().getPeakDb (c), 0.0f) << c;
        // A saw chord's RMS sits some dB under its peak.
        EXPECT_LT (meter().getRmsDb (c), meter().getPeakDb (c) - 2.0f) << c;
        EXPECT_GT (meter().getRmsDb (c), meter().getPeakDb (c) - 20.0f) << c;
    }
    // The hold is never below the channel 0 peak it has seen.
    EXPECT_GE (meter().getHoldDb(), meter().getPeakDb (0));
    EXPECT_TRUE (meter().getText().endsWith (" dB"));
    EXPECT_TRUE (meter().getText().startsWith (juce::String::fromUTF8 ("\xe2\x88\x92")));   // below 0 dBFS
}

TEST_F (OutputMeterTest, ThePeakHoldWaitsOneAndAHalfSecondsThenFollowsThePeakDown)
{
    juce::AudioBuffer<float> loud (2, 512), silent (2, 512);
    silent.clear();
    loud.clear();
    // One sample at 0.5 gives a peak of 20 log10 0.5 = -6.02 dB.
    loud.setSample (0, 10, 0.5f);   // -6 dB
    processor->meters.outputMeter.publish (loud, 48000.0);
    frameAt (10000);
    EXPECT_NEAR (meter().getHoldDb(), -6.02f, 0.01f);

    juce::uint32 t = 10000;
    // Silent frames run until 20 ms before holdMs, so the last of them still falls inside the
    // hold.
    for (; t < 10000 + OutputMeter::holdMs - 20; t += 16)
    {
        processor->meters.outputMeter.publish (silent, 48000.0);
        frameAt (t);
    }
    EXPECT_NEAR (meter().getHoldDb(), -6.02f, 0.01f);   // still held at 1.48 s
    EXPECT_LT (meter().getPeakDb (0), -30.0f);          // while the peak itself has fallen

    // Once holdMs has passed, the hold drops to follow the peak that has already fallen.
    for (; t < 10000 + OutputMeter::holdMs + 40; t += 16)
        frameAt (t);
    EXPECT_LT (meter().getHoldDb(), -30.0f);
}

TEST_F (OutputMeterTest, TheClipLampStaysLitUntilTheMeterIsClicked)
{
    UiDriver::Window on (*editor);
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    // 1.3 is above full scale, on channel 1 only.
    buffer.setSample (1, 200, 1.3f);
    processor->meters.outputMeter.publish (buffer, 48000.0);
    frameAt (5000);
    EXPECT_TRUE (meter().isClipLit());

    buffer.clear();
    // About three seconds of silent frames, well past the hold, still leave the lamp lit.
    for (juce::uint32 t = 5016; t < 8000; t += 16)
    {
        processor->meters.outputMeter.publish (buffer, 48000.0);
        frameAt (t);
    }
    EXPECT_TRUE (meter().isClipLit());

    // A click at the meter's centre turns the lamp off.
    on.click (meter().getBounds().getCentre());
    EXPECT_FALSE (meter().isClipLit());
    // A later frame with no new clip keeps it off.
    frameAt (8016);
    EXPECT_FALSE (meter().isClipLit());
}

TEST (OutputMeterScale, DecibelsPositionsAndTexts)
{
    // Each row holds a linear gain, its scale position and its text. 0.5 maps to (60 - 6.0206) /
    // 60 = 0.8997 and 0.001 (-60 dB) to the bottom. Gain 2.0 clamps to the top of the scale, while
    // its text still reads 6.0 dB.
    const std::tuple<float, float, const char*> rows[] = {
        { 1.0f, 1.0f, "0.0 dB" },
        { 0.5f, (60.0f - 6.0206f) / 60.0f, "\xe2\x88\x92" "6.0 dB" },
        { 0.001f, 0.0f, "\xe2\x88\x92" "60.0 dB" },
        { 0.0f, 0.0f, "\xe2\x88\x92\xe2\x88\x9e dB" },
        { 0.99999f, 1.0f, "0.0 dB" },   // never "-0.0"
        { 2.0f, 1.0f, "6.0 dB" },
    };
    for (const auto& [gain, position, text] : rows)
    {
        const float db = OutputMeter::toDb (gain);
        EXPECT_NEAR (OutputMeter::scalePosition (db), position, 1.0e-4f) << gain;
        EXPECT_EQ (OutputMeter::dbText (db), juce::String::fromUTF8 (text)) << gain;
    }
}
}
