#include <gtest/gtest.h>

#include "ClapSession.h"
#include "plugin/HostedSession.h"

#include <map>

// The sequencer's notes on the note output port, recorded as a host records them: each step at
// the sample the VST3 sends it on the chosen channel, while host automation splits the blocks, and
// every note ended.
namespace
{
using namespace claptest;
constexpr double rate = 48000.0;
constexpr uint32_t blockSize = 480;
constexpr double bpm = 128.0;
constexpr int64_t sixteenth = 5625;   // samples at 128 BPM
constexpr int64_t length = 32 * sixteenth;

struct OutNote
{
    int64_t sample;
    int status, key;
    bool operator== (const OutNote& o) const { return sample == o.sample && status == o.status && key == o.key; }
};

std::ostream& operator<< (std::ostream& os, const OutNote& n)
{
    return os << n.sample << ": " << std::hex << n.status << std::dec << " " << n.key;
}

// Every sixteenth on channel 3, "DAW" on, SEQ mode.
hostedsession::Pattern everySixteenth()
{
    hostedsession::Pattern pattern;
    pattern.midiOutChannel = 3;
    pattern.steps.clear();
    for (int i = 0; i < 16; ++i)
        pattern.steps.push_back ({ i, 40 + i });
    return pattern;
}

// The VST3 through JUCE's hosting, playing the same two bars from the same transport.
std::vector<OutNote> vst3Notes()
{
    struct Transport : juce::AudioPlayHead
    {
        int64_t samples = 0;
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (bpm);
            info.setPpqPosition ((double) samples * bpm / 60.0 / rate);
            info.setTimeInSamples (samples);
            info.setTimeInSeconds ((double) samples / rate);
            info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
            info.setIsPlaying (true);
            return info;
        }
    } transport;
    auto instance = hostedsession::loadVst3 (everySixteenth(), rate, (int) blockSize);
    if (instance == nullptr)
        return {};
    instance->setPlayHead (&transport);
    instance->prepareToPlay (rate, (int) blockSize);
    std::vector<OutNote> out;
    juce::AudioBuffer<float> buffer (2, (int) blockSize);
    for (; transport.samples < length; transport.samples += blockSize)
    {
        juce::MidiBuffer midi;
        buffer.clear();
        instance->processBlock (buffer, midi);
        for (const auto meta : midi)
            out.push_back ({ transport.samples + meta.samplePosition, meta.data[0], meta.data[1] });
    }
    instance->releaseResources();
    instance->setPlayHead (nullptr);
    return out;
}

TEST (ClapNoteOut, TheSequencersStepsComeOutAsFromTheVst3WhileAutomationSplitsTheBlocks)
{
    Host host;
    auto clap = restored (host, hostedsession::pluginState (everySixteenth()), rate, blockSize);
    ASSERT_NE (clap, nullptr);
    const auto room = clap->paramId ("FX Reverb Room");

    // Two bars. The host automates a parameter inside every block (the plug-in splits the block
    // there) and sends a note and a controller of its own (SEQ mode takes the note for itself).
    Transport transport;
    transport.bpm = bpm;
    std::vector<OutNote> out;
    std::map<int, int> held;
    for (int64_t done = 0; done < length; done += blockSize)
    {
        EventList events;
        events.paramValue (100, room, 0.3);
        events.midi (150, 0xb2, 74, 64);
        events.noteOn (200, 9, 30);
        events.paramValue (333, room, 0.6);
        events.noteOff (400, 9, 30);
        OutputList outEvents;
        clap->process (blockSize, events, outEvents, &transport);
        for (const auto& e : outEvents.all<clap_event_midi> (CLAP_EVENT_MIDI))
        {
            EXPECT_EQ (e.port_index, 0);
            out.push_back ({ done + e.header.time, e.data[0], e.data[1] });
            held[e.data[1]] = (e.data[0] & 0xf0) == 0x90 ? 1 : 0;
        }
        transport.advance (blockSize, rate);
    }

    const auto expected = vst3Notes();
    ASSERT_FALSE (expected.empty()) << "ZELVORA.vst3 did not load";
    EXPECT_EQ (out, expected);
    int ons = 0;
    for (const auto& e : out)
    {
        EXPECT_EQ (e.status & 0x0f, 2) << "channel 3: " << e;
        EXPECT_NE (e.key, 30) << "the host's own note came back";
        ons += (e.status & 0xf0) == 0x90 ? 1 : 0;
    }
    // Two bars of sixteenths, none twice, none lost to the split blocks.
    EXPECT_GE (ons, 32);
    EXPECT_LE (ons, 33);

    // The host stops: every note sent ends.
    transport.playing = false;
    for (int b = 0; b < 8; ++b)
    {
        EventList none;
        OutputList outEvents;
        clap->process (blockSize, none, outEvents, &transport);
        for (const auto& e : outEvents.all<clap_event_midi> (CLAP_EVENT_MIDI))
            held[e.data[1]] = (e.data[0] & 0xf0) == 0x90 ? 1 : 0;
    }
    for (const auto& [key, on] : held)
        EXPECT_EQ (on, 0) << "note " << key << " still held";
    EXPECT_TRUE (host.violations().empty()) << host.violations().front();
}
}
