#pragma once

// Everything the library tests hold about one preset, from one set of renders: loudness, health
// on every material, its category's figure and the features that tell presets apart. The tests
// and the bench (zelvora-bench loudness) measure through this one function.

#include "CategoryFigures.h"

#include "presets/FactoryLibrary.h"
#include "presets/PresetDocument.h"

namespace library
{
// Renders of the riff whose loudness is averaged: at least three, and more (up to eight) while
// the random start phases' scatter of the mean (its standard error) is above 0.15 LU.
inline constexpr int riffRenders = 3, mostRiffRenders = 8;
inline constexpr double settledScatterLu = 0.15;
inline constexpr double patternSeconds = 8.0;
// The knob nudged for a near copy, and by how much.
inline constexpr double nudgeFactor = 1.05;
// Presets are compared on one render each with the same random draws, so that a difference is
// the sound's and not the start phases'.
inline constexpr juce::int64 comparisonSeed = 35;
// Every render draws its start phases (and other chances) from a seed of its own, so that the
// figures repeat from run to run; the loudness renders of one preset differ from each other.
inline constexpr juce::int64 riffSeed = 100, chordSeed = 200, walkSeed = 300, heldSeed = 400, patternSeed = 500;

struct Health
{
    float peak = 0.0f; // before the limiter
    int healthMin = -1, clips = -1;
    bool finite = true;
    void take (const Render& r)
    {
        peak = std::max (peak, r.preLimiterPeak);
        healthMin = healthMin < 0 ? r.healthMin : std::min (healthMin, r.healthMin);
        clips = std::max (clips, r.clips);
        finite = finite && r.finite;
    }
};

// What tells two renders of the riff apart: third-octave band levels (dB against the whole) and
// the level envelope in 20 ms frames (dB against its loudest, floored).
struct Features
{
    std::vector<double> bandPower, envelopePower;
    std::vector<double> bandsDb() const;
    std::vector<double> envelopeDb() const;
};
inline constexpr double lowestBandHz = 25.0;
inline constexpr int numBands = 28;          // 25 Hz .. 12.5 kHz
inline constexpr int envelopeFrame = 960;    // 20 ms
inline constexpr double envelopeFloorDb = -50.0;

inline void addFeatures (Features& f, const Render& r)
{
    const auto m = r.mono();
    const auto s = spectrogram (m, 13, 1 << 12);
    const auto power = averagePower (s);
    f.bandPower.resize (numBands, 0.0);
    for (int b = 0; b < numBands; ++b)
    {
        const double centre = lowestBandHz * std::pow (2.0, b / 3.0);
        f.bandPower[(size_t) b] += powerBetween (power, s.binHz(), centre / std::pow (2.0, 1.0 / 6.0), centre * std::pow (2.0, 1.0 / 6.0));
    }
    const auto track = levelTrackDb (m, envelopeFrame);
    f.envelopePower.resize (track.size(), 0.0);
    for (size_t i = 0; i < track.size(); ++i)
        f.envelopePower[i] += std::pow (10.0, track[i] / 10.0);
}

inline std::vector<double> Features::bandsDb() const
{
    const double all = std::accumulate (bandPower.begin(), bandPower.end(), 0.0);
    std::vector<double> d;
    for (double p : bandPower)
        d.push_back (std::max (dB (p) - dB (all), -60.0));
    return d;
}

inline std::vector<double> Features::envelopeDb() const
{
    const double loudest = envelopePower.empty() ? 0.0 : *std::max_element (envelopePower.begin(), envelopePower.end());
    std::vector<double> d;
    for (double p : envelopePower)
        d.push_back (std::max (dB (p) - dB (loudest), envelopeFloorDb));
    return d;
}

// How far apart two sounds are: the RMS difference of their band levels plus that of their
// envelopes, in dB.
inline double distance (const Features& a, const Features& b)
{
    const auto rms = [] (const std::vector<double>& x, const std::vector<double>& y) {
        double sum = 0.0;
        const size_t n = std::min (x.size(), y.size());
        for (size_t i = 0; i < n; ++i)
            sum += (x[i] - y[i]) * (x[i] - y[i]);
        return n > 0 ? std::sqrt (sum / n) : 0.0;
    };
    return rms (a.bandsDb(), b.bandsDb()) + rms (a.envelopeDb(), b.envelopeDb());
}

struct PresetFigures
{
    juce::String preset; // name or file
    PresetInfo info;
    bool sequence = false;

    std::vector<double> riffLufs, patternLufs;
    double chordLufs = 0.0;
    Health riff, chord, walk, pattern;
    std::vector<double> walkNotesDb; // each note's loudest 50 ms
    double sideToMidDb = 0.0;        // on the riff

    double brightnessHz = 0.0; // spectral centroid of the held note's first half second
    double subShare = 0.0, acidSweep = 0.0, pluckDrop = 0.0, sustain = 0.0, dropAtOneSecond = 0.0;
    Movement beating, centroid;
    Upper upper;
    PatternNotes notes;
    double stepSeconds = 0.0;

    Features features, nudged;

    static double mean (const std::vector<double>& v)
    {
        return v.empty() ? -HUGE_VAL : std::accumulate (v.begin(), v.end(), 0.0) / v.size();
    }
    // Standard error of the mean loudness.
    static double scatter (const std::vector<double>& v)
    {
        if (v.size() < 2)
            return 0.0;
        const double m = mean (v);
        double sum = 0.0;
        for (double x : v)
            sum += (x - m) * (x - m);
        return std::sqrt (sum / (v.size() - 1)) / std::sqrt ((double) v.size());
    }
};

inline std::vector<double> walkNoteLevels (const Render& r)
{
    std::vector<double> levels;
    const auto track = levelTrackDb (r.mono(), 2400); // 50 ms
    const int perSlot = (int) std::lround (walkSlotSeconds / 0.05);
    for (int n = 0; n <= walkHighest - walkLowest; ++n)
    {
        double loudest = -200.0;
        for (int i = n * perSlot; i < (n + 1) * perSlot && i < (int) track.size(); ++i)
            loudest = std::max (loudest, track[(size_t) i]);
        levels.push_back (loudest);
    }
    return levels;
}

inline PresetInfo describe (const juce::String& preset)
{
    const int index = FactoryLibrary::get().indexOf (preset);
    if (index >= 0)
        return FactoryLibrary::get().getInfo (index);
    const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile (preset);
    if (auto xml = juce::parseXML (file))
        return PresetInfo::read (*xml, file.getFileNameWithoutExtension());
    return {};
}

inline double stepSecondsOf (const juce::String& preset)
{
    constexpr double beatsPerStep[] = { 1.0, 0.5, 0.25, 0.125, 1.0 / 3.0, 1.0 / 6.0 };
    ZelvoraAudioProcessor p;
    auto& model = p.getSequencerModel();
    PresetManager::loadFactoryPresetOrFile (preset, model, p.getParameterTree());
    return beatsPerStep[juce::jlimit (0, 5, model.getNoteDivision())] * 60.0 / model.getBpm();
}

inline PresetFigures measure (const juce::String& preset)
{
    PresetFigures f;
    f.preset = preset;
    f.info = describe (preset);
    f.sequence = f.info.category == PresetDocument::sequenceCategory;

    for (int k = 0; k < riffRenders || (k < mostRiffRenders && PresetFigures::scatter (f.riffLufs) > settledScatterLu); ++k)
    {
        const auto r = render (preset, riff(), riffSeconds, false, {}, riffSeed + k);
        f.riffLufs.push_back (momentaryMaxLufs (r));
        f.riff.take (r);
        if (k == 0)
        {
            f.subShare = subShare (r);
            f.sideToMidDb = sideToMidDb (r);
        }
    }
    {
        ZelvoraAudioProcessor p;
        PresetManager::loadFactoryPresetOrFile (preset, p.getSequencerModel(), p.getParameterTree());
        const float cutoff = p.getParameterTree().getParameter (ParamIDs::cutoff)->convertFrom0to1 (
            p.getParameterTree().getParameter (ParamIDs::cutoff)->getValue());
        addFeatures (f.features, render (preset, riff(), riffSeconds, false, {}, comparisonSeed));
        addFeatures (f.nudged, render (preset, riff(), riffSeconds, false,
                                       { { ParamIDs::cutoff, (float) std::min (20000.0, cutoff * nudgeFactor) } },
                                       comparisonSeed));
    }

    const auto c = render (preset, chord(), chordSeconds, false, {}, chordSeed);
    f.chordLufs = momentaryMaxLufs (c);
    f.chord.take (c);

    const auto w = render (preset, walk(), walkSeconds, false, {}, walkSeed);
    f.walk.take (w);
    f.walkNotesDb = walkNoteLevels (w);

    const auto h = render (preset, held (heldNote, heldSeconds), heldRenderSeconds, false, {}, heldSeed);
    f.beating = reeseBeating (h);
    f.acidSweep = acidSweepOctaves (h);
    f.pluckDrop = pluckDropDb (h);
    f.dropAtOneSecond = dropAtOneSecondDb (h);
    f.upper = upperHarmonics (h);
    f.centroid = centroidMovement (h);
    f.sustain = sustainDb (h);
    f.brightnessHz = brightness (h);

    if (f.sequence)
    {
        f.stepSeconds = stepSecondsOf (preset);
        for (int k = 0; k < riffRenders || (k < mostRiffRenders && PresetFigures::scatter (f.patternLufs) > settledScatterLu); ++k)
        {
            const auto r = render (preset, {}, patternSeconds, true, {}, patternSeed + k);
            f.patternLufs.push_back (momentaryMaxLufs (r));
            f.pattern.take (r);
            if (k == 0)
                f.notes = patternNotes (r, f.stepSeconds);
        }
    }
    return f;
}
} // namespace library
