#pragma once

#include <juce_core/juce_core.h>
#include <array>
#include <map>

// The pattern records: one step, one bank, a step's parameter ramp and its sound snapshot.

inline constexpr int numSeqSteps = 16;
inline constexpr int numSeqBanks = 4;
inline constexpr int sequencerMidiChannel = 16;

namespace StepBehaviour
{
    inline constexpr int normal = 0;
    inline constexpr int shift = 1;
    inline constexpr int stutter = 2;
    inline constexpr int snag = 3;
    inline constexpr int skip = 4;
    inline constexpr int algo = 5;
}

// A parameter sweep that runs over part of the time to the next played step.
struct OverTimeRamp
{
    int start = 50;          // percent 0..100
    int end = 50;            // percent 0..100
    float duration = 1.0f;   // 0.25, 0.5, 0.75 or 1.0
    bool enabled = false;

    bool operator== (const OverTimeRamp& o) const
    {
        return start == o.start && end == o.end && duration == o.duration && enabled == o.enabled;
    }
    bool operator!= (const OverTimeRamp& o) const { return ! (*this == o); }
};

// The five ramps of a step, in this order.
namespace StepRamp
{
    inline constexpr int pan = 0;
    inline constexpr int attack = 1;
    inline constexpr int decay = 2;
    inline constexpr int sustain = 3;
    inline constexpr int release = 4;
    inline constexpr int count = 5;
}

// Fourteen synth values captured at a step. "gain" is kept normalised, the two wave choices as
// indices and the rest in each parameter's own units.
struct StepSound
{
    static constexpr int numValues = 14;
    static constexpr int gainIndex = 0;

    // Parameter identifiers, in storage order.
    static const std::array<const char*, numValues>& parameterIds()
    {
        static const std::array<const char*, numValues> ids { "gain", "osc1Wave", "osc2Wave", "pulseWidth",
                                                              "oscMix", "detuneCents", "cutoff", "resonance",
                                                              "drive", "filtEnvAmt", "ampAttack", "ampDecay",
                                                              "ampSustain", "ampRelease" };
        return ids;
    }

    static const std::array<float, numValues>& defaultValues()
    {
        static const std::array<float, numValues> values { 0.5f, 0.0f, 0.0f, 0.5f, 0.5f, 0.0f, 1000.0f,
                                                           0.0f, 0.0f, 0.0f, 10.0f, 100.0f, 0.7f, 200.0f };
        return values;
    }

    bool stored = false;
    std::array<float, numValues> values = defaultValues();

    bool operator== (const StepSound& o) const { return stored == o.stored && values == o.values; }
    bool operator!= (const StepSound& o) const { return ! (*this == o); }
};

struct SeqStep
{
    int note = 60;           // 0..127
    int octave = 0;          // -4..+4
    bool active = false;
    int behaviour = StepBehaviour::normal;
    int stutterCount = 2;
    float pan = 0.0f;        // -1..+1
    int velocity = 80;       // percent
    int attack = 10;         // percent of each envelope parameter's normalised range
    int decay = 30;
    int sustain = 70;
    int release = 30;
    std::array<OverTimeRamp, StepRamp::count> ramps {};
    StepSound sound;
    std::map<juce::String, float> recordedValues;   // parameter ID -> normalised value

    int soundingNote() const { return juce::jlimit (0, 127, note + 12 * octave); }

    // A step pad starts louder and shorter than a stored step.
    static SeqStep padDefaults()
    {
        SeqStep s;
        s.velocity = 100;
        s.decay = 20;
        return s;
    }

    // The fields that the session and the processor's copy keep (everything but sound and
    // recorded values), ramps included.
    void copyPatternFrom (const SeqStep& o)
    {
        note = o.note;
        octave = o.octave;
        active = o.active;
        behaviour = o.behaviour;
        stutterCount = o.stutterCount;
        pan = o.pan;
        velocity = o.velocity;
        attack = o.attack;
        decay = o.decay;
        sustain = o.sustain;
        release = o.release;
        ramps = o.ramps;
    }

    bool samePatternAs (const SeqStep& o) const
    {
        return note == o.note && octave == o.octave && active == o.active && behaviour == o.behaviour
            && stutterCount == o.stutterCount && pan == o.pan && velocity == o.velocity && attack == o.attack
            && decay == o.decay && sustain == o.sustain && release == o.release && ramps == o.ramps;
    }
};

struct SeqBank
{
    std::array<SeqStep, numSeqSteps> steps {};
    int loopLength = 16;   // 1..16 steps played from index 0
};

inline bool isValidBank (int bank) { return bank >= 0 && bank < numSeqBanks; }
inline bool isValidStep (int step) { return step >= 0 && step < numSeqSteps; }
