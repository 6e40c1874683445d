#include "core/SequencerMidiOut.h"

#include <algorithm>

namespace
{
constexpr std::uint8_t noteOnStatus = 0x90;
constexpr std::uint8_t noteOffStatus = 0x80;
}

void SequencerMidiOut::beginBlock (int newChannel, int newDelay, int numSamples, bool hostPreRolls) noexcept
{
    blockStart += blockLength;
    blockLength = juce::jmax (0, numSamples);
    delay = juce::jmax (0, newDelay);
    holding = hostPreRolls;
    events.clear();
    newChannel = juce::isPositiveAndBelow (newChannel, 17) ? newChannel : 0;
    if (newChannel != channel)
    {
        releaseAll (0);
        channel = newChannel;
    }
}

void SequencerMidiOut::noteOn (int note, float velocity, int offset) noexcept
{
    if (channel == 0 || ! juce::isPositiveAndBelow (note, 128))
        return;
    const auto byte = juce::MidiMessage::floatValueToMidiByte (velocity);
    // A note-on of velocity 0 reads as a note-off: a silent step sends nothing.
    if (byte == 0)
        return;
    // A note sounding again restarts, as it does in the voices: end the first one, so a
    // recording never holds two overlapping notes of one pitch.
    if (playedOn[(size_t) note] != 0)
        noteOff (note, offset);
    enqueue (blockStart + offset + delay, (std::uint8_t) (noteOnStatus | (channel - 1)), note, byte);
    playedOn[(size_t) note] = (std::uint8_t) channel;
}

void SequencerMidiOut::noteOff (int note, int offset) noexcept
{
    if (! isSent (note))
        return;
    enqueue (blockStart + offset + delay, (std::uint8_t) (noteOffStatus | (playedOn[(size_t) note] - 1)), note, 0);
    playedOn[(size_t) note] = 0;
}

void SequencerMidiOut::releaseAll (int offset) noexcept
{
    // What has not gone out yet never will; what has, ends now, on the channel it went out on.
    numWaiting = 0;
    lastAt = blockStart + offset;
    for (int note = 0; note < 128; ++note)
        if (outOn[(size_t) note] != 0)
            enqueue (lastAt, (std::uint8_t) (noteOffStatus | (outOn[(size_t) note] - 1)), note, 0);
    playedOn.fill (0);
}

void SequencerMidiOut::enqueue (juce::int64 at, std::uint8_t status, int note, std::uint8_t velocity) noexcept
{
    // In the order played, whatever the delay did meanwhile: a note-off never overtakes its note.
    at = std::max (at, lastAt);
    if (numWaiting >= maxWaiting)
        return;
    waiting[(size_t) numWaiting++] = { at, status, (std::uint8_t) note, velocity };
    lastAt = at;
}

void SequencerMidiOut::writeTo (juce::MidiBuffer& hostMidi) noexcept
{
    const auto end = blockStart + blockLength;
    const auto lastSample = (juce::int64) juce::jmax (0, blockLength - 1);
    int taken = 0;
    for (; ! holding && taken < numWaiting && waiting[(size_t) taken].at < end; ++taken)
    {
        const auto& w = waiting[(size_t) taken];
        const std::uint8_t bytes[] { w.status, w.note, w.velocity };
        events.addEvent (bytes, 3, (int) juce::jlimit ((juce::int64) 0, lastSample, w.at - blockStart));
        outOn[w.note] = (w.status & 0xf0) == noteOnStatus ? (std::uint8_t) ((w.status & 0x0f) + 1) : 0;
    }
    std::copy (waiting.begin() + taken, waiting.begin() + numWaiting, waiting.begin());
    numWaiting -= taken;

    hostMidi.clear();
    for (const auto meta : events)
        hostMidi.addEvent (meta.data, meta.numBytes, meta.samplePosition);
}
