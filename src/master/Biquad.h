#pragma once

#include <array>

// Second-order section in transposed direct form II. Coefficients come from the
// framework's designs ({b0, b1, b2, a0, a1, a2}) and are copied in, so a change of
// cutoff on the audio thread never allocates.
struct Biquad
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float s1 = 0.0f, s2 = 0.0f;

    void setCoefficients (const std::array<float, 6>& c) noexcept
    {
        const float inv = c[3] != 0.0f ? 1.0f / c[3] : 1.0f;
        b0 = c[0] * inv;
        b1 = c[1] * inv;
        b2 = c[2] * inv;
        a1 = c[4] * inv;
        a2 = c[5] * inv;
    }

    void reset() noexcept { s1 = s2 = 0.0f; }

    float process (float x) noexcept
    {
        const float y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }
};
