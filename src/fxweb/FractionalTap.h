#pragma once

#include <cstddef>
#include <vector>

// A fractional read position in a circular buffer, `lag` samples behind the newest written one,
// shared by both channels. Lags stay below the buffer length.
struct FractionalTap
{
    int i0 = 0, i1 = 0;
    float frac = 0.0f;

    static FractionalTap behind (int writePos, int length, double lag) noexcept
    {
        double p = (double) writePos - 1.0 - lag;
        if (p < 0.0)
            p += length;
        FractionalTap t;
        t.i0 = (int) p;
        if (t.i0 >= length)
            t.i0 -= length;
        t.i1 = t.i0 + 1 >= length ? 0 : t.i0 + 1;
        t.frac = (float) (p - (double) (int) p);
        return t;
    }

    float read (const std::vector<float>& buf) const noexcept
    {
        return buf[(std::size_t) i0] + (buf[(std::size_t) i1] - buf[(std::size_t) i0]) * frac;
    }
};
