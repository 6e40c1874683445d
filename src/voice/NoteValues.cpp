/*
 * Applies one note's values to its voice's parameters. Each offset field is normalised through its
 * range, offset, clamped to 0..1 and converted back; then tuning, volume and pan are applied
 * directly.
 */
#include "voice/NoteValues.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float silentGainDb = -200.0f;   // below the voice's -100 dB floor: silence
constexpr float minPan = -1.0f, maxPan = 1.0f;
}

// The pan field and any unknown field both return modPan.
float& noteOffsetTarget (VoiceParams& p, int field) noexcept
{
    switch (field)
    {
        case NoteValues::cutoff:          return p.cutoff;
        case NoteValues::resonance:       return p.resonance;
        case NoteValues::filterEnvAmount: return p.filtEnvAmt;
        case NoteValues::drive:           return p.drive;
        case NoteValues::oscMix:          return p.oscMix;
        case NoteValues::pulseWidth:      return p.pulseWidth;
        case NoteValues::detune:          return p.detuneCents;
        case NoteValues::pan:
        default:                          return p.modPan;
    }
}

void applyNoteValues (VoiceParams& p, const NoteValues::Array& values, const NoteOffsetRanges& ranges) noexcept
{
    for (int f = 0; f < NoteValues::numOffsets; ++f)
    {
        const float offset = values[(size_t) f];
        // A zero offset leaves the parameter as it is, even outside its range.
        if (offset == 0.0f)
            continue;
        const auto& range = ranges[(size_t) f];
        float& target = noteOffsetTarget (p, f);
        // Clamping first keeps the normalised value in 0..1. For example, normalised 0.9 plus
        // offset 0.25 clamps to 1, the range's end.
        const float normalised = range.convertTo0to1 (std::clamp (target, range.start, range.end));
        target = range.convertFrom0to1 (std::clamp (normalised + offset, 0.0f, 1.0f));
    }

    p.PitchShift += values[NoteValues::tuning];
    // Volume 0.5 adds 20 log10 0.5, about -6.02 dB. Zero or below gives silence.
    if (const float volume = values[NoteValues::volume]; volume != 1.0f)
        p.gain += volume > 0.0f ? 20.0f * std::log10 (volume) : silentGainDb;
    // This runs after the offsets, so it adds on top of the pan offset.
    if (const float pan = values[NoteValues::panPosition]; pan != 0.0f)
        p.modPan = std::clamp (p.modPan + pan, minPan, maxPan);
}
