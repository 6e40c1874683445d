// zelvora-bench: speed figures, run on demand (never part of the test suite).
#include <juce_audio_processors/juce_audio_processors.h>

#include <cstring>

#include "BenchUtil.h"
#include "EditorBench.h"
#include "FxWebBench.h"
#include "MasterBench.h"
#include "VoiceBench.h"
#include "core/Parameters.h"
#include "core/PluginProcessor.h"

namespace
{
constexpr double benchRate = 48000.0;
constexpr int benchBlock = 256;
constexpr int benchSeconds = 10;
constexpr int repeats = 5;

void setPlain (ZelvoraAudioProcessor& p, const juce::String& id, float value)
{
    auto* param = p.getParameterTree().getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

// processBlock of a sustained 8-note chord, at the host rate or with the 2x path.
void chordScenario (bool twoX)
{
    ZelvoraAudioProcessor p;
    p.setPlayConfigDetails (0, 2, benchRate, benchBlock);
    setPlain (p, ParamIDs::modLevel, 1.0f);
    setPlain (p, ParamIDs::masterVolume, 100.0f);
    setPlain (p, ParamIDs::cutoff, 2000.0f);
    setPlain (p, ParamIDs::ampSustain, 1.0f);
    setPlain (p, ParamIDs::gain, -12.0f);
    p.getParameterTree().getParameter (ParamIDs::osc1Wave)->setValueNotifyingHost (1.0f / 6.0f); // Saw
    p.requestOversample (twoX);
    p.prepareToPlay (benchRate, benchBlock);

    juce::AudioBuffer<float> buffer (2, benchBlock);
    juce::MidiBuffer chord;
    for (int n : { 36, 43, 48, 52, 55, 60, 64, 67 })
        chord.addEvent (juce::MidiMessage::noteOn (1, n, (juce::uint8) 100), 0);
    p.processBlock (buffer, chord);

    const int blocks = (int) (benchSeconds * benchRate / benchBlock);
    juce::MidiBuffer none;
    const double seconds = bench::medianSeconds (repeats, [&] {
        for (int b = 0; b < blocks; ++b)
            p.processBlock (buffer, none);
    });
    bench::report (twoX ? "processBlock, 8-note chord, 2x" : "processBlock, 8-note chord, 1x", seconds,
                   (long long) blocks * benchBlock, benchRate);
}
}

int main (int argc, char* argv[])
{
    const bool all = argc < 2;
    auto wants = [&] (const char* name) { return all || std::strcmp (argv[1], name) == 0; };

    std::printf ("48 kHz, %d-sample blocks, median of %d runs of %d s of audio\n", benchBlock, repeats, benchSeconds);
    if (wants ("processor"))
    {
        chordScenario (false);
        chordScenario (true);
    }
    if (wants ("voice"))
        runVoiceBench();
    if (wants ("fxweb"))
        runFxWebBench();
    if (wants ("master"))
        runMasterBench();
    // The window needs a display, so it only runs when asked for: xvfb-run zelvora-bench editor
    if (argc >= 2 && std::strcmp (argv[1], "editor") == 0)
        runEditorBench();
    return 0;
}
