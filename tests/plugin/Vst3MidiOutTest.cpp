#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "HostedSession.h"

// The built ZELVORA.vst3's event output, through JUCE's VST3 hosting: the sequencer's notes come
// back to the host at their samples on the chosen channel, nothing else, and all of them end.
namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 480;
constexpr juce::int64 sixteenth = 5625;   // samples at 128 BPM

struct HostTransport : juce::AudioPlayHead
{
    double ppq = 0.0;
    bool playing = true;
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (128.0);
        info.setPpqPosition (ppq);
        info.setIsPlaying (playing);
        return info;
    }
};

struct OutEvent
{
    juce::int64 sample;
    juce::MidiMessage message;
};

TEST (Vst3MidiOut, TheStepsNotesComeOutAtTheirSamplesOnTheChosenChannelAndEndOnStop)
{
    // Every sixteenth on channel 3, with a snag on the last so a note holds when the host stops.
    hostedsession::Pattern pattern;
    pattern.midiOutChannel = 3;
    pattern.steps.clear();
    for (int i = 0; i < 16; ++i)
        pattern.steps.push_back ({ i, 40 + i, i == 15 ? 3 : 0 });
    auto instance = hostedsession::loadVst3 (pattern, rate, blockSize);
    ASSERT_NE (instance, nullptr) << "ZELVORA.vst3 did not load";
    EXPECT_TRUE (instance->producesMidi());

    HostTransport transport;
    instance->setPlayHead (&transport);
    instance->prepareToPlay (rate, blockSize);
    // The limiter's look-ahead, 3 ms (the host learns it only later, on its message thread).
    constexpr juce::int64 latency = 144;

    // Two bars; the host sends notes and a controller of its own all along. Then it stops.
    std::vector<OutEvent> out;
    juce::AudioBuffer<float> buffer (2, blockSize);
    const juce::int64 stopAt = 32 * sixteenth - 2 * blockSize;
    juce::int64 done = 0;
    for (; done < 34 * sixteenth; done += blockSize)
    {
        transport.playing = done < stopAt;
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 30, (juce::uint8) 90), 10);
        midi.addEvent (juce::MidiMessage::controllerEvent (3, 74, 64), 20);
        midi.addEvent (juce::MidiMessage::noteOff (1, 30), 300);
        buffer.clear();
        instance->processBlock (buffer, midi);
        for (const auto meta : midi)
            out.push_back ({ done + meta.samplePosition, meta.getMessage() });
        if (transport.playing)
            transport.ppq += blockSize * 128.0 / 60.0 / rate;
    }
    instance->releaseResources();
    instance->setPlayHead (nullptr);

    std::vector<juce::int64> ons;
    std::map<int, int> held;
    for (const auto& e : out)
    {
        ASSERT_TRUE (e.message.isNoteOnOrOff()) << e.message.getDescription();
        EXPECT_EQ (e.message.getChannel(), 3) << e.message.getDescription();
        EXPECT_NE (e.message.getNoteNumber(), 30) << "the host's own note came back";
        held[e.message.getNoteNumber()] = e.message.isNoteOn() ? 1 : 0;
        if (e.message.isNoteOn())
        {
            EXPECT_EQ (e.message.getNoteNumber(), 40 + (int) (ons.size() % 16)) << "step " << ons.size();
            ons.push_back (e.sample);
        }
    }
    // Each step goes out when it sounds: it enters the voices early by the latency, as the host's
    // own notes of its beat do, and its sound and its note come out on the beat of the host's
    // position (the first, passed by the latency when the transport starts, as late as it sounds),
    // until the host stops.
    ASSERT_GE (ons.size(), 30u);
    EXPECT_EQ (ons[0], latency);
    for (size_t k = 1; k < ons.size(); ++k)
        EXPECT_EQ (ons[k], (juce::int64) k * sixteenth) << "step " << k;
    EXPECT_LT (ons.back(), stopAt);
    int stillHeld = 0;
    for (const auto& [note, on] : held)
        stillHeld += on;
    EXPECT_EQ (stillHeld, 0) << "every note sent got its note-off";
    const auto lastOff = std::find_if (out.rbegin(), out.rend(), [] (const OutEvent& e) { return e.message.isNoteOff(); });
    ASSERT_NE (lastOff, out.rend());
    EXPECT_EQ (lastOff->sample, stopAt + latency) << "the snag's note ends as its sound does when the host stops";
}
}
