#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <utility>
#include <vector>

// How far a held note's folded partials sit under its fundamental: 16384 samples under a
// four-term Blackman-Harris window, the energy below 20 kHz that lies more than 25 Hz from
// every harmonic of the note (DC included), against the energy within 25 Hz of the
// fundamental, in dB. A band-limited saw reads about -91 dB: the window's own floor.
// Shared by the oscillator tests and the bench.
namespace aliasfigure
{
constexpr int order = 14;
constexpr int length = 1 << order;
constexpr double harmonicHalfWidthHz = 25.0;
constexpr double topHz = 20000.0;
constexpr double startSeconds = 0.03; // into the note: past the attack

// In double precision: a float transform's own rounding sits near -80 dB.
inline void transform (std::vector<std::complex<double>>& a)
{
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (a[i], a[j]);
    }
    const double pi = 3.14159265358979323846;
    for (size_t len = 2; len <= n; len <<= 1)
    {
        for (size_t i = 0; i < n; i += len)
            for (size_t k = 0; k < len / 2; ++k)
            {
                const std::complex<double> w = std::polar (1.0, -2.0 * pi * (double) k / (double) len);
                const auto u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
    }
}

inline double aliasDb (const float* samples, double sampleRate, double f0)
{
    const double pi = 3.14159265358979323846;
    std::vector<std::complex<double>> data ((size_t) length);
    for (int i = 0; i < length; ++i)
    {
        const double x = 2.0 * pi * i / length;
        const double w = 0.35875 - 0.48829 * std::cos (x) + 0.14128 * std::cos (2.0 * x) - 0.01168 * std::cos (3.0 * x);
        data[(size_t) i] = w * samples[i];
    }
    transform (data);

    double fundamental = 0.0, folded = 0.0;
    const double binHz = sampleRate / length;
    for (int bin = 0; bin <= length / 2 && bin * binHz < topHz; ++bin)
    {
        const double hz = bin * binHz;
        const double energy = std::norm (data[(size_t) bin]);
        const double nearest = std::round (hz / f0) * f0;
        if (std::abs (hz - nearest) <= harmonicHalfWidthHz)
        {
            if (std::abs (hz - f0) <= harmonicHalfWidthHz)
                fundamental += energy;
        }
        else
            folded += energy;
    }
    return 10.0 * std::log10 (std::max (folded, 1e-30) / std::max (fundamental, 1e-30));
}
} // namespace aliasfigure
