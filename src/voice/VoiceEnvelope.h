/*
 * Produces a per-sample gain envelope that moves through attack, decay, sustain and release,
 * passing each timed segment's progress (time / length) through shape(). noteOn starts the attack
 * from zero, and noteOff starts the release from whatever level was reached. next() must be called
 * once per sample, advancing time by dt, which setSampleRate keeps in step with sampleRate.
 */
#pragma once

#include <algorithm>
#include <cmath>

// Attack / decay / sustain / release envelope stepped once per sample.
// The amp envelope runs curved (each segment's progress raised to 1 / transient gravity);
// the filter envelope runs straight.
struct VoiceEnvelope
{
    enum Stage { idle = 0, attack = 1, decay = 2, sustainStage = 3, release = 4 };

    static constexpr float minExponent = 0.1f;
    static constexpr float maxExponent = 10.0f;
    static constexpr float minStageSeconds = 1.0e-5f; // keeps time / length finite

    int stage = idle;
    double sampleRate = 44100.0;
    float attackTime = 0.02f;  // seconds
    float decayTime = 0.2f;    // seconds
    float releaseTime = 0.5f;  // seconds
    float sustain = 0.8f;
    float time = 0.0f;
    float level = 0.0f;
    // The level at noteOff, which the release scales down to zero by its shaped progress.
    float releaseStart = 0.0f;

    void setSampleRate (double rate) noexcept
    {
        sampleRate = rate;
        dt = (float) (1.0 / rate);
    }

    // New stage lengths (seconds) and sustain level. A running stage keeps the share of
    // its length already covered, so a knob move bends the segment instead of jumping it.
    void setParameters (float attackSeconds, float decaySeconds, float sustainLevel, float releaseSeconds) noexcept
    {
        const float a = std::max (attackSeconds, minStageSeconds);
        const float d = std::max (decaySeconds, minStageSeconds);
        const float r = std::max (releaseSeconds, minStageSeconds);
        // For example, an attack of 0.02 s with time at 0.01 s is halfway; a new attack of 0.04 s
        // scales time to 0.02 s, still halfway.
        if (stage == attack && a != attackTime)
            time *= a / attackTime;
        else if (stage == decay && d != decayTime)
            time *= d / decayTime;
        else if (stage == release && r != releaseTime)
            time *= r / releaseTime;
        attackTime = a;
        decayTime = d;
        releaseTime = r;
        sustain = std::clamp (sustainLevel, 0.0f, 1.0f);
    }

    // Curvature for next(): exponent = 1 / power, limited to 0.1 .. 10.
    void setCurve (bool curved, float power) noexcept
    {
        // A power of 2 gives exponent 0.5, a square root that rises fast; a power of 0 gives an
        // infinite ratio, which is clamped to 10.
        exponent = curved ? std::clamp (1.0f / power, minExponent, maxExponent) : 1.0f;
        // std::clamp passes NaN through, and NaN is the only value unequal to itself.
        if (! (exponent == exponent)) // NaN power
            exponent = 1.0f;
    }

    void noteOn() noexcept
    {
        stage = attack;
        time = 0.0f;
        level = 0.0f;
    }

    void noteOff() noexcept
    {
        if (stage == idle)
            return;
        // A note released mid-attack therefore falls from its current level instead of jumping.
        releaseStart = level;
        time = 0.0f;
        stage = release;
    }

    void reset() noexcept
    {
        stage = idle;
        time = 0.0f;
        level = 0.0f;
        releaseStart = 0.0f;
    }

    bool isIdle() const noexcept { return stage == idle; }

    float next() noexcept
    {
        switch (stage)
        {
            case attack:
            {
                // Time advances before the level is computed, so the first sample after noteOn is
                // already dt / attackTime of the way up, not zero.
                time += dt;
                level = shape (std::clamp (time / attackTime, 0.0f, 1.0f));
                if (time >= attackTime)
                {
                    stage = decay;
                    time = 0.0f;
                }
                return level;
            }
            case decay:
            {
                time += dt;
                const float x = shape (std::clamp (time / decayTime, 0.0f, 1.0f));
                // Shaped progress 0 gives level 1, and progress 1 gives the sustain level.
                level = (sustain - 1.0f) * x + 1.0f;
                if (time >= decayTime)
                {
                    level = sustain;
                    stage = sustainStage;
                    time = 0.0f;
                }
                return level;
            }
            case sustainStage:
                // The level is read every sample, so a change to sustain takes effect at once.
                level = sustain;
                return level;
            case release:
            {
                time += dt;
                const float x = shape (std::clamp (time / releaseTime, 0.0f, 1.0f));
                level = releaseStart - releaseStart * x;
                if (time >= releaseTime)
                {
                    stage = idle;
                    level = 0.0f;
                    return 0.0f;
                }
                return level;
            }
            default:
                return 0.0f;
        }
    }

private:
    float exponent = 1.0f;
    float dt = (float) (1.0 / 44100.0); // one sample, in seconds

    float shape (float x) const noexcept
    {
        // The common exponents avoid a call to std::pow.
        if (exponent == 1.0f)
            return x;
        if (exponent == 2.0f)
            return x * x;
        if (exponent == 0.5f)
            return std::sqrt (x);
        return std::pow (x, exponent);
    }
};
