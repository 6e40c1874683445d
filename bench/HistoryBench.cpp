/*
 * Times the undo history on the message thread in three sections. Each section builds its own
 * processor, so no history carries from one section to the next. The first section times a knob
 * gesture with and without a HistoryGestureForwarder attached. The second times loading factory
 * presets in turn, along with undoing and redoing each load. The third reports the bytes a hundred
 * loads keep, and what remains once every step is undone. Presets go through a PresetManager
 * pointed at a fresh temporary folder, which is removed at the end.
 */
#include "HistoryBench.h"

#include "BenchUtil.h"
#include "core/PluginProcessor.h"
#include "editor/HistoryGestureForwarder.h"
#include "presets/PresetManager.h"
#include "sequencer/SequencerModel.h"

#include <cstdio>

namespace
{
// Every figure below is a median over five runs; the gesture figures also divide each run by
// gesturesPerRun.
constexpr int repeats = 5;
constexpr int gesturesPerRun = 2000;
constexpr int movesPerGesture = 20;
constexpr int loadsPerRun = 20;
constexpr int historyLoads = 100;

// Knobs taken in turn, so that every gesture is a step of its own (one knob in a row would merge).
const char* const knobs[] = { "cutoff", "resonance", "drive", "gain", "ampAttack", "ampRelease", "oscMix", "detuneCents" };

// A drag as the window's attachment makes it: a gesture around a run of values.
void drag (juce::RangedAudioParameter& p, int gesture)
{
    p.beginChangeGesture();
    for (int m = 0; m < movesPerGesture; ++m)
        p.setValueNotifyingHost ((float) ((gesture * 7 + m) % 100) / 100.0f);
    p.endChangeGesture();
}

// Entries beyond the user preset list are taken as factory ones, e.g. 30 entries with 4 user
// presets give 26. The result is used as a modulus below, so it must be above zero.
int factoryEntries (const PresetManager& presets) { return presets.getNumEntries() - presets.getPresetList().size(); }
}

void runHistoryBench()
{
    // Creates the message manager singleton before any processor or parameter is made.
    juce::MessageManager::getInstance();
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("zelvora-bench-history", "", false);
    folder.createDirectory();

    std::printf ("\nUndo history (message thread, median of %d runs)\n", repeats);
    {
        ZelvoraAudioProcessor processor;
        auto& tree = processor.getParameterTree();
        std::vector<juce::RangedAudioParameter*> params;
        for (const auto* id : knobs)
            params.push_back (tree.getParameter (id));

        // Gesture g moves knob g % 8. The same lambda is timed twice, first bare and then with the
        // forwarder.
        auto run = [&] { for (int g = 0; g < gesturesPerRun; ++g) drag (*params[(size_t) g % params.size()], g); };
        // The median time of one run divided by the gestures in it gives seconds per gesture, with
        // nothing recording.
        const double plain = bench::medianSeconds (repeats, run) / gesturesPerRun;
        double recorded = 0.0;
        {
            // Scoped so the forwarder exists only during the second timing. Its recorded steps
            // stay in the model's history for the count printed below.
            HistoryGestureForwarder gestures (processor, processor.getSequencerModel());
            recorded = bench::medianSeconds (repeats, run) / gesturesPerRun;
        }
        // The difference between the two timings is the recording cost of one gesture.
        std::printf ("%-48s %10.2f us without the history, %.2f us with it: %.2f us to record (%d steps kept)\n",
                     "knob gesture (20 moves)", plain * 1e6, recorded * 1e6, (recorded - plain) * 1e6,
                     processor.getSequencerModel().getHistory().numUndo());
    }

    {
        ZelvoraAudioProcessor processor;
        auto& model = processor.getSequencerModel();
        PresetManager presets (model, processor.getParameterTree(), folder);
        const int entries = factoryEntries (presets);
        int entry = 0;
        std::vector<double> loads, undos, redos;
        // Runs repeats * loadsPerRun = 100 iterations, each timing a load, its undo and its redo
        // separately in thread CPU time.
        for (int r = 0; r < repeats * loadsPerRun; ++r)
        {
            // Starts at entry 1 and wraps, e.g. with 10 entries: 1..9, 0, 1. Successive loads
            // therefore differ whenever there are two or more entries.
            entry = (entry + 1) % entries;
            double start = bench::threadCpuSeconds();
            presets.applyFactoryPreset (entry);
            loads.push_back (bench::threadCpuSeconds() - start);
            start = bench::threadCpuSeconds();
            // Redo straight after undo returns the model to the loaded preset before the next load
            // is applied.
            model.undo();
            undos.push_back (bench::threadCpuSeconds() - start);
            start = bench::threadCpuSeconds();
            model.redo();
            redos.push_back (bench::threadCpuSeconds() - start);
        }
        std::printf ("%-48s %10.3f ms undo, %.3f ms redo, %.3f ms the load itself (%d factory presets in turn)\n",
                     "preset load", bench::median (undos) * 1e3, bench::median (redos) * 1e3,
                     bench::median (loads) * 1e3, entries);
    }

    {
        ZelvoraAudioProcessor processor;
        auto& model = processor.getSequencerModel();
        PresetManager presets (model, processor.getParameterTree(), folder);
        const int entries = factoryEntries (presets);
        // A hundred loads with no undo in between fill the history. Steps the budget cannot hold
        // are counted by getNumDropped.
        for (int i = 0; i < historyLoads; ++i)
            presets.applyFactoryPreset ((i + 1) % entries);
        const auto& h = model.getHistory();
        const double mb = 1.0 / (1024.0 * 1024.0);
        std::printf ("%-48s %10.2f MB for %d steps (%d dropped), %.1f %% of the %.0f MB budget\n", "100 preset loads",
                     (double) h.getBytes() * mb, h.numUndo(), h.getNumDropped(),
                     100.0 * (double) h.getBytes() / (double) h.getBudget(), (double) h.getBudget() * mb);
        // Undoes until undo returns false, moving every kept step to the redo side, which the next
        // line measures.
        while (model.undo())
        {
        }
        std::printf ("%-48s %10.2f MB for %d redo steps (%d dropped), %.1f %% of the budget\n",
                     "  all undone (each keeps the session after it)", (double) h.getBytes() * mb, h.numRedo(),
                     h.getNumDropped(), 100.0 * (double) h.getBytes() / (double) h.getBudget());
    }
    // Removes the temporary preset folder made at the start.
    folder.deleteRecursively();
}
