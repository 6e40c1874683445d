/*
 * Times the whole processor for one scenario, then compares the engine with its shortcuts on and
 * off. `measure` builds a fresh processor and, for the chord workload, sets the held saw patch
 * through the parameter tree. It sets the oversampling request and the shortcut switches on the
 * processor and on every voice before `prepareToPlay`. It then plays the chord once and lets it
 * settle. It returns the median of five timed ten-second runs. `runProcessorBench` measures each
 * scenario once as listed and once with shortcuts off, and prints one row of figures for each.
 */
#include "ProcessorBench.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstring>

#include "BenchUtil.h"
#include "core/Parameters.h"
#include "core/PluginProcessor.h"

namespace
{
constexpr double benchRate = 48000.0;
constexpr int benchBlock = 256;
constexpr int benchSeconds = 10;
constexpr int repeats = 5;
constexpr double settleSeconds = 5.0; // past the attack, and long enough for an idle instrument to go quiet

void setPlain (ZelvoraAudioProcessor& p, const juce::String& id, float value)
{
    auto* param = p.getParameterTree().getParameter (id);
    // Takes the value in the parameter's own units and maps it through its range to the normalised
    // 0..1 value that the host interface carries.
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

enum class Workload { idle, chord };

struct Scenario
{
    const char* name;
    Workload workload;
    int unison;
    bool twoX;
    bool shortcuts = true; // idle skip, steady control, shared oscillator registers
};

// A held saw patch: both oscillators saw, sustain full, the level under the limiter.
void sawPatch (ZelvoraAudioProcessor& p, int unison)
{
    setPlain (p, ParamIDs::modLevel, 1.0f);
    setPlain (p, ParamIDs::masterVolume, 100.0f);
    setPlain (p, ParamIDs::cutoff, 2000.0f);
    setPlain (p, ParamIDs::ampSustain, 1.0f);
    setPlain (p, ParamIDs::gain, -12.0f);
    setPlain (p, ParamIDs::osc1Wave, 1.0f); // Saw
    setPlain (p, ParamIDs::osc2Wave, 1.0f);
    setPlain (p, ParamIDs::unisonCount, (float) unison);
    setPlain (p, ParamIDs::unisonDetune, 12.0f);
    setPlain (p, ParamIDs::unisonSpread, 0.7f);
}

double measure (const Scenario& s)
{
    ZelvoraAudioProcessor p;
    p.setPlayConfigDetails (0, 2, benchRate, benchBlock);
    // The idle workload keeps every parameter at its default.
    if (s.workload == Workload::chord)
        sawPatch (p, s.unison);
    p.requestOversample (s.twoX);
    // All three shortcuts follow the one flag, so the off column turns off idle skip here, and
    // steady control and shared registers in each voice below.
    p.setIdleSkipEnabled (s.shortcuts);
    for (int v = 0; v < p.getSynth().getVoiceCount(); ++v)
    {
        p.getSynth().getSynthVoice (v)->setSteadyShortcut (s.shortcuts);
        p.getSynth().getSynthVoice (v)->setSharedRegisters (s.shortcuts);
    }
    p.prepareToPlay (benchRate, benchBlock);

    juce::AudioBuffer<float> buffer (2, benchBlock);
    juce::MidiBuffer chord, none;
    if (s.workload == Workload::chord)
        for (int n : { 36, 43, 48, 52, 55, 60, 64, 67 })
            chord.addEvent (juce::MidiMessage::noteOn (1, n, (juce::uint8) 100), 0);
    // Every chord note starts at sample 0 of the first block. For the idle workload this buffer is
    // empty.
    p.processBlock (buffer, chord);
    // 5 s × 48000 / 256 = 937.5, truncated to 937 settling blocks.
    for (int b = 0; b < (int) (settleSeconds * benchRate / benchBlock); ++b)
        p.processBlock (buffer, none);

    // 10 s × 48000 / 256 = 1875 blocks exactly, so no audio is lost to truncation.
    const int blocks = (int) (benchSeconds * benchRate / benchBlock);
    return bench::medianSeconds (repeats, [&] {
        for (int b = 0; b < blocks; ++b)
            p.processBlock (buffer, none);
    });
}
} // namespace

void runProcessorBench (const char* only, bool onlyShortcutsOn)
{
    // 1875 blocks × 256 = 480000 samples, the count each timed run actually renders.
    const long long samples = (long long) (benchSeconds * benchRate / benchBlock) * benchBlock;
    const Scenario scenarios[] = {
        { "processBlock, idle instrument (no notes)", Workload::idle, 1, false },
        { "processBlock, 8 voices saw, unison 1", Workload::chord, 1, false },
        { "processBlock, 8 voices saw, unison 8", Workload::chord, 8, false },
        { "processBlock, 8 voices saw, 2x, unison 1", Workload::chord, 1, true },
    };
    // Each row with the engine's shortcuts and without them (every block runs the whole chain,
    // every control steps per sample, each oscillator has a register of its own), in one run.
    std::printf ("%-48s %26s %26s %7s\n", "", "shortcuts on", "shortcuts off", "on/off");
    // Each scenario is taken by copy because the array is const, and the copy's shortcuts flag is
    // switched off below.
    for (auto s : scenarios)
    {
        // Case-sensitive substring match: "unison 8" selects only the third row.
        if (only != nullptr && std::strstr (s.name, only) == nullptr)
            continue;
        const double on = measure (s);
        s.shortcuts = false;
        // With `onlyShortcutsOn`, the second column repeats the first and the ratio prints as
        // 1.00.
        const double off = onlyShortcutsOn ? on : measure (s);
        // Share of real time used. For example, 0.05 s for 10 s of audio gives 0.5 % of one core.
        const auto percent = [samples] (double seconds) { return seconds / ((double) samples / benchRate) * 100.0; };
        // For example, 0.048 s over 480000 samples gives 0.048e9 / 480000 = 100 ns per sample.
        std::printf ("%-48s %9.1f ns/sample %7.3f %% %9.1f ns/sample %7.3f %% %7.2f\n", s.name, on * 1e9 / (double) samples,
                     percent (on), off * 1e9 / (double) samples, percent (off), on / off);
    }
}
