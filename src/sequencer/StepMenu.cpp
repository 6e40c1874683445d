#include "sequencer/StepMenu.h"

namespace
{
constexpr int numEnvelopes = 4;
constexpr int maxPercent = 100;
constexpr float panCentreZone = 0.01f;
constexpr std::array<float, 4> rampDurations { 0.25f, 0.5f, 0.75f, 1.0f };

bool inRange (int id, int lo, int hi) { return id >= lo && id <= hi; }
}

namespace StepMenu
{
int envelopeItemId (int envelope, int value)
{
    envelope = juce::jlimit (0, numEnvelopes - 1, envelope);
    value = juce::jlimit (0, maxPercent, value);
    // Value 100 has its own id: base + 100 would be the next envelope's 0.
    return value == maxPercent ? envelopeFullBase + envelope : attackBase + envelope * envelopeStride + value;
}

int rampItemBase (int ramp) { return panRampBase + juce::jlimit (0, StepRamp::count - 1, ramp) * rampStride; }

int getEnvelope (const SeqStep& pad, int envelope)
{
    switch (envelope)
    {
        case 0: return pad.attack;
        case 1: return pad.decay;
        case 2: return pad.sustain;
        default: return pad.release;
    }
}

void setEnvelope (SeqStep& pad, int envelope, int value)
{
    value = juce::jlimit (0, maxPercent, value);
    switch (envelope)
    {
        case 0: pad.attack = value; break;
        case 1: pad.decay = value; break;
        case 2: pad.sustain = value; break;
        case 3: pad.release = value; break;
        default: break;
    }
}

void copyStep (const SeqStep& pad, StepClipboard& clipboard)
{
    clipboard.data.copyPatternFrom (pad);
    clipboard.valid = true;
}

bool pasteStep (SeqStep& pad, const StepClipboard& clipboard)
{
    if (! clipboard.valid)
        return false;
    const bool wasActive = pad.active;
    pad.copyPatternFrom (clipboard.data);
    pad.active = wasActive;
    return true;
}

void resetStep (SeqStep& pad)
{
    const bool wasActive = pad.active;
    pad.copyPatternFrom (SeqStep::padDefaults());
    pad.active = wasActive;
}

Result apply (int id, SeqStep& pad, StepClipboard& clipboard)
{
    if (inRange (id, noteBase, noteBase + 127))
    {
        pad.note = id - noteBase;
        return Result::changed;
    }
    if (id == behaviourNormal || id == behaviourShift || id == behaviourSnag || id == behaviourSkip)
    {
        pad.behaviour = id == behaviourNormal ? StepBehaviour::normal
                      : id == behaviourShift  ? StepBehaviour::shift
                      : id == behaviourSnag   ? StepBehaviour::snag
                                              : StepBehaviour::skip;
        return Result::changed;
    }
    if (inRange (id, stutterBase + 2, stutterBase + 10))
    {
        pad.behaviour = StepBehaviour::stutter;
        pad.stutterCount = id - stutterBase;
        return Result::changed;
    }
    if (inRange (id, octaveBase - 4, octaveBase + 4))
    {
        pad.octave = id - octaveBase;
        return Result::changed;
    }
    if (inRange (id, velocityBase, velocityBase + maxPercent))
    {
        pad.velocity = id - velocityBase;
        return Result::changed;
    }
    if (id == panEditor)
        return Result::openPanEditor;
    if (id == copy)
    {
        copyStep (pad, clipboard);
        return Result::copied;
    }
    if (id == paste)
        return pasteStep (pad, clipboard) ? Result::changed : Result::none;
    if (id == clear)
    {
        resetStep (pad);
        return Result::changed;
    }
    if (inRange (id, attackBase, attackBase + numEnvelopes * envelopeStride - 1))
    {
        const int offset = id - attackBase;
        setEnvelope (pad, offset / envelopeStride, offset % envelopeStride);
        return Result::changed;
    }
    if (inRange (id, envelopeFullBase, envelopeFullBase + numEnvelopes - 1))
    {
        setEnvelope (pad, id - envelopeFullBase, maxPercent);
        return Result::changed;
    }
    for (int r = 0; r < StepRamp::count; ++r)
    {
        const int base = rampItemBase (r);
        auto& ramp = pad.ramps[(size_t) r];
        if (id == base)
        {
            ramp.enabled = ! ramp.enabled;
            return Result::rampChanged;
        }
        if (inRange (id, base + rampStartOffset, base + rampStartOffset + maxPercent))
        {
            ramp.start = id - (base + rampStartOffset);
            return Result::rampChanged;
        }
        if (inRange (id, base + rampEndOffset, base + rampEndOffset + maxPercent))
        {
            ramp.end = id - (base + rampEndOffset);
            return Result::rampChanged;
        }
        if (inRange (id, base + rampDurationOffset, base + rampDurationOffset + 3))
        {
            ramp.duration = rampDurations[(size_t) (id - (base + rampDurationOffset))];
            return Result::rampChanged;
        }
    }
    return Result::none;
}

juce::String panText (float pan)
{
    if (pan < -panCentreZone)
        return juce::String ((int) (-pan * 100.0f)) + "L";
    if (pan > panCentreZone)
        return juce::String ((int) (pan * 100.0f)) + "R";
    return "C";
}
}
