#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

#include "voice/VoiceParams.h"

// A sequencer step's own envelope and pan for the notes it plays, in the parameters' units
// (attack, decay and release in ms, sustain 0..1, pan -1..+1). The voice that plays a
// sequencer note uses it instead of the user's values; host notes never see it.
struct StepShape
{
    static constexpr int numFields = 5;   // 0 attack, 1 decay, 2 sustain, 3 release, 4 pan
    std::array<float, numFields> values { 20.0f, 100.0f, 1.0f, 800.0f, 0.0f };

    void applyTo (VoiceParams& p) const noexcept
    {
        p.ampAttack = values[0];
        p.ampDecay = values[1];
        p.ampSustain = values[2];
        p.ampRelease = values[3];
        p.modPan = values[4];
    }
};

// The shape each sequencer note number plays with, as the last step that set it left it.
struct StepShapeTable
{
    std::array<StepShape, 128> shapes {};
    std::array<bool, 128> valid {};
};

// Shapes travel inside the block's MIDI as short private system-exclusive messages that name a
// slot of this table, so the synthesiser splits its rendering at them like at any note.
// Filled by the processor before the voices render; audio thread only.
class StepShapeEvents
{
public:
    static constexpr int capacity = 512;
    static constexpr int channel = 16;   // the sequencer's notes

    struct Entry
    {
        int note = 0;
        int field = -1;            // -1: the whole shape, else one field
        StepShape shape;
    };

    void clear() noexcept { count = 0; }

    // Adds an entry and writes the message that names it into `midi`; false when full.
    bool add (const Entry& e, juce::MidiBuffer& midi, int samplePosition) noexcept
    {
        if (count >= capacity)
            return false;
        entries[(size_t) count] = e;
        const juce::uint8 data[] { 0xf0, manufacturer, tag, (juce::uint8) (count >> 7), (juce::uint8) (count & 0x7f), 0xf7 };
        midi.addEvent (data, (int) sizeof (data), samplePosition);
        ++count;
        return true;
    }

    // The entry a message names, or null when it is not one of ours.
    const Entry* find (const juce::MidiMessage& m) const noexcept
    {
        if (m.getRawDataSize() != messageSize)
            return nullptr;
        const auto* d = m.getRawData();
        if (d[0] != 0xf0 || d[1] != manufacturer || d[2] != tag || d[5] != 0xf7)
            return nullptr;
        const int index = (d[3] << 7) | d[4];
        return index < count ? &entries[(size_t) index] : nullptr;
    }

private:
    static constexpr juce::uint8 manufacturer = 0x7d;   // non-commercial id
    static constexpr juce::uint8 tag = 0x5a;
    static constexpr int messageSize = 6;                // fits a MidiMessage without allocating

    std::array<Entry, capacity> entries {};
    int count = 0;
};
