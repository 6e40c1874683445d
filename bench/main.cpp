// zelvora-bench: speed figures, run on demand (never part of the test suite).
#include <juce_audio_processors/juce_audio_processors.h>

#include <cstring>

#include "AliasBench.h"
#include "BenchUtil.h"
#include "BrowserBench.h"
#include "EditorBench.h"
#include "FxWebBench.h"
#include "HistoryBench.h"
#include "LibraryBench.h"
#include "LoudnessBench.h"
#include "MasterBench.h"
#include "MeterBench.h"
#include "NoteValuesBench.h"
#include "PresetRenderCheck.h"
#include "ProcessorBench.h"
#include "SequencerBench.h"
#include "VoiceBench.h"

namespace
{
constexpr int benchBlock = 256;
constexpr int benchSeconds = 10;
constexpr int repeats = 5;
}

int main (int argc, char* argv[])
{
    const bool all = argc < 2;
    auto wants = [&] (const char* name) { return all || std::strcmp (argv[1], name) == 0; };

    std::printf ("48 kHz, %d-sample blocks, median of %d runs of %d s of audio\n", benchBlock, repeats, benchSeconds);
    if (wants ("processor"))
        runProcessorBench (argc >= 3 ? argv[2] : nullptr, argc >= 4 && std::strcmp (argv[3], "on") == 0);
    if (wants ("voice"))
        runVoiceBench();
    if (wants ("fxweb"))
        runFxWebBench();
    if (wants ("master"))
        runMasterBench();
    if (wants ("sequencer"))
        runSequencerBench();
    if (wants ("meter"))
        runMeterBench();
    if (wants ("notes"))
        runNoteValuesBench();
    if (wants ("history"))
        runHistoryBench();
    if (wants ("library"))
        runLibraryBench();
    if (wants ("browser"))
        runBrowserBench();
    // The oscillators' folded partials: a spectrum figure, not a speed, so only when asked for.
    if (argc >= 2 && std::strcmp (argv[1], "alias") == 0)
        runAliasBench();
    if (argc >= 2 && std::strcmp (argv[1], "presets") == 0)
        runPresetRenderCheck (argc >= 4 ? argv[2] : nullptr, argc >= 4 ? argv[3] : nullptr);
    // The factory presets' loudness on common material: a level figure, only when asked for.
    if (argc >= 4 && std::strcmp (argv[1], "loudness") == 0 && std::strcmp (argv[2], "try") == 0)
    {
        juce::StringArray extra;
        for (int i = 4; i < argc; ++i)
            extra.add (argv[i]);
        runLoudnessTry (argv[3], extra);
        return 0;
    }
    if (argc >= 2 && std::strcmp (argv[1], "loudness") == 0)
        runLoudnessBench (argc >= 4 ? argv[2] : nullptr, argc >= 4 ? argv[3] : nullptr);
    // The window needs a display, so it only runs when asked for: xvfb-run zelvora-bench editor
    if (argc >= 2 && std::strcmp (argv[1], "editor") == 0)
        runEditorBench();
    return 0;
}
