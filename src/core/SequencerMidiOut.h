#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

// The sequencer's notes as they go out to the host, on the channel the musician chose and
// nothing else: no host notes, none of the plug-in's private events. Every note sent gets its
// note-off on the channel it went out on: when the sequencer ends it, or at once when the
// channel changes or the output is switched off. Audio thread only; it allocates only when
// constructed.
class SequencerMidiOut
{
public:
    static constexpr int reserveBytes = 8192;

    SequencerMidiOut() { events.ensureSize ((size_t) reserveBytes); }

    // Starts a block that sends on `channel` (1..16; 0 sends nothing).
    void beginBlock (int channel) noexcept;
    void noteOn (int note, float velocity, int offset) noexcept;
    void noteOff (int note, int offset) noexcept;

    // The host's buffer ends up holding exactly this block's output.
    void writeTo (juce::MidiBuffer& hostMidi) const noexcept;

    const juce::MidiBuffer& getEvents() const noexcept { return events; }
    int getChannel() const noexcept { return channel; }
    bool isSent (int note) const noexcept { return juce::isPositiveAndBelow (note, 128) && sentOn[(size_t) note] != 0; }

private:
    void releaseAll (int offset) noexcept;

    juce::MidiBuffer events;
    std::array<std::uint8_t, 128> sentOn {};   // channel of a note sent and not yet ended, 0 none
    int channel = 0;
};
