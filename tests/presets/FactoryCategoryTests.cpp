// Every factory category keeps a promise a musician can hear, checked on every preset of it. The
// figures are measured by CategoryFigures.h on renders of the whole library (LibraryFiguresCache.h):
// the renderer's riff, or A1 held for four seconds.
#include "LibraryFiguresCache.h"

#include <iostream>

using namespace library;

namespace
{
constexpr int presetsPerCategory = 6;

// Sub: most of the riff's energy is bass. The library's subs keep 93 % or more; a saw with its
// filter open keeps about a third.
constexpr double subShareFloor = 0.8;
// Reese: the detuned voices beat: the held note's level swings between 0.3 and 8 Hz by this
// much (standard deviation, dB). The library's reeses beat 0.56 to 1.6 dB; a single sine, 0.
constexpr double beatingFloorDb = 0.5;
// Acid: the resonant peak falls at least an octave within 300 ms of the note (the library's:
// 1.5 to 2.9 octaves).
constexpr double sweepFloorOctaves = 1.0;
// Pluck: 400 ms after the note starts its level is at least 20 dB under its attack.
constexpr double pluckFloorDb = 20.0;
// Growl: the upper band (400 Hz..10 kHz) keeps changing: its frame-to-frame spectral flux
// (21 ms frames, against its mean magnitude). The library's growls: 0.25 to 0.76.
constexpr double growlFluxFloor = 0.2;
// Wobble: the spectral centroid above the fundamental moves by at least this much (octaves of
// standard deviation), at a division of the tempo: at 120 BPM a rate of 120 / 60 x 2^k Hz
// within 3 %, and moving the tempo from 100 to 150 BPM moves the rate by 3/2, within 5 %.
constexpr double wobbleDepthFloorOctaves = 0.1;
constexpr double divisionTolerance = 0.03, tempoRatioTolerance = 0.05;
constexpr double slowTempo = 100.0, fastTempo = 150.0;
// Sequence: with no host notes, its own pattern starts at least 8 notes in four bars on the
// steps of its grid.
constexpr int patternNotesFloor = 8;

void expectCategorySize (const juce::String& category)
{
    int count = 0;
    for (int i = 0; i < FactoryLibrary::get().size(); ++i)
        count += FactoryLibrary::get()[i].category == category ? 1 : 0;
    EXPECT_GE (count, presetsPerCategory) << category;
}

double wobbleRate (const PresetFigures& f, double bpm)
{
    const auto h = render (f.preset, held (heldNote, heldSeconds), heldRenderSeconds, false, { { ParamIDs::bpm, (float) bpm } }, heldSeed);
    return centroidMovement (h).hz;
}

bool isTempoDivision (double hz, double bpm)
{
    for (int k = -3; k <= 4; ++k)
        if (std::abs (hz / (bpm / 60.0 * std::pow (2.0, k)) - 1.0) < divisionTolerance)
            return true;
    return false;
}
} // namespace

TEST (FactoryCategory, EveryCategoryHoldsAtLeastSixSoundsAndTheLibrarySixtyFour)
{
    for (const auto& category : PresetInfo::factoryCategories())
        expectCategorySize (category);
    EXPECT_GE (FactoryLibrary::get().size() - 1, 64) << "sounding presets, besides Init (Zero)";
}

TEST (FactoryCategory, SubsKeepTheirEnergyBelow150Hz)
{
    for (const auto* f : inCategory ("Sub"))
    {
        std::cout << nameOf (*f) << ": " << 100.0 * f->subShare << " % below " << subBelowHz << " Hz\n";
        EXPECT_GE (f->subShare, subShareFloor) << nameOf (*f);
    }
}

TEST (FactoryCategory, ReesesBeatSlowlyOnAHeldNote)
{
    for (const auto* f : inCategory ("Reese"))
    {
        std::cout << nameOf (*f) << ": beats " << f->beating.depth << " dB, strongest at " << f->beating.hz << " Hz\n";
        EXPECT_GE (f->beating.depth, beatingFloorDb) << nameOf (*f);
    }
}

TEST (FactoryCategory, AcidPeaksSweepAnOctaveWithin300ms)
{
    for (const auto* f : inCategory ("Acid"))
    {
        std::cout << nameOf (*f) << ": sweeps " << f->acidSweep << " octaves\n";
        EXPECT_GE (f->acidSweep, sweepFloorOctaves) << nameOf (*f);
    }
}

TEST (FactoryCategory, PlucksFall20dBWithin400ms)
{
    for (const auto* f : inCategory ("Pluck"))
    {
        std::cout << nameOf (*f) << ": falls " << f->pluckDrop << " dB\n";
        EXPECT_GE (f->pluckDrop, pluckFloorDb) << nameOf (*f);
    }
}

TEST (FactoryCategory, GrowlsKeepTheirUpperHarmonicsMoving)
{
    for (const auto* f : inCategory ("Growl"))
    {
        std::cout << nameOf (*f) << ": flux " << f->upper.flux << ", upper share " << f->upper.share << "\n";
        EXPECT_GE (f->upper.flux, growlFluxFloor) << nameOf (*f);
    }
}

TEST (FactoryCategory, WobblesMoveTheirCentroidWithTheTempo)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    for (const auto* f : inCategory ("Wobble"))
    {
        const double slow = wobbleRate (*f, slowTempo), fast = wobbleRate (*f, fastTempo);
        std::cout << nameOf (*f) << ": centroid moves " << f->centroid.depth << " octaves at " << f->centroid.hz << " Hz; "
                  << slow << " Hz at " << slowTempo << " BPM, " << fast << " Hz at " << fastTempo << " BPM\n";
        EXPECT_GE (f->centroid.depth, wobbleDepthFloorOctaves) << nameOf (*f);
        EXPECT_TRUE (isTempoDivision (f->centroid.hz, riffBpm)) << nameOf (*f) << ": " << f->centroid.hz << " Hz";
        EXPECT_NEAR (fast / slow, fastTempo / slowTempo, tempoRatioTolerance * fastTempo / slowTempo) << nameOf (*f);
    }
}

TEST (FactoryCategory, SequencesPlayTheirOwnPatternOnTheGrid)
{
    for (const auto* f : inCategory ("Sequence"))
    {
        std::cout << nameOf (*f) << ": " << f->notes.notes << " notes in four bars, " << f->notes.onGrid << " on the grid\n";
        EXPECT_GE (f->notes.onGrid, patternNotesFloor) << nameOf (*f);
    }
}

// Lead: a lead carries a line up the keyboard: over the walk from C1 to C4 its top octave is as
// present as its bottom one (mean note level no more than this far below).
constexpr double leadTopBelowBottomDb = 3.0;

TEST (FactoryCategory, LeadsStayPresentUpTheKeyboard)
{
    for (const auto* f : inCategory ("Lead"))
    {
        const auto& w = f->walkNotesDb;
        ASSERT_EQ (w.size(), 37u);
        const double bottom = std::accumulate (w.begin(), w.begin() + 13, 0.0) / 13.0;
        const double top = std::accumulate (w.end() - 13, w.end(), 0.0) / 13.0;
        std::cout << nameOf (*f) << ": top octave " << top - bottom << " dB against the bottom\n";
        EXPECT_GE (top - bottom, -leadTopBelowBottomDb) << nameOf (*f);
    }
}
