#pragma once

#include <algorithm>
#include <cmath>

// Attack / decay / sustain / release envelope stepped once per sample.
// The amp envelope runs curved (power = transient gravity); the filter envelope runs straight.
struct VoiceEnvelope
{
    enum Stage { idle = 0, attack = 1, decay = 2, sustainStage = 3, release = 4 };

    int stage = idle;
    double sampleRate = 44100.0;
    float attackTime = 0.02f;  // seconds
    float decayTime = 0.2f;    // seconds
    float releaseTime = 0.5f;  // seconds
    float sustain = 0.8f;
    float time = 0.0f;
    float level = 0.0f;
    float releaseStart = 0.0f;

    void setSampleRate (double rate) noexcept { sampleRate = rate; }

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

    float next (bool curved, float power) noexcept
    {
        const float dt = (float) (1.0 / sampleRate);
        const float exponent = std::clamp (1.0f / power, 0.1f, 10.0f);
        auto shape = [curved, exponent] (float x) { return curved ? std::pow (x, exponent) : x; };

        switch (stage)
        {
            case attack:
            {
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
};
