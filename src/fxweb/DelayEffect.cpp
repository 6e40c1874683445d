/*
 * A stereo ping-pong delay built on two circular lines holding about two seconds each. The delay
 * length comes from tempo and division when sync is on, otherwise from the web input, and it is
 * worked out once per block. Each tap passes through a one-pole filter whose coefficient glides.
 * Each line is written with its own input plus the other side's smoothed feedback. The right
 * output is read from a separate spread tap further back, and TapCrossfade blends it when the
 * spread changes. prepare must size the lines before processSamples does any work.
 */
#include "DelayEffect.h"

#include <algorithm>
#include <cmath>

namespace
{
// Note lengths in beats, indexed by division 0..6.
constexpr float divisionBeats[] = { 4.0f, 2.0f, 1.0f, 0.5f, 0.25f, 0.125f, 0.667f };
constexpr double darkestToneHz = 300.0;   // the tap filter's corner at Filter 1
constexpr double maxSpreadMs = 25.0;
constexpr double glideSeconds = 0.03;
constexpr double spreadFadeSeconds = 0.02; // a new spread crossfades in
}

void DelayEffect::prepare (double newSampleRate, int maxBlockSize)
{
    WebEffect::prepare (newSampleRate, maxBlockSize);
    // At 48 kHz this is 96000 samples; it is never less than 2.
    const auto length = (size_t) std::max (2, (int) (2.0 * sampleRate));
    lineL.assign (length, 0.0f);
    lineR.assign (length, 0.0f);
    writePos = 0;
    fbL = fbR = 0.0f;
    toneCoeff.setTime (sampleRate, glideSeconds);
    spreadTap.setFadeLength (sampleRate, spreadFadeSeconds);
    reset();
}

void DelayEffect::reset()
{
    std::fill (lineL.begin(), lineL.end(), 0.0f);
    std::fill (lineR.begin(), lineR.end(), 0.0f);
    fbL = fbR = 0.0f;
    toneL = toneR = toneSpread = 0.0f;
    toneCoeff.snapNext();
    spreadTap.snapNext();
}

void DelayEffect::setParam (int index, float value)
{
    switch (index)
    {
        case 0: feedback.set (limit (value, 0.0f, 0.95f)); break;
        // Truncated rather than rounded, so 2.9 becomes 2; the clamp keeps divisionBeats in range.
        case 1: division.set (std::clamp ((int) value, 0, 6)); break;
        case 2: filter.set (limit (value, 0.0f, 1.0f)); break;
        case 3: spread.set (limit (value, 0.0f, 1.0f)); break;
        default: break;
    }
}

float DelayEffect::getParam (int index) const
{
    switch (index)
    {
        case 0: return feedback.get();
        case 1: return (float) division.get();
        case 2: return filter.get();
        case 3: return spread.get();
        default: return 0.0f;
    }
}

int DelayEffect::delaySamples() const
{
    const float bpm = tempo.get();
    // Example: 120 BPM at division 3 gives 500 × 0.5 = 250 ms. Without sync, web input 0 gives 250
    // ms and 1 gives 500 ms.
    const float ms = (sync && bpm > 0.0f) ? 60000.0f / bpm * divisionBeats[division.get()]
                                          : loadWebInput() * 250.0f + 250.0f;
    const int length = (int) lineL.size();
    const int d = (int) (ms * sampleRate / 1000.0);
    // At 48 kHz, 250 ms is 12000 samples. The result is clamped to 1..length-1, so the read never
    // lands on the slot being written; 4 beats at 60 BPM would need 4 s and is cut to just under 2
    // s.
    return d < 1 ? 1 : std::min (d, std::max (1, length - 1));
}

float DelayEffect::feedbackGain() const
{
    // Example: web input 0.5 with feedback 0.9 would give 0.95, which is also the cap.
    return limit (loadWebInput() * 0.1f + feedback.get(), 0.0f, 0.95f);
}

void DelayEffect::processSamples (float* left, float* right, int numSamples)
{
    const int length = (int) lineL.size();
    // The lines are empty before prepare, so the block passes through unchanged.
    if (length < 2)
        return;

    const int d = delaySamples();
    const float g = feedbackGain();
    float act = loadActivity();

    // One-pole tap filter: coefficient 1 (open) at Filter 0, falling geometrically to the
    // darkest corner at 1.
    const double darkest = 1.0 - std::exp (-2.0 * 3.141592653589793 * darkestToneHz / sampleRate);
    // At 48 kHz, darkest is about 0.0385; Filter 0 gives 1 (open), and Filter 0.5 gives its square
    // root, about 0.196.
    toneCoeff.setTarget ((float) std::pow (darkest, (double) filter.get()));
    // Spread 1 at 48 kHz targets 1200 samples (25 ms). The cap at length-2-d keeps the spread tap
    // inside the line, and the max keeps it non-negative.
    spreadTap.setTarget (std::max (0, (int) std::min (spread.get() * maxSpreadMs * 0.001 * sampleRate + 0.5,
                                                      (double) (length - 2 - d))));

    for (int i = 0; i < numSamples; ++i)
    {
        const float inL = left[i];
        const float inR = right[i];
        int readPos = writePos - d;
        if (readPos < 0)
            readPos += length;
        const float a = toneCoeff.next();
        toneL += (lineL[(size_t) readPos] - toneL) * a;
        toneR += (lineR[(size_t) readPos] - toneR) * a;
        const float readL = toneL;
        const float readR = toneR;

        // Spread: the right output tap is read later than the repeats the feedback uses,
        // so the echo rhythm stays and the right side lags.
        spreadTap.advance();
        auto tapAt = [&] (int extra) { const int p = readPos - extra; return p < 0 ? p + length : p; };
        float spreadRead = lineR[(size_t) tapAt (spreadTap.to)];
        if (spreadTap.isFading())
        {
            const float old = lineR[(size_t) tapAt (spreadTap.from)];
            // While the spread changes, the value from the old tap fades linearly into the new one
            // as weight() rises.
            spreadRead = old + (spreadRead - old) * spreadTap.weight();
        }
        // The same coefficient is used, so the right output is filtered exactly like the left.
        toneSpread += (spreadRead - toneSpread) * a;

        // The feedback is smoothed by a 0.15-per-sample one-pole filter, which softens sudden
        // changes of g and also darkens every repeat.
        fbL += (readL * g - fbL) * 0.15f;
        fbR += (readR * g - fbR) * 0.15f;

        // Ping-pong: each line is fed with the other side's repeats.
        lineL[(size_t) writePos] = inL + fbR;
        lineR[(size_t) writePos] = inR + fbL;

        // The output is the dry input plus the wet tap at half level.
        left[i] = inL + readL * 0.5f;
        right[i] = inR + toneSpread * 0.5f;
        act = followActivity (act, readL, readR);

        if (++writePos >= length)
            writePos = 0;
    }
    storeActivity (act);
}
