#pragma once

#include <array>
#include <cmath>

// Second-order section in transposed direct form II. Coefficients come from the
// framework's designs ({b0, b1, b2, a0, a1, a2}) and are copied in, so a change of
// cutoff on the audio thread never allocates. The recursion runs in double precision: in
// float, the always-on 20 Hz high-pass at 48 kHz (poles a hair from 1) amplifies its own
// rounding into a low rumble some 80 dB under the signal, heard on every held note.
// A state that has decayed far below hearing is set to zero, as float states flush to zero on
// their own: a tail then ends in exact silence, which the idle skip relies on.
struct Biquad
{
    static constexpr double settledBelow = 1.0e-20;

    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double s1 = 0.0, s2 = 0.0;

    void setCoefficients (const std::array<float, 6>& c) noexcept
    {
        const double inv = c[3] != 0.0f ? 1.0 / (double) c[3] : 1.0;
        b0 = c[0] * inv;
        b1 = c[1] * inv;
        b2 = c[2] * inv;
        a1 = c[4] * inv;
        a2 = c[5] * inv;
    }

    void reset() noexcept { s1 = s2 = 0.0; }

    float process (float input) noexcept
    {
        const double x = input;
        const double y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        if (std::abs (s1) < settledBelow && std::abs (s2) < settledBelow)
            s1 = s2 = 0.0;
        return (float) y;
    }
};
