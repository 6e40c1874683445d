#pragma once

// The figure each category of the library promises, measured on a render. The thresholds the
// tests hold are next to the tests (FactoryCategoryTests.cpp); this file only measures.

#include "LibraryFigures.h"

namespace library
{
// Every held-note figure plays A1 for four seconds.
inline constexpr int heldNote = 33;
inline constexpr double heldSeconds = 4.0, heldRenderSeconds = 4.5;
inline constexpr double heldHz = 55.0;

// Sub: the share of the riff's energy below 150 Hz.
inline constexpr double subBelowHz = 150.0;
inline double subShare (const Render& riffRender)
{
    const auto s = spectrogram (riffRender.mono(), 14, 1 << 13);
    const auto power = averagePower (s);
    const double all = powerBetween (power, s.binHz(), 0.0, rate / 2.0);
    return all > 0.0 ? powerBetween (power, s.binHz(), 0.0, subBelowHz) / all : 0.0;
}

// Reese: the slow beating of the held note's level between 0.3 and 8 Hz (dB of standard
// deviation, and the frequency of its strongest component), from 0.5 s to the release.
inline constexpr double beatLowHz = 0.3, beatHighHz = 8.0;
inline constexpr int beatFrame = 480; // 10 ms
inline Movement reeseBeating (const Render& heldRender)
{
    const auto track = levelTrackDb (heldRender.mono(), beatFrame, samplesAt (0.5), samplesAt (heldSeconds));
    return movementBetween (track, rate / beatFrame, beatLowHz, beatHighHz);
}

// Acid: how far (octaves) the resonant peak falls within 300 ms of the note: the frequency of
// the strongest bin above the second harmonic, frame by frame, from its highest point to its
// lowest after it, in frames within 30 dB of the loudest.
inline constexpr double sweepWindowSeconds = 0.3;
inline double acidSweepOctaves (const Render& heldRender)
{
    const auto s = spectrogram (heldRender.mono(), 11, 256, 0, samplesAt (sweepWindowSeconds + 0.05));
    std::vector<double> peakHz, level;
    for (const auto& f : s.frames)
    {
        size_t best = 0;
        double sum = 0.0;
        for (size_t k = 1; k < f.size(); ++k)
        {
            sum += f[k];
            if (k * s.binHz() > 2.5 * heldHz && k * s.binHz() < 12000.0 && (best == 0 || f[k] > f[best]))
                best = k;
        }
        peakHz.push_back (best * s.binHz());
        level.push_back (dB (sum));
    }
    const double loudest = level.empty() ? 0.0 : *std::max_element (level.begin(), level.end());
    double sweep = 0.0, highest = 0.0;
    for (size_t i = 0; i < peakHz.size(); ++i)
    {
        if (s.frameSeconds (i) > sweepWindowSeconds + 0.025 || level[i] < loudest - 30.0)
            continue;
        highest = std::max (highest, peakHz[i]);
        if (highest > 0.0 && peakHz[i] > 0.0)
            sweep = std::max (sweep, std::log2 (highest / peakHz[i]));
    }
    return sweep;
}

// Pluck: how far (dB) the held note's level has fallen 400 ms after its start, from its loudest
// 10 ms in the first 100 ms.
inline constexpr double pluckAtSeconds = 0.4;
inline double pluckDropDb (const Render& heldRender)
{
    const auto track = levelTrackDb (heldRender.mono(), beatFrame, 0, samplesAt (pluckAtSeconds + 0.02));
    if (track.size() < 42)
        return 0.0;
    const double peak = *std::max_element (track.begin(), track.begin() + 10);
    return peak - track[40];
}

// How far (dB) the held note has fallen one second in, from its loudest 10 ms in the first 100 ms.
inline double dropAtOneSecondDb (const Render& heldRender)
{
    const auto track = levelTrackDb (heldRender.mono(), beatFrame, 0, samplesAt (1.02));
    if (track.size() < 101)
        return 0.0;
    return *std::max_element (track.begin(), track.begin() + 10) - track[100];
}

// Growl: the share of the held note's energy above 400 Hz, and the spectral flux there: the
// mean change of the upper band's magnitude spectrum from one 21 ms frame to the next, against
// its mean magnitude (0 for a steady tone).
inline constexpr double upperFromHz = 400.0, upperToHz = 10000.0;
struct Upper
{
    double share = 0.0, flux = 0.0;
};
inline Upper upperHarmonics (const Render& heldRender)
{
    const auto s = spectrogram (heldRender.mono(), 11, 1024, samplesAt (0.3), samplesAt (heldSeconds));
    const auto power = averagePower (s);
    Upper u;
    const double all = powerBetween (power, s.binHz(), 0.0, rate / 2.0);
    u.share = all > 0.0 ? powerBetween (power, s.binHz(), upperFromHz, rate / 2.0) / all : 0.0;
    double change = 0.0, magnitude = 0.0;
    for (size_t f = 1; f < s.frames.size(); ++f)
        for (size_t k = 1; k < s.frames[f].size(); ++k)
            if (k * s.binHz() >= upperFromHz && k * s.binHz() < upperToHz)
            {
                const double a = std::sqrt ((double) s.frames[f][k]), b = std::sqrt ((double) s.frames[f - 1][k]);
                change += std::abs (a - b);
                magnitude += 0.5 * (a + b);
            }
    u.flux = magnitude > 0.0 ? change / magnitude : 0.0;
    return u;
}

// Wobble: the movement of the spectral centroid above the fundamental (100 Hz up) on the held
// note (octaves of standard deviation, and its strongest frequency between 0.25 and 16 Hz),
// from 0.5 s to the release.
inline constexpr double centroidFromHz = 100.0;
inline Movement centroidMovement (const Render& heldRender)
{
    const int hop = 480;
    const auto s = spectrogram (heldRender.mono(), 11, hop, samplesAt (0.5), samplesAt (heldSeconds));
    std::vector<double> track;
    for (const auto& f : s.frames)
    {
        double weighted = 0.0, sum = 0.0;
        for (size_t k = 1; k < f.size(); ++k)
            if (k * s.binHz() >= centroidFromHz)
            {
                weighted += k * s.binHz() * f[k];
                sum += f[k];
            }
        track.push_back (std::log2 (std::max (sum > 0.0 ? weighted / sum : 1.0, 1.0)));
    }
    return movementBetween (track, rate / hop, 0.25, 16.0);
}

// Lead: the held note's level one second in against its loudest (dB, 0 when it holds), and the
// share of its energy above 400 Hz.
inline double sustainDb (const Render& heldRender)
{
    const auto track = levelTrackDb (heldRender.mono(), beatFrame, 0, samplesAt (1.1));
    if (track.size() < 101)
        return -100.0;
    return track[100] - *std::max_element (track.begin(), track.end());
}

// Lead: the spectral centroid (Hz) of the held note's first half second.
inline double brightness (const Render& heldRender)
{
    const auto s = spectrogram (heldRender.mono(), 12, 1024, 0, samplesAt (0.5));
    const auto power = averagePower (s);
    double weighted = 0.0, sum = 0.0;
    for (size_t k = 1; k < power.size(); ++k)
    {
        weighted += k * s.binHz() * power[k];
        sum += power[k];
    }
    return sum > 0.0 ? weighted / sum : 0.0;
}

// Sequence: the notes the pattern started in its first four bars, and how many of them start
// on a step of the pattern's grid (within a millisecond).
struct PatternNotes
{
    int notes = 0, onGrid = 0;
};
inline PatternNotes patternNotes (const Render& patternRender, double stepSeconds)
{
    PatternNotes p;
    const double fourBars = 16.0 * 60.0 / patternRender.bpm;
    for (const auto& n : patternRender.played)
    {
        const double t = (double) (n.sample + n.alignedBy) / rate;
        if (! n.isNoteOn || t >= fourBars)
            continue;
        ++p.notes;
        const double steps = t / stepSeconds;
        if (std::abs (steps - std::round (steps)) * stepSeconds < 0.001)
            ++p.onGrid;
    }
    return p;
}
} // namespace library
