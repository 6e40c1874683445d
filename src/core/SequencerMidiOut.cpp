#include "core/SequencerMidiOut.h"

void SequencerMidiOut::beginBlock (int newChannel) noexcept
{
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
    if (sentOn[(size_t) note] != 0)
        noteOff (note, offset);
    events.addEvent (juce::MidiMessage::noteOn (channel, note, byte), offset);
    sentOn[(size_t) note] = (std::uint8_t) channel;
}

void SequencerMidiOut::noteOff (int note, int offset) noexcept
{
    if (! isSent (note))
        return;
    events.addEvent (juce::MidiMessage::noteOff (sentOn[(size_t) note], note), offset);
    sentOn[(size_t) note] = 0;
}

void SequencerMidiOut::releaseAll (int offset) noexcept
{
    for (int note = 0; note < 128; ++note)
        noteOff (note, offset);
}

void SequencerMidiOut::writeTo (juce::MidiBuffer& hostMidi) const noexcept
{
    hostMidi.clear();
    for (const auto meta : events)
        hostMidi.addEvent (meta.data, meta.numBytes, meta.samplePosition);
}
