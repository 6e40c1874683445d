/*
 * Shared test fixtures: a fixed 48 kHz rate, deterministic sine and noise generators, a block
 * runner for any WebEffect, thin wrappers over testsupport measurements that pick windows by start
 * and length, and a cross-correlation lag estimator. Every window helper indexes the vector
 * directly, so callers must keep start plus length inside it; the tone helpers always measure at
 * sr, whatever rate built the signal.
 */
#pragma once

#include "fxweb/WebEffect.h"
#include "support/TestSupport.h"

#include <cmath>
#include <vector>

// Signals and small measurements for the FX-web tests.
namespace fxtest
{
constexpr double sr = 48000.0;
constexpr double twoPi = 6.283185307179586;

inline std::vector<float> sine (double freq, int n, float amp = 0.5f, double rate = sr)
{
    // Sample i holds amp * sin(2 pi freq i / rate), so a signal always starts at phase zero with a
    // value of exactly 0.
    std::vector<float> v ((size_t) n);
    for (int i = 0; i < n; ++i)
        v[(size_t) i] = amp * (float) std::sin (twoPi * freq * i / rate);
    return v;
}

// Deterministic white noise in -amp..amp.
inline std::vector<float> noise (int n, float amp = 0.5f, unsigned seed = 12345u)
{
    std::vector<float> v ((size_t) n);
    unsigned s = seed;
    for (int i = 0; i < n; ++i)
    {
        // A 32-bit linear congruential step whose wrap-around comes from unsigned overflow; a
        // given seed always yields the same sequence.
        s = s * 1664525u + 1013904223u;
        // The top 24 bits give 0..16777215, and dividing by 8388608 maps them to 0..2 (just
        // under); subtracting 1 centres the range on zero before scaling by amp.
        v[(size_t) i] = amp * ((float) (s >> 8) / 8388608.0f - 1.0f);
    }
    return v;
}

// Runs an effect over whole signals in blocks.
inline void run (WebEffect& fx, std::vector<float>& l, std::vector<float>& r, int block = 256)
{
    const int n = (int) l.size();
    // The last chunk is shortened to what remains (1000 samples in blocks of 256 gives 256, 256,
    // 256, 232); r must be at least as long as l.
    for (int start = 0; start < n; start += block)
        fx.process (l.data() + start, r.data() + start, std::min (block, n - start));
}

inline double magnitude (const std::vector<float>& v, int start, int num, double freq)
{
    return testsupport::toneMagnitude (v.data() + start, num, sr, freq);
}

inline double rmsOf (const std::vector<float>& v, int start, int num)
{
    return testsupport::rms (v.data() + start, num);
}

inline float maxAbsDiff (const std::vector<float>& a, int aStart, const std::vector<float>& b, int bStart, int num)
{
    float m = 0.0f;
    for (int i = 0; i < num; ++i)
        m = std::max (m, std::abs (a[(size_t) (aStart + i)] - b[(size_t) (bStart + i)]));
    return m;
}

// Frequency from zero crossings over a window.
inline double frequencyAt (const std::vector<float>& v, int start, int num)
{
    return testsupport::zeroCrossingFrequency (v.data() + start, num, sr);
}

// Lag (in samples, fractional) of b behind a, by cross-correlation with parabolic refinement.
inline double lagOf (const std::vector<float>& a, const std::vector<float>& b, int start, int num, int maxLag)
{
    double best = -1.0e30;
    int bestLag = 0;
    std::vector<double> c ((size_t) maxLag + 1);
    for (int lag = 0; lag <= maxLag; ++lag)
    {
        double s = 0.0;
        for (int i = 0; i < num; ++i)
            s += (double) a[(size_t) (start + i)] * b[(size_t) (start + i + lag)];
        c[(size_t) lag] = s;
        if (s > best)
        {
            best = s;
            bestLag = lag;
        }
    }
    // A peak at either end of the search range has no neighbour on both sides, so the integer lag
    // is returned unrefined.
    if (bestLag == 0 || bestLag == maxLag)
        return bestLag;
    const double y0 = c[(size_t) bestLag - 1], y1 = c[(size_t) bestLag], y2 = c[(size_t) bestLag + 1];
    const double den = y0 - 2.0 * y1 + y2;
    // Vertex of the parabola through the three correlations: y0 = 1, y1 = 3, y2 = 2 give den = -3
    // and an offset of 0.5 * (-1) / -3, about 0.17, so the lag is bestLag + 0.17.
    return bestLag + (den != 0.0 ? 0.5 * (y0 - y2) / den : 0.0);
}

// Plain default values of fx0_p0 .. fx11_p3 , as the processor sends them.
inline float parameterDefault (int effect, int control)
{
    // Indexed [effect 0..11][control 0..3] with no bounds check, so callers stay inside those
    // ranges.
    static const float table[12][4] = {
        { 0, 0, 0, 0 }, { 0, 0, 0, 0 }, { 0, 0, 0, 0 }, { 0.25f, 0, 0.01f, 0 },
        { 0, 0, 0, 0 }, { 0.5f, 0.01f, 0, 0 }, { 0, 1, 0, 0 }, { 0, 0, 0, 0 },
        { 16, 1, 0, 0 }, { 0, 0, 0, 0 }, { 20, 0, 0, 0 }, { 100, 0, 0, 0 },
    };
    return table[effect][control];
}
}
