#include <gtest/gtest.h>

#include "HostedSession.h"
#include "Lv2Lilv.h"

#include <map>
#include <vector>

// The built ZELVORA.lv2 as an LV2 host plays it through lilv: a session with SEQ, four
// quarter-note pads and "DAW" on, and a transport reported the way Ardour reports it, once when
// it changes (no time:beat, the position as bar and beats into the bar) and nothing in between.
namespace
{
using namespace lv2test;

constexpr double bpm = 128.0;
constexpr juce::int64 quarter = 22500;   // samples at 128 BPM
constexpr juce::int64 latency = 144;     // the limiter's look-ahead, 3 ms
// An audible onset lands within a millisecond of its note (where the wave crosses the detection
// level depends on its phase).
constexpr double tolerance = 48.0;

struct Played
{
    std::vector<float> left;
    std::vector<std::pair<juce::int64, juce::MidiMessage>> midi;   // at their samples
};

// Plays `numSamples` with the transport reported once per entry of `reports`, at the block that
// starts at its frame (relative to the first block), and nothing else.
Played play (Instance& instance, const std::map<juce::int64, TimePosition>& reports, juce::int64 numSamples)
{
    Played out;
    for (juce::int64 done = 0; done < numSamples; done += block)
    {
        const auto report = reports.find (done);
        instance.run ({}, report != reports.end() ? &report->second : nullptr);
        out.left.insert (out.left.end(), instance.output (0).begin(), instance.output (0).end());
        for (const auto& [frame, message] : instance.outputMidi())
            out.midi.push_back ({ done + frame, message });
    }
    return out;
}

TimePosition rollingAt (juce::int64 frame, int64_t bar, float barBeat, float speed = 1.0f)
{
    TimePosition p;
    p.frame = frame;
    p.bar = bar;
    p.barBeat = barBeat;
    p.speed = speed;
    p.beatsPerMinute = (float) bpm;
    return p;
}

std::vector<juce::int64> noteOnSamples (const Played& played)
{
    std::vector<juce::int64> ons;
    for (const auto& [sample, message] : played.midi)
        if (message.isNoteOn())
            ons.push_back (sample);
    return ons;
}

TEST (Lv2Sequencer, OneTransportReportPlaysTheHostsGridUntilTheNext)
{
    Instance instance;
    ASSERT_TRUE (instance.ok());
    instance.restore ({ { statePropertyUri, hostedsession::pluginState ({}).toBase64Encoding().toStdString() } });

    // The session opens stopped at 0; 40 ms later the host starts it; eight quarters play; the
    // host stops and says so once.
    constexpr juce::int64 startAt = 15 * block;
    constexpr juce::int64 stopAt = startAt + (8 * quarter / block - 4) * block;
    const auto stoppedAt = (float) (stopAt - startAt) / (float) quarter;
    const auto played = play (instance, { { 0, rollingAt (0, 0, 0.0f, 0.0f) },
                                          { startAt, rollingAt (0, 0, 0.0f) },
                                          { stopAt, rollingAt (stopAt - startAt, 1, stoppedAt - 4.0f, 0.0f) } },
                              startAt + 9 * quarter);

    // Eight pads sound, a quarter apart; the first as the transport starts (its time passed by
    // the latency at the start), the others on the beat the latency ahead of their output.
    const auto on = hostedsession::onsets (played.left);
    ASSERT_EQ (on.size(), 8u) << "the sequencer plays between the host's reports";
    const auto detection = on[1] - startAt - quarter;
    EXPECT_NEAR ((double) detection, 0.0, tolerance);
    EXPECT_NEAR ((double) (on[0] - startAt), (double) latency, tolerance);
    for (size_t k = 1; k < on.size(); ++k)
        EXPECT_NEAR ((double) (on[k] - startAt - detection), (double) ((juce::int64) k * quarter), tolerance) << "quarter " << k;

    // The same steps come out of the MIDI port when they sound, the latency after they enter the
    // voices: on the beats of the host's position (the first as late as it sounds), each ending.
    const auto ons = noteOnSamples (played);
    ASSERT_EQ (ons.size(), 8u);
    EXPECT_EQ (ons[0], startAt + latency);
    for (size_t k = 1; k < ons.size(); ++k)
        EXPECT_EQ (ons[k], startAt + (juce::int64) k * quarter) << "step " << k;
    EXPECT_EQ (played.midi.size(), 2 * ons.size());
}

TEST (Lv2Sequencer, AStartInTheMiddleOfTheBarJoinsTheBarGrid)
{
    // Ardour's start at beat 2.5 of the first bar: nothing until beat 3 (the step of beat 2.75
    // is empty), then the pads of beats 3, 4 and 5.
    Instance instance;
    ASSERT_TRUE (instance.ok());
    instance.restore ({ { statePropertyUri, hostedsession::pluginState ({}).toBase64Encoding().toStdString() } });
    const auto played = play (instance, { { 0, rollingAt (5 * quarter / 2, 0, 2.5f) } }, 3 * quarter);

    const auto ons = noteOnSamples (played);
    ASSERT_EQ (ons.size(), 3u);
    for (size_t k = 0; k < ons.size(); ++k)
        EXPECT_EQ (ons[k], quarter / 2 + (juce::int64) k * quarter) << "step " << k;
    const auto on = hostedsession::onsets (played.left);
    ASSERT_EQ (on.size(), 3u);
    EXPECT_NEAR ((double) on[0], (double) (quarter / 2), tolerance);
}
} // namespace
