#include <gtest/gtest.h>

#include "support/PresetLoudness.h"

#include <map>

// Switching factory presets on the same material keeps the level close: each preset's loudest
// momentary loudness (EBU R128, mean of a few renders, since some presets start their voices at
// random phases) lies within a window of the others on the renderer's riff and on a held
// E2 B2 E3 chord, and the two sequence presets playing their own patterns sit in the riff's
// window. Nothing clips before the limiter.
//
// The windows are what matching by level reaches: the presets answer the two materials
// differently (Twang Bass's resonant low-pass at 308 Hz favours the riff's E1, Zelvora I plays
// two octaves down and its riff is mostly below hearing, ZelvoraSeq II's low-pass at 33 Hz
// dims the chord), so no set of levels puts them within 2 LU on both without changing how
// they sound. Before matching the spreads were 5.2 LU (riff) and 9.6 LU (chord).
namespace
{
using PresetLoudness::Material;

constexpr double riffWindowLu = 5.0;
constexpr double chordWindowLu = 8.0;
constexpr double patternOutsideRiffLu = 1.0;
constexpr int rendersPerFigure = 3;

struct Case
{
    const char* preset;
    bool sequence;
};

const Case cases[] = { { "Twang Bass", false }, { "Super Lead", false }, { "Zelvora I", false },
                       { "ZelvoraSeq I", true }, { "ZelvoraSeq II", true } };

struct Measured
{
    std::map<juce::String, double> lufs;   // by preset
    juce::String clipped;
    double lowest = HUGE_VAL, highest = -HUGE_VAL;
};

Measured measure (Material material, bool sequencesOnly = false)
{
    Measured m;
    for (const auto& c : cases)
    {
        if (sequencesOnly && ! c.sequence)
            continue;
        double sum = 0.0;
        for (int k = 0; k < rendersPerFigure; ++k)
        {
            const auto r = PresetLoudness::render (ZELVORA_RENDER_PATH, c.preset, material);
            EXPECT_EQ (r.exitCode, 0) << c.preset << " " << r.output;
            sum += PresetLoudness::momentaryMaxLufs (r.audio, r.sampleRate);
            if (PresetLoudness::healthFigure (r.output, "clips") != 0)
                m.clipped << c.preset << " (" << PresetLoudness::materialName (material) << "): " << r.output << "\n";
        }
        const double l = sum / rendersPerFigure;
        m.lufs[c.preset] = l;
        m.lowest = std::min (m.lowest, l);
        m.highest = std::max (m.highest, l);
    }
    return m;
}

juce::String table (const Measured& m)
{
    juce::String s;
    for (const auto& [name, l] : m.lufs)
        s << name << " " << juce::String (l, 1) << " LUFS; ";
    return s;
}
}

TEST (FactoryPresetLoudness, EveryPresetSitsWithTheOthersOnTheRiffAndOnAHeldChord)
{
    for (const auto& [material, window] : { std::pair { Material::riff, riffWindowLu }, { Material::chord, chordWindowLu } })
    {
        const auto m = measure (material);
        EXPECT_LE (m.highest - m.lowest, window) << PresetLoudness::materialName (material) << ": " << table (m);
        EXPECT_TRUE (m.clipped.isEmpty()) << m.clipped;
        // Audible, not matched by being silent.
        for (const auto& [name, l] : m.lufs)
            EXPECT_GT (l, -30.0) << name;
    }
}

TEST (FactoryPresetLoudness, TheSequencesOnTheirOwnPatternsSitWithTheRiff)
{
    const auto riff = measure (Material::riff);
    const auto patterns = measure (Material::pattern, true);
    EXPECT_TRUE (patterns.clipped.isEmpty()) << patterns.clipped;
    for (const auto& [name, l] : patterns.lufs)
    {
        EXPECT_LE (l, riff.highest + patternOutsideRiffLu) << name << " pattern " << l << " | riff: " << table (riff);
        EXPECT_GE (l, riff.lowest - patternOutsideRiffLu) << name << " pattern " << l << " | riff: " << table (riff);
    }
}
