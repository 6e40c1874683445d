#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

#include "voice/OscillatorShapes.h"

// Low-rate oscillator used for the voice LFO and the mod oscillator.
struct ModOscillator
{
    enum Shape { sine = 0, triangle = 1, saw = 2, square = 3, sampleAndHold = 4, numShapes = 5 };

    static constexpr float minRate = 0.01f;
    static constexpr float maxRate = 20.0f;

    float phase = 0.0f;
    float increment = 0.0f;
    float rate = 0.5f;
    int shape = sine;
    float heldValue = 0.0f;
    juce::Random random;

    void setRate (float hz, double sampleRate) noexcept
    {
        rate = std::clamp (hz, minRate, maxRate);
        increment = (float) (rate / sampleRate);
    }

    void setShape (int s) noexcept { shape = std::clamp (s, 0, numShapes - 1); }

    void reset() noexcept
    {
        phase = 0.0f;
        heldValue = 0.0f;
    }

    // Starts a cycle over at phase p (0..1); a sample-and-hold draws its value for it.
    void restartAt (float p) noexcept
    {
        phase = std::clamp (p, 0.0f, std::nextafter (1.0f, 0.0f));
        if (shape == sampleAndHold)
            heldValue = 2.0f * random.nextFloat() - 1.0f;
    }

    // Advances one sample; draws a new held value when the phase wraps.
    bool advance() noexcept
    {
        phase += increment;
        if (phase < 1.0f)
            return false;
        phase -= 1.0f;
        if (shape == sampleAndHold)
            heldValue = 2.0f * random.nextFloat() - 1.0f;
        return true;
    }

    // numSamples advance() calls, with the phase kept in a register between them.
    void advanceBy (int numSamples) noexcept
    {
        float p = phase;
        const float inc = increment;
        for (int i = 0; i < numSamples; ++i)
        {
            p += inc;
            if (p < 1.0f)
                continue;
            p -= 1.0f;
            if (shape == sampleAndHold)
                heldValue = 2.0f * random.nextFloat() - 1.0f;
        }
        phase = p;
    }

    float value() const noexcept
    {
        switch (shape)
        {
            case triangle: return 1.0f - std::abs (phase - 0.5f) * 4.0f;
            case saw: return 2.0f * phase - 1.0f;
            case square: return phase < 0.5f ? 1.0f : -1.0f;
            case sampleAndHold: return heldValue;
            default: return oscshape::sin2Pi (phase);
        }
    }

    // Moves on by numSamples at once, as that many advance() calls would.
    void skip (int numSamples) noexcept
    {
        const double moved = (double) phase + (double) increment * numSamples;
        if (moved < 1.0)
        {
            phase = (float) moved;
            return;
        }
        const float f = (float) (moved - std::floor (moved));
        phase = f < 1.0f ? f : 0.0f;
        if (shape == sampleAndHold)
            heldValue = 2.0f * random.nextFloat() - 1.0f;
    }
};

// Per-note decaying multiplier restarted at 1 by every note. Once it has decayed the note
// stays silent: letting go would bring the note back at full level in one sample. At the
// bottom of its range (1 ms and below, the default) it is off and the note keeps its level.
struct ModDecayEnvelope
{
    static constexpr float stopBelow = 0.0001f;
    static constexpr float minTimeMs = 1.0f;
    static constexpr float finalLevel = 0.001f; // reached after the decay time

    float value = 0.0f;
    bool active = false;
    bool enabled = true;
    float multiplier = 0.999f;

    void start() noexcept
    {
        value = 1.0f;
        active = true;
    }

    void setTime (float ms, double sampleRate) noexcept
    {
        enabled = ms > minTimeMs;
        const double samples = std::max (ms, minTimeMs) * 0.001 * sampleRate;
        multiplier = samples > 1.0 ? (float) std::exp (std::log ((double) finalLevel) / samples) : 0.0f;
    }

    // The factor for this sample: 1 when off, the running value, 0 once it has decayed.
    float next() noexcept
    {
        if (active)
        {
            value *= multiplier;
            if (value < stopBelow)
            {
                value = 0.0f;
                active = false;
            }
        }
        return enabled ? value : 1.0f;
    }

    // The factor after numSamples next() calls.
    float nextBy (int numSamples) noexcept
    {
        float now = enabled ? value : 1.0f;
        for (int i = 0; active && i < numSamples; ++i)
            now = next();
        return now;
    }

    void skip (int numSamples) noexcept
    {
        if (! active)
            return;
        value = (float) (value * std::pow ((double) multiplier, (double) numSamples));
        if (value < stopBelow)
        {
            value = 0.0f;
            active = false;
        }
    }
};
