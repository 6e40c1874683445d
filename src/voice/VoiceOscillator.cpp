/*
 * Turns a frequency, shape and pulse width into samples by stepping a phase in [0, 1) and wrapping
 * it. setFrequency derives the per-sample step from the sample rate, so setSampleRate re-runs it.
 * Above the anti-alias threshold, pulse, saw and the other table shapes are evaluated twice per
 * sample at half steps and averaged through a one-pole smoother. Noise and sub never take that
 * path. Under hard sync, the oscillator takes its output and its next phase from the master's
 * phase and step rather than from its own accumulator.
 */
#include "voice/VoiceOscillator.h"

#include <algorithm>
#include <cmath>

#include "voice/SyncedShape.h"

namespace
{
constexpr float noiseNew = 0.7f;  // share of the fresh draw in each noise sample
constexpr float noiseHeld = 0.3f; // share of the previous noise sample
}

// Re-running setFrequency keeps the step in line with the new rate: 440 Hz at 48000 gives a step
// of about 0.00917 instead of 0.00998 at 44100.
void VoiceOscillator::setSampleRate (double rate) noexcept
{
    sampleRate = rate;
    setFrequency (frequency);
}

void VoiceOscillator::setFrequency (float hz) noexcept
{
    frequency = std::clamp (hz, minFrequency, maxFrequency);
    increment = (float) (frequency / sampleRate);
    // The sub runs an octave down, so its phase moves half as far per sample.
    subIncrement = increment * 0.5f;
    // This is decided only when the frequency or rate changes, and the test is strict: 5000 Hz
    // stays plain and 5001 Hz turns the second evaluation on.
    antiAliasActive = antiAliasEnabled && frequency > antiAliasAbove;
}

void VoiceOscillator::setPulseWidth (float width) noexcept
{
    pulseWidth = std::clamp (width, oscshape::minPulseWidth, oscshape::maxPulseWidth);
}

float VoiceOscillator::nextSample() noexcept
{
    using namespace oscshape;

    if (antiAliasActive && waveType != noise && waveType != sub)
    {
        const float t = phase;
        // Two evaluations at half the step each, at t and t + h, so together they advance the
        // phase by the full increment.
        const float h = increment * 0.5f;
        const float invH = 1.0f / h;
        float t2 = t + h;
        // A wrap between the two halves is caught here, because wrapUnit hides it; didWrap then
        // joins it with a wrap in the second half.
        const bool firstWrap = t2 >= 1.0f;
        t2 = wrapUnit (t2);
        const float c1 = evaluate (waveType, t, h, invH, pulseWidth);
        const float c2 = evaluate (waveType, t2, h, invH, pulseWidth);
        phase = t2 + h;
        didWrap = firstWrap || phase >= 1.0f;
        phase = wrapUnit (phase);
        // The state moves 35% of the way toward the mean of the two halves: from 0 toward a mean
        // of 1 it reaches 0.35.
        antiAliasState += ((c1 + c2) * 0.5f - antiAliasState) * antiAliasSmoothing;
        return antiAliasState;
    }

    const float t = phase;
    const float d = increment;
    phase += d;
    didWrap = phase >= 1.0f;
    phase = wrapUnit (phase);
    // The sub phase moves on every plain sample, whatever the shape, so switching to sub picks up
    // where it stands.
    subPhase = wrapUnit (subPhase + subIncrement);

    switch (waveType)
    {
        case sub:
            return sin2Pi (subPhase);
        case noise:
        {
            const float r = random.nextFloat();
            // With a fresh draw in [-1, 1), 0.7 + 0.3 x 1 keeps the held value within [-1, 1] as
            // long as it started there.
            noiseState = (2.0f * r - 1.0f) * noiseNew + noiseState * noiseHeld;
            return noiseState;
        }
        default:
            return evaluate (waveType, t, d, 1.0f / d, pulseWidth);
    }
}

namespace
{
template <int shape>
float syncedShape (float tm, float dm, float ds, float width, float unit) noexcept
{
    return oscshape::synced::sample<shape> (tm, dm, ds, width, unit);
}

// Maps the runtime shape number to its template; any other number falls to sine.
float syncedShape (int shape, float tm, float dm, float ds, float width, float unit) noexcept
{
    using namespace oscshape;
    switch (shape)
    {
        case saw: return syncedShape<saw> (tm, dm, ds, width, unit);
        case square: return syncedShape<square> (tm, dm, ds, width, unit);
        case pwm: return syncedShape<pwm> (tm, dm, ds, width, unit);
        case triangle: return syncedShape<triangle> (tm, dm, ds, width, unit);
        default: return syncedShape<sine> (tm, dm, ds, width, unit);
    }
}
} // namespace

float VoiceOscillator::nextSampleSyncedTo (float masterPhase, float masterIncrement) noexcept
{
    using namespace oscshape;
    // How many of this oscillator's cycles fit in one master cycle: 880 Hz against 440 Hz gives 2.
    const float ratio = increment / masterIncrement;
    float out = 0.0f;
    if (waveType == noise || waveType == sub)
        out = nextSample();
    else if (antiAliasActive)
    {
        // The second evaluation sits half a master step after the first; this oscillator's own
        // phase is not read.
        const float tm2 = wrapUnit (masterPhase + masterIncrement * 0.5f);
        const float c1 = syncedShape (waveType, masterPhase, masterIncrement, increment, pulseWidth, 2.0f);
        const float c2 = syncedShape (waveType, tm2, masterIncrement, increment, pulseWidth, 2.0f);
        antiAliasState += ((c1 + c2) * 0.5f - antiAliasState) * antiAliasSmoothing;
        out = antiAliasState;
    }
    else
    {
        subPhase = wrapUnit (subPhase + subIncrement);
        out = syncedShape (waveType, masterPhase, masterIncrement, increment, pulseWidth, 1.0f);
    }
    // Where the next sample stands: osc 1's next phase times the ratio.
    const float next = wrapUnit (masterPhase + masterIncrement);
    // Doubles keep the fraction exact for large ratios: next 0.25 with ratio 3 gives 0.75. A float
    // just below 1 can round up to 1.0f, hence the reset to 0.
    const double run = (double) next * ratio;
    phase = (float) (run - std::floor (run));
    if (phase >= 1.0f)
        phase = 0.0f;
    // The synced path never reports a wrap of its own.
    didWrap = false;
    return out;
}
