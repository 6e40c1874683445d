/*
 * Measures the factory library in thread CPU time. It times the first read of the program list and
 * the first description, and constructing a processor with and without the library installed as
 * its program source. It then loads every factory preset into one prepared instance for five
 * rounds and sums the compressed and raw sizes of the embedded data. The program source is set
 * through a static call, so it is reset to empty before returning, leaving later instances
 * unaffected.
 */
#include "LibraryBench.h"

#include "BenchUtil.h"

#include <juce_events/juce_events.h>

#include "core/PluginProcessor.h"
#include "presets/FactoryLibrary.h"
#include "presets/FactoryPresetData.h"
#include "presets/PresetManager.h"
#include "sequencer/SequencerModel.h"

namespace
{
constexpr int constructions = 21;
constexpr int loadRounds = 5;

double ms (double seconds) { return seconds * 1000.0; }

double constructionMedian()
{
    // Each sample constructs and destroys one processor, so the median covers both.
    return bench::medianSeconds (constructions, [] { ZelvoraAudioProcessor p; });
}
}

void runLibraryBench()
{
    const juce::ScopedJuceInitialiser_GUI juce;
    std::printf ("\nFactory library (thread CPU time)\n");

    // The first use of the list reads only the embedded paths; descriptions wait for the browser.
    const double listStart = bench::threadCpuSeconds();
    // The list is timed before any description is asked for; reversing the two timings would move
    // the full read into the list figure.
    const auto& library = FactoryLibrary::get();
    const auto names = library.getProgramNames();
    const double listFirst = bench::threadCpuSeconds() - listStart;
    const double infoStart = bench::threadCpuSeconds();
    library.getInfo (0);
    const double infoFirst = bench::threadCpuSeconds() - infoStart;
    std::printf ("  %d presets: first program list %.3f ms; first description (reads all) %.2f ms\n", library.size(),
                 ms (listFirst), ms (infoFirst));

    // An instance without and with the library as its program list (what the plug-in entry installs).
    ZelvoraAudioProcessor::setProgramSource ({});
    const double bare = constructionMedian();
    // Set before timing, so every instance built inside constructionMedian sees the names and the
    // build function.
    ZelvoraAudioProcessor::setProgramSource ({ names, &FactoryLibrary::buildProgram });
    const double withLibrary = constructionMedian();
    std::printf ("  constructing an instance: %.2f ms without the program list, %.2f ms with it (median of %d)\n",
                 ms (bare), ms (withLibrary), constructions);

    // Every factory preset loaded on the message thread, as the preset box and the arrows do.
    ZelvoraAudioProcessor p;
    // Set up as 48 kHz stereo with 256-sample blocks and prepared before the loads, so the loads
    // run against a prepared instance.
    p.setPlayConfigDetails (0, 2, 48000.0, 256);
    p.prepareToPlay (48000.0, 256);
    std::vector<double> loads;
    // Collects loadRounds times library.size() timings; the max_element below needs at least one.
    for (int round = 0; round < loadRounds; ++round)
        for (int i = 0; i < library.size(); ++i)
        {
            const double start = bench::threadCpuSeconds();
            PresetManager::applyFactoryPreset (i, p.getSequencerModel(), p.getParameterTree());
            loads.push_back (bench::threadCpuSeconds() - start);
        }
    std::printf ("  loading a factory preset on the message thread: median %.2f ms, slowest %.2f ms (%d loads)\n",
                 ms (bench::median (loads)), ms (*std::max_element (loads.begin(), loads.end())), (int) loads.size());

    size_t packed = 0, unpacked = 0;
    for (int i = 0; i < FactoryPresetData::size(); ++i)
    {
        // size is the compressed byte count and originalSize the unpacked one, summed over every
        // embedded entry.
        packed += FactoryPresetData::begin()[i].size;
        unpacked += FactoryPresetData::begin()[i].originalSize;
    }
    std::printf ("  embedded: %.0f KB compressed (%.0f KB of preset files)\n", packed / 1024.0, unpacked / 1024.0);
    ZelvoraAudioProcessor::setProgramSource ({});
}
