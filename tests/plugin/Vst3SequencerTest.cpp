#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "HostedSession.h"

#include <cmath>
#include <vector>

// The built ZELVORA.vst3 as a DAW bounces it: a session saved with SEQ, four quarter-note pads
// and "DAW" on, restored with no window ever opened, played from the host's transport.
namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr double bpm = 128.0;
constexpr juce::int64 quarter = 22500;   // samples at 128 BPM

struct HostTransport : juce::AudioPlayHead
{
    double ppq = 0.0;
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setPpqPosition (ppq);
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
        info.setIsPlaying (true);
        return info;
    }
};

// Renders `numSamples` from host position `startPpq`, offline or in real time.
std::vector<float> bounce (double startPpq, juce::int64 numSamples, bool offline)
{
    // A session saved with SEQ, four quarter-note pads and "DAW" on.
    auto instance = hostedsession::loadVst3 ({}, rate, blockSize);
    if (instance == nullptr)
        return {};
    HostTransport transport;
    transport.ppq = startPpq;
    instance->setPlayHead (&transport);
    instance->setNonRealtime (offline);
    instance->prepareToPlay (rate, blockSize);

    std::vector<float> out;
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (juce::int64 done = 0; done < numSamples; done += blockSize)
    {
        juce::MidiBuffer midi;
        buffer.clear();
        instance->processBlock (buffer, midi);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        transport.ppq += blockSize * bpm / 60.0 / rate;
    }
    instance->releaseResources();
    instance->setPlayHead (nullptr);
    out.resize ((size_t) numSamples);
    return out;
}

TEST (Vst3Sequencer, ASavedSessionBouncesOnTheHostsGridWithNoWindowAndNoDrift)
{
    // A minute at 128 BPM: 128 quarter notes. An audible onset lands within a millisecond of
    // its note (where the wave crosses the detection level depends on its phase); a clock that
    // rounded its steps to whole milliseconds would be 1.6 s off by the end.
    constexpr juce::int64 tolerance = 48;
    const auto realTime = bounce (0.0, 128 * quarter, false);
    ASSERT_FALSE (realTime.empty()) << "ZELVORA.vst3 did not load";
    const auto on = hostedsession::onsets (realTime);
    ASSERT_EQ (on.size(), 128u);
    // The output runs late by the limiter's look-ahead, and the steps go out early by as much,
    // as a compensating host sends its own notes: they sound on the grid. The second note
    // measures where the detection level falls (the first starts its wave from rest); the first
    // step, passed by the look-ahead when the transport starts, plays at once.
    const auto detection = on[1] - quarter;
    EXPECT_NEAR ((double) detection, 0.0, (double) tolerance);
    EXPECT_NEAR ((double) on[0], 144.0, (double) tolerance);
    for (size_t k = 1; k < on.size(); ++k)
        EXPECT_NEAR ((double) (on[k] - detection), (double) ((juce::int64) k * quarter), (double) tolerance) << "quarter " << k;

    // An offline bounce of the same timeline is the same, sample for sample.
    EXPECT_EQ (bounce (0.0, 128 * quarter, true), realTime);

    // A start in the middle of the bar joins the bar grid: nothing before beat 2.75 (that step
    // is empty), then the pad of beat 3 on beat 3.
    const auto fromMidBar = hostedsession::onsets (bounce (1.6, 2 * quarter, true));
    ASSERT_FALSE (fromMidBar.empty());
    EXPECT_NEAR ((double) (fromMidBar[0] - detection), 0.4 * (double) quarter, (double) tolerance);
}
}
