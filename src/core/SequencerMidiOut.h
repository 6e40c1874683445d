#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

// The sequencer's notes as they go out to the host, on the channel the musician chose and
// nothing else: no host notes, none of the plug-in's private events. Every note sent gets its
// note-off on the channel it went out on: when the sequencer ends it, or at once when the
// channel changes or the output is switched off.
// A note goes out when it sounds: notes the player plays early by the latency (to sound with
// the host's own notes, which a compensating host sends early by as much) go out that much later,
// with the plug-in's audio, so a track recording them gets them on the beat. Audio thread only;
// it allocates only when constructed.
class SequencerMidiOut
{
public:
    static constexpr int reserveBytes = 8192;
    static constexpr int maxWaiting = 512;

    SequencerMidiOut() { events.ensureSize ((size_t) reserveBytes); }

    // Starts a block of `numSamples` that sends on `channel` (1..16; 0 sends nothing), each note
    // `delay` samples after the player played it. A new channel (or none: switched off, or the
    // host bypasses the plug-in) ends the notes that went out at once and drops those waiting.
    // While the host pre-rolls (its position is still before its start), notes wait: a host
    // records nothing before its start, and would keep a note's end without its start.
    void beginBlock (int channel, int delay, int numSamples, bool hostPreRolls = false) noexcept;
    void noteOn (int note, float velocity, int offset) noexcept;
    void noteOff (int note, int offset) noexcept;

    // The host's buffer ends up holding exactly what goes out in this block.
    void writeTo (juce::MidiBuffer& hostMidi) noexcept;

    const juce::MidiBuffer& getEvents() const noexcept { return events; }
    int getChannel() const noexcept { return channel; }
    // The note has gone out, or is waiting to, and has not ended.
    bool isSent (int note) const noexcept { return juce::isPositiveAndBelow (note, 128) && playedOn[(size_t) note] != 0; }

private:
    struct Waiting
    {
        juce::int64 at = 0;
        std::uint8_t status = 0, note = 0, velocity = 0;
    };

    void releaseAll (int offset) noexcept;
    void enqueue (juce::int64 at, std::uint8_t status, int note, std::uint8_t velocity) noexcept;

    juce::MidiBuffer events;
    std::array<Waiting, maxWaiting> waiting {};
    int numWaiting = 0;
    std::array<std::uint8_t, 128> playedOn {};   // channel of a note played and not ended, 0 none
    std::array<std::uint8_t, 128> outOn {};      // the same for the notes that went out
    juce::int64 blockStart = 0;         // samples since construction
    juce::int64 lastAt = 0;             // of the last note event queued
    int blockLength = 0;
    int delay = 0;
    bool holding = false;
    int channel = 0;
};
