#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

// Entries that travel inside the block's MIDI as short private system-exclusive messages naming a
// slot of this table, so that the synthesiser handles each at its sample, splitting its rendering
// there like at any note. Filled before the voices render; audio thread only. `tag` tells the
// tables apart.
template <typename EntryType, juce::uint8 tag, int tableSize>
class PrivateMidiEvents
{
public:
    static constexpr int capacity = tableSize;

    void clear() noexcept { count = 0; }

    // Adds an entry and writes the message that names it into `midi`; false when full.
    bool add (const EntryType& e, juce::MidiBuffer& midi, int samplePosition) noexcept
    {
        if (count >= capacity)
            return false;
        entries[(size_t) count] = e;
        const juce::uint8 data[] { 0xf0, manufacturer, tag, (juce::uint8) (count >> 7), (juce::uint8) (count & 0x7f), 0xf7 };
        midi.addEvent (data, (int) sizeof (data), samplePosition);
        ++count;
        return true;
    }

    // The entry a message names, or null when it is not one of this table's.
    const EntryType* find (const juce::MidiMessage& m) const noexcept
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
    static_assert (tableSize <= (1 << 14), "two seven-bit bytes name the slot");
    static constexpr juce::uint8 manufacturer = 0x7d;   // non-commercial id
    static constexpr int messageSize = 6;                // fits a MidiMessage without allocating

    std::array<EntryType, (size_t) tableSize> entries {};
    int count = 0;
};
