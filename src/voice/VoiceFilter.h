#pragma once

#include <algorithm>
#include <cmath>

#include "voice/VoiceMath.h"

// The voice's resonant filter: a trapezoidal state-variable filter followed by a soft
// limit and a DC blocker. g and k are the tuning and damping, and h = 1 / ((k + g) g + 1),
// computed by the caller (they only change while the cutoff or Q moves).
struct VoiceFilter
{
    enum Mode { lowPass = 0, highPass = 1, bandPass = 2, notch = 3, numModes = 4 };

    static constexpr float stateLimit = 10.0f;
    static constexpr float softLimitAbove = 1.5f;
    static constexpr float dcCoefficient = 0.995f;

    float ic1 = 0.0f, ic2 = 0.0f;
    float dcPreviousInput = 0.0f, dcPreviousOutput = 0.0f;

    void resetFilter() noexcept { ic1 = ic2 = 0.0f; }
    void resetDcBlocker() noexcept { dcPreviousInput = dcPreviousOutput = 0.0f; }

    static float gainFor (float g, float k) noexcept { return 1.0f / ((k + g) * g + 1.0f); }

    float process (float x, float g, float k, float h, int mode) noexcept
    {
        const float band = h * ic1 + h * g * (x - ic2);
        const float low = h * g * ic1 + ic2 + h * g * g * (x - ic2);
        ic1 = std::clamp (2.0f * band - ic1, -stateLimit, stateLimit);
        ic2 = std::clamp (2.0f * low - ic2, -stateLimit, stateLimit);
        const float high = x - k * band - low;

        float y;
        switch (mode)
        {
            case highPass: y = high; break;
            case bandPass: y = band; break;
            case notch: y = high + low; break;
            default: y = low; break;
        }

        if (std::abs (y) > softLimitAbove)
            y = 2.0f * voicemath::tanh (y * 0.5f);

        const float out = y - dcPreviousInput + dcCoefficient * dcPreviousOutput;
        dcPreviousInput = y;
        dcPreviousOutput = out;
        return out;
    }
};
