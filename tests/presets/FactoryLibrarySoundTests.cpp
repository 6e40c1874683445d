// The whole factory library, every preset: one loudness, health over the whole range and tags
// that say what is heard. Figures from LibraryFiguresCache.h; the bench
// prints the same table (zelvora-bench loudness).
#include "LibraryFiguresCache.h"

#include "master/MasterLimiter.h"

#include <iostream>

using namespace library;

namespace
{
// Loudness: the loudest 400 ms on the riff (and a sequence's own pattern) within 1 LU of one
// target, as the mean of renders whose scatter (standard error) stays under 0.3 LU.
constexpr double targetLufs = -18.0;
constexpr double windowLu = 1.0;
constexpr double scatterCeilingLu = 0.3;
// Health: the renderer's health score never drops under 90, and nothing reaches the limiter:
// every pre-limiter peak stays under its threshold (-0.5 dBFS), on every material.
constexpr int healthFloor = 90;
const float limiterThreshold = std::pow (10.0f, MasterLimiter::thresholdDb / 20.0f);
// The walk from C1 to C4: every note sounds, none more than 12 dB under the loudest.
constexpr double walkWindowDb = 12.0;
constexpr double silenceDb = -70.0;
void expectHealthy (const PresetFigures& f, const Health& h, const char* material)
{
    const auto where = nameOf (f) + " (" + material + ")";
    EXPECT_GE (h.healthMin, healthFloor) << where;
    EXPECT_EQ (h.clips, 0) << where;
    EXPECT_LT (h.peak, limiterThreshold) << where << ": peak " << 20.0 * std::log10 (h.peak) << " dBFS";
    EXPECT_TRUE (h.finite) << where;
}
} // namespace

TEST (FactoryLibrarySound, EveryPresetSitsAtOneLoudnessOnTheRiffAndItsOwnPattern)
{
    double lowest = HUGE_VAL, highest = -HUGE_VAL;
    for (const PresetFigures& f : allFigures())
    {
        std::vector<const std::vector<double>*> measured { &f.riffLufs };
        if (f.sequence)
            measured.push_back (&f.patternLufs);
        for (const auto* renders : measured)
        {
            const double l = PresetFigures::mean (*renders);
            lowest = std::min (lowest, l);
            highest = std::max (highest, l);
            EXPECT_NEAR (l, targetLufs, windowLu) << nameOf (f) << (renders == &f.riffLufs ? " (riff)" : " (pattern)");
            EXPECT_LT (PresetFigures::scatter (*renders), scatterCeilingLu) << nameOf (f);
        }
        // Chords are not matched, but nothing there reaches the limiter either (below).
        EXPECT_GT (f.chordLufs, targetLufs - 12.0) << nameOf (f) << " is heard on a chord";
    }
    std::cout << "loudness from " << lowest << " to " << highest << " LUFS\n";
}

TEST (FactoryLibrarySound, EveryPresetStaysHealthyOnEveryMaterial)
{
    for (const PresetFigures& f : allFigures())
    {
        expectHealthy (f, f.riff, "riff");
        expectHealthy (f, f.chord, "E2 B2 E3 chord");
        expectHealthy (f, f.walk, "walk C1..C4");
        if (f.sequence)
            expectHealthy (f, f.pattern, "own pattern");
    }
}

TEST (FactoryLibrarySound, EveryNoteOfAWalkFromC1ToC4Sounds)
{
    for (const PresetFigures& f : allFigures())
    {
        const auto& w = f.walkNotesDb;
        ASSERT_EQ ((int) w.size(), walkHighest - walkLowest + 1);
        const double loudest = *std::max_element (w.begin(), w.end());
        for (size_t n = 0; n < w.size(); ++n)
        {
            EXPECT_GT (w[n], silenceDb) << nameOf (f) << ", note " << walkLowest + (int) n;
            EXPECT_GE (w[n], loudest - walkWindowDb) << nameOf (f) << ", note " << walkLowest + (int) n;
        }
    }
}

// Tags a listener can check: "mono" has next to no side signal, "wide" a clear one, "short"
// has fallen away a second into a held note, "sequenced" is the Sequence category.
constexpr double monoSideCeilingDb = -40.0, wideSideFloorDb = -30.0, shortDropFloorDb = 20.0;

TEST (FactoryLibrarySound, TagsSayWhatIsHeard)
{
    for (const PresetFigures& f : allFigures())
    {
        if (f.info.hasTag ("mono"))
            EXPECT_LT (f.sideToMidDb, monoSideCeilingDb) << nameOf (f);
        if (f.info.hasTag ("wide"))
            EXPECT_GT (f.sideToMidDb, wideSideFloorDb) << nameOf (f);
        EXPECT_FALSE (f.info.hasTag ("mono") && f.info.hasTag ("wide")) << nameOf (f);
        if (f.info.hasTag ("short"))
            EXPECT_GE (f.dropAtOneSecond, shortDropFloorDb) << nameOf (f);
    }
}

// No two presets are near copies. Each is rendered once on the riff with the same random draws
// (so start phases do not count), and two renders are as far apart as the RMS difference of their
// third-octave band levels plus that of their 20 ms level envelopes, in dB. A copy with the cutoff
// moved by 5 % stays under the floor (the largest such nudge measured 1.2, a resonant acid); the
// two closest presets of the library measured 1.8.
constexpr double distinctFloor = 1.5;

TEST (FactoryLibrarySound, NoTwoPresetsAreNearCopies)
{
    const auto all = allFigures();
    for (const PresetFigures& f : all)
        EXPECT_LT (distance (f.features, f.nudged), distinctFloor) << nameOf (f) << " with its cutoff nudged by 5 % is a copy";

    double closest = HUGE_VAL;
    std::string closestPair;
    for (size_t a = 0; a < all.size(); ++a)
        for (size_t b = a + 1; b < all.size(); ++b)
        {
            const double d = distance (all[a].get().features, all[b].get().features);
            EXPECT_GT (d, distinctFloor) << nameOf (all[a]) << " and " << nameOf (all[b]) << " are near copies";
            if (d < closest)
            {
                closest = d;
                closestPair = nameOf (all[a]) + " / " + nameOf (all[b]);
            }
        }
    std::cout << "closest pair: " << closestPair << ", distance " << closest << "\n";
}
