/*
 * Prints the library figures table. library::measure renders each named preset and returns its
 * PresetFigures, and printRow turns them into one line. printTable then adds the loudness spread
 * over riffs and patterns, and the closest pair of presets by feature distance. runLoudnessBench
 * passes every library entry from index 1 on. runLoudnessTry passes the named presets and asks for
 * the extra verbose lines. The JUCE GUI initialiser lives inside printTable for as long as the
 * table takes.
 */
#include "LoudnessBench.h"

#include "../tests/presets/PresetFigures.h"

#include <juce_events/juce_events.h>

#include <cstdio>

namespace
{
// A zero peak would take log10 of zero, so silence prints -999 dB; a peak of 0.5 gives about
// -6.02.
double peakDb (float peak) { return peak > 0.0f ? 20.0 * std::log10 ((double) peak) : -999.0; }

// The category's own figure, as the library tests read it.
juce::String categoryFigure (const library::PresetFigures& f)
{
    // Categories are matched as exact strings; any other category prints an empty figure.
    const auto& c = f.info.category;
    if (c == "Sub")
        return juce::String (100.0 * f.subShare, 1) + " % below 150 Hz";
    if (c == "Reese")
        return "beats " + juce::String (f.beating.depth, 2) + " dB at " + juce::String (f.beating.hz, 2) + " Hz";
    if (c == "Acid")
        return "sweep " + juce::String (f.acidSweep, 2) + " oct";
    if (c == "Pluck")
        return "falls " + juce::String (f.pluckDrop, 1) + " dB";
    if (c == "Growl")
        return "upper " + juce::String (100.0 * f.upper.share, 1) + " %, flux " + juce::String (f.upper.flux, 3);
    if (c == "Wobble")
        return "centroid " + juce::String (f.centroid.depth, 2) + " oct at " + juce::String (f.centroid.hz, 2) + " Hz";
    if (c == "Sequence")
        return juce::String (f.notes.notes) + " notes, " + juce::String (f.notes.onGrid) + " on the grid";
    if (c == "Lead")
        return "holds " + juce::String (f.sustain, 1) + " dB, upper " + juce::String (100.0 * f.upper.share, 1) + " %";
    return {};
}

void printRow (const library::PresetFigures& f)
{
    using library::PresetFigures;
    const auto& w = f.walkNotesDb;
    // Loudest walk note minus quietest, e.g. notes at -20, -14 and -17 dB give 6. An empty walk
    // gives 0.
    const double walkSpread = w.empty() ? 0.0 : *std::max_element (w.begin(), w.end()) - *std::min_element (w.begin(), w.end());
    // The pattern's health counts only for presets with a sequence; for the others, 100 enters the
    // minimum in its place.
    const int healthMin = std::min ({ f.riff.healthMin, f.chord.healthMin, f.walk.healthMin,
                                      f.sequence ? f.pattern.healthMin : 100 });
    // For presets without a sequence, the pattern loudness and pattern peak columns print "-".
    std::printf ("%-9s %-18s %6.2f %4.2f %7s %6.1f | peak %5.1f %5.1f %5.1f %5s | health %3d walk %4.1f side %6.1f | %s | %s\n",
                 f.info.category.toRawUTF8(), f.info.name.toRawUTF8(), PresetFigures::mean (f.riffLufs),
                 PresetFigures::scatter (f.riffLufs),
                 f.sequence ? juce::String (PresetFigures::mean (f.patternLufs), 2).toRawUTF8() : "-", f.chordLufs,
                 peakDb (f.riff.peak), peakDb (f.chord.peak), peakDb (f.walk.peak),
                 f.sequence ? juce::String (peakDb (f.pattern.peak), 1).toRawUTF8() : "-", healthMin, walkSpread,
                 f.sideToMidDb, categoryFigure (f).toRawUTF8(), f.info.tags.joinIntoString (" ").toRawUTF8());
}

void printTable (const juce::StringArray& presets, bool verbose)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    std::printf ("\nLibrary figures: riff loudness = loudest momentary loudness (EBU R128, 400 ms), LUFS, mean of %d "
                 "renders, and its standard error; pattern (Sequence, SEQ) and the held E2 B2 E3 chord likewise;\n"
                 "peaks before the limiter (dBFS) on riff, chord, walk C1..C4, pattern; lowest health; walk: loudest "
                 "note over quietest (dB); side against mid on the riff (dB); the category's figure; tags\n",
                 library::riffRenders);
    std::printf ("%-9s %-18s %6s %4s %7s %6s\n", "category", "preset", "riff", "se", "pattern", "chord");
    // Starting from the opposite extremes lets the first loudness seen set both the lowest and the
    // highest.
    double lowest = HUGE_VAL, highest = -HUGE_VAL;
    std::vector<std::pair<juce::String, library::Features>> all;
    for (const auto& preset : presets)
    {
        const auto f = library::measure (preset);
        printRow (f);
        // A preset without a sequence yields HUGE_VAL for its pattern, which the test skips, so
        // only real loudness values move the spread.
        for (double l : { library::PresetFigures::mean (f.riffLufs), f.sequence ? library::PresetFigures::mean (f.patternLufs) : HUGE_VAL })
            if (l != HUGE_VAL)
            {
                lowest = std::min (lowest, l);
                highest = std::max (highest, l);
            }
        // Each preset's features are kept by name for the pairwise search after the table.
        all.push_back ({ f.info.name, f.features });
        // Printed under each row: how far the features move for a nudged cutoff, beside the
        // brightness.
        std::printf ("%28s nudged cutoff: distance %.2f, brightness %.0f Hz\n", "", library::distance (f.features, f.nudged),
                     f.brightnessHz);
        if (verbose)
        {
            std::printf ("%28s all figures: sub %.3f, beats %.2f dB at %.2f Hz, sweep %.2f oct, falls %.1f dB, upper %.3f flux %.3f, "
                         "centroid %.2f oct at %.2f Hz, holds %.1f dB\n", "", f.subShare, f.beating.depth, f.beating.hz, f.acidSweep,
                         f.pluckDrop, f.upper.share, f.upper.flux, f.centroid.depth, f.centroid.hz, f.sustain);
            std::printf ("%28s walk C1..C4 (dB):", "");
            for (double l : f.walkNotesDb)
                std::printf (" %.0f", l);
            std::printf ("\n");
        }
        // Flushed after each preset, so rows appear as each render finishes rather than all at the
        // end.
        std::fflush (stdout);
    }
    std::printf ("loudness spread (riff and patterns): %.2f LU, from %.2f to %.2f LUFS\n", highest - lowest, lowest, highest);

    double closest = HUGE_VAL;
    juce::String pair;
    // Visits every unordered pair once, with b after a. The strict test keeps the first pair found
    // when distances tie.
    for (size_t a = 0; a < all.size(); ++a)
        for (size_t b = a + 1; b < all.size(); ++b)
            if (const double d = library::distance (all[a].second, all[b].second); d < closest)
            {
                closest = d;
                pair = all[a].first + " / " + all[b].first;
            }
    // With fewer than two presets there is no pair, so the line is left out.
    if (all.size() > 1)
        std::printf ("closest pair: %s, distance %.2f\n", pair.toRawUTF8(), closest);
}
} // namespace

void runLoudnessBench (const char*, const char*)
{
    juce::StringArray presets;
    // Passes names taken from the library, so measure receives preset names rather than files;
    // mode and directory are not read.
    for (int i = 1; i < FactoryLibrary::get().size(); ++i) // not "Init (Zero)"
        presets.add (FactoryLibrary::get()[i].name);
    printTable (presets, false);
}

void runLoudnessTry (const char* preset, const juce::StringArray& extra)
{
    // The first preset leads, followed by the extra ones in the order given.
    juce::StringArray presets { preset };
    presets.addArray (extra);
    printTable (presets, true);
}
