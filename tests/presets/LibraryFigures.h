#pragma once

// What the library tests and the bench measure on a render: loudness (EBU R128 momentary
// maximum, libebur128), spectra and level tracks, and the figure each category promises.

#include "LibraryRender.h"

#include <ebur128.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cmath>
#include <complex>
#include <memory>
#include <numeric>
#include <vector>

namespace library
{
inline double dB (double power) { return 10.0 * std::log10 (std::max (power, 1.0e-20)); }

// The loudest 400 ms momentary loudness (LUFS), read every 100 ms.
inline double momentaryMaxLufs (const Render& r)
{
    std::unique_ptr<ebur128_state, void (*) (ebur128_state*)> state (
        ebur128_init (2, (unsigned long) rate, EBUR128_MODE_M), [] (ebur128_state* s) { ebur128_destroy (&s); });
    if (state == nullptr || r.size() == 0)
        return -HUGE_VAL;
    const int hop = (int) std::lround (rate * 0.1), window = (int) std::lround (rate * 0.4);
    std::vector<float> frames ((size_t) hop * 2);
    double loudest = -HUGE_VAL;
    for (int start = 0; start < r.size(); start += hop)
    {
        const int n = std::min (hop, r.size() - start);
        for (int i = 0; i < n; ++i)
        {
            frames[(size_t) (2 * i)] = r.left[(size_t) (start + i)];
            frames[(size_t) (2 * i + 1)] = r.right[(size_t) (start + i)];
        }
        ebur128_add_frames_float (state.get(), frames.data(), (size_t) n);
        double m = -HUGE_VAL;
        if (start + n >= window && ebur128_loudness_momentary (state.get(), &m) == EBUR128_SUCCESS)
            loudest = std::max (loudest, m);
    }
    return loudest;
}

// Short-time power spectra of a signal: Hann frames of 2^order samples every `hop` samples.
struct Spectrogram
{
    int size = 0, hop = 0;
    std::vector<std::vector<float>> frames; // power per bin, 0 .. size / 2
    double binHz() const { return rate / size; }
    double frameSeconds (size_t f) const { return ((double) f * hop + size / 2) / rate; }
};

inline Spectrogram spectrogram (const std::vector<float>& x, int order, int hop, int from = 0, int to = -1)
{
    Spectrogram s;
    s.size = 1 << order;
    s.hop = hop;
    if (to < 0 || to > (int) x.size())
        to = (int) x.size();
    juce::dsp::FFT fft (order);
    std::vector<float> window ((size_t) s.size), data ((size_t) s.size * 2);
    for (int i = 0; i < s.size; ++i)
        window[(size_t) i] = 0.5f - 0.5f * std::cos (2.0f * juce::MathConstants<float>::pi * i / s.size);
    for (int start = from; start + s.size <= to; start += hop)
    {
        std::fill (data.begin(), data.end(), 0.0f);
        for (int i = 0; i < s.size; ++i)
            data[(size_t) i] = x[(size_t) (start + i)] * window[(size_t) i];
        fft.performFrequencyOnlyForwardTransform (data.data());
        std::vector<float> power ((size_t) s.size / 2 + 1);
        for (size_t k = 0; k < power.size(); ++k)
            power[k] = data[k] * data[k];
        s.frames.push_back (std::move (power));
    }
    return s;
}

inline std::vector<double> averagePower (const Spectrogram& s)
{
    std::vector<double> sum ((size_t) s.size / 2 + 1, 0.0);
    for (const auto& f : s.frames)
        for (size_t k = 0; k < f.size(); ++k)
            sum[k] += f[k];
    for (auto& v : sum)
        v /= std::max<size_t> (1, s.frames.size());
    return sum;
}

inline double powerBetween (const std::vector<double>& power, double binHz, double lo, double hi)
{
    double sum = 0.0;
    for (size_t k = 1; k < power.size(); ++k)
        if (k * binHz >= lo && k * binHz < hi)
            sum += power[k];
    return sum;
}

// Level of consecutive frames of `frame` samples (RMS, dB), from `from` to `to`.
inline std::vector<double> levelTrackDb (const std::vector<float>& x, int frame, int from = 0, int to = -1)
{
    if (to < 0 || to > (int) x.size())
        to = (int) x.size();
    std::vector<double> track;
    for (int start = from; start + frame <= to; start += frame)
    {
        double sum = 0.0;
        for (int i = 0; i < frame; ++i)
            sum += (double) x[(size_t) (start + i)] * x[(size_t) (start + i)];
        track.push_back (dB (sum / frame));
    }
    return track;
}

// Side against mid energy over a render, dB: far below zero for a mono sound.
inline double sideToMidDb (const Render& r)
{
    double side = 0.0, mid = 0.0;
    for (int i = 0; i < r.size(); ++i)
    {
        const double m = 0.5 * (r.left[(size_t) i] + r.right[(size_t) i]), s = 0.5 * (r.left[(size_t) i] - r.right[(size_t) i]);
        mid += m * m;
        side += s * s;
    }
    return dB (side) - dB (mid);
}

// The strongest sinusoidal movement of a track sampled at `frameRate`, between lo and hi Hz:
// its frequency and the standard deviation of the track's content in that band.
struct Movement
{
    double hz = 0.0, depth = 0.0;
};

inline Movement movementBetween (std::vector<double> track, double frameRate, double lo, double hi)
{
    Movement m;
    const size_t n = track.size();
    if (n < 8)
        return m;
    // Remove the straight line through the track, so a slow drift is not read as movement.
    double meanT = (n - 1) / 2.0, meanY = std::accumulate (track.begin(), track.end(), 0.0) / n, sxy = 0.0, sxx = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        sxy += (i - meanT) * (track[i] - meanY);
        sxx += (i - meanT) * (i - meanT);
    }
    const double slope = sxx > 0.0 ? sxy / sxx : 0.0;
    for (size_t i = 0; i < n; ++i)
        track[i] -= meanY + slope * (i - meanT);

    // A plain DFT on a fine grid of frequencies: tracks are a few hundred points long.
    double bandPower = 0.0, best = 0.0;
    const double step = frameRate / (4.0 * n); // four points per DFT bin
    for (double f = lo; f <= hi; f += step)
    {
        std::complex<double> sum {};
        for (size_t i = 0; i < n; ++i)
            sum += track[i] * std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * f * i / frameRate);
        const double p = std::norm (sum);
        bandPower += p;
        if (p > best)
        {
            best = p;
            m.hz = f;
        }
    }
    // Parseval over the grid (four points per bin): the variance the band holds.
    m.depth = std::sqrt (2.0 * bandPower / 4.0) / n;
    return m;
}

inline int samplesAt (double seconds) { return (int) std::lround (seconds * rate); }
} // namespace library
