// zelvora-bench-host: ZELVORA and synthv1 side by side in one run, both loaded through the
// framework's plug-in hosting as a DAW would load them, at 48 kHz with 256-sample blocks.
// Each row is the median of five runs of ten seconds of audio, in percent of one core.
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdio>
#include <map>

#include "BenchUtil.h"

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 256;
constexpr int seconds = 10;
constexpr int repeats = 5;
constexpr double settleSeconds = 5.0;
constexpr const char* synthv1Uri = "http://synthv1.sourceforge.net/lv2";
constexpr int chordNotes[] = { 36, 43, 48, 52, 55, 60, 64, 67 };

using Settings = std::map<juce::String, float>; // parameter name -> normalised value

std::unique_ptr<juce::AudioPluginInstance> load (juce::AudioPluginFormat& format, const juce::String& fileOrId)
{
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, fileOrId);
    if (found.isEmpty())
        return nullptr;
    juce::String error;
    auto instance = format.createInstanceFromDescription (*found[0], rate, block, error);
    if (instance == nullptr)
        std::fprintf (stderr, "cannot load %s: %s\n", fileOrId.toRawUTF8(), error.toRawUTF8());
    return instance;
}

void applySettings (juce::AudioPluginInstance& p, const Settings& settings)
{
    size_t found = 0;
    for (auto* param : p.getParameters())
        if (auto it = settings.find (param->getName (128)); it != settings.end())
        {
            param->setValueNotifyingHost (it->second);
            ++found;
        }
    if (found != settings.size())
        std::fprintf (stderr, "%s: %d of %d settings found by name\n", p.getName().toRawUTF8(), (int) found, (int) settings.size());
}

// Seconds for `seconds` of audio, after the chord (or nothing) has played for a while.
// The settings go in after prepareToPlay: JUCE's LV2 host rebuilds the plug-in there and
// puts back the port values it had before, which would quietly undo them.
double measure (juce::AudioPluginInstance& p, bool chord, const Settings& settings = {})
{
    p.setPlayConfigDetails (0, 2, rate, block);
    p.prepareToPlay (rate, block);
    applySettings (p, settings);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer notes, none;
    if (chord)
        for (int n : chordNotes)
            notes.addEvent (juce::MidiMessage::noteOn (1, n, (juce::uint8) 100), 0);
    auto run = [&] (juce::MidiBuffer& midi) {
        buffer.clear();
        p.processBlock (buffer, midi);
    };
    run (notes);
    for (int b = 0; b < (int) (settleSeconds * rate / block); ++b)
        run (none);
    const int blocks = (int) (seconds * rate / block);
    const double s = bench::medianSeconds (repeats, [&] {
        for (int b = 0; b < blocks; ++b)
            run (none);
    });
    juce::MidiBuffer off;
    for (int n : chordNotes)
        off.addEvent (juce::MidiMessage::noteOff (1, n), 0);
    run (off);
    p.releaseResources();
    return s;
}

// ZELVORA's saw patch: both oscillators saw, level 1, sustain 1, gain -12 dB, master 100 %.
Settings zelvoraSaw (int unison)
{
    return { { "Osc1 Wave", 1.0f / 6.0f }, { "Osc2 Wave", 1.0f / 6.0f }, { "Level", 0.70710678f },
             { "Master Volume", 0.5f }, { "Cutoff", 0.5611f }, { "Amp Sustain", 1.0f }, { "Gain", 1.0f / 3.0f },
             { "Unison Voices", (float) (unison - 1) / 7.0f }, { "Unison Detune", 0.24f }, { "Unison Spread", 0.7f } };
}

// synthv1 with one saw per note and nothing after the voices: the second layer listens on
// another channel, every effect and the dynamics are off.
Settings synthv1Saw()
{
    return { { "DCO1 Wave Shape 1", 0.25f }, { "DCO1 Wave Shape 2", 0.25f }, { "DCO1 Wave Width 1", 1.0f },
             { "DCF1 Enabled", 1.0f }, { "DEF2 Channel", 1.0f }, { "DCA1 Sustain", 1.0f },
             { "Chorus Wet", 0.0f }, { "Flanger Wet", 0.0f }, { "Phaser Wet", 0.0f }, { "Delay Wet", 0.0f },
             { "Reverb Wet", 0.0f }, { "Dynamic Compressor", 0.0f }, { "Dynamic Limiter", 0.0f } };
}
} // namespace

int main (int argc, char* argv[])
{
    // "idle": only ZELVORA's idle row; "zelvora": only ZELVORA's rows (for a profiler);
    // "alone": ZELVORA's rows with no other plug-in ever loaded into the process;
    // "dump": the saw patch's values as the host sees them.
    const juce::String only = argc > 1 ? juce::String (argv[1]) : juce::String();
    const bool idleOnly = only == "idle";
    const juce::ScopedJuceInitialiser_GUI juce;
    const long long samples = (long long) (seconds * rate / block) * block;

    juce::VST3PluginFormat vst3;
    juce::LV2PluginFormat lv2;
    auto zelvora = load (vst3, ZELVORA_VST3_PATH);
    lv2.searchPathsForPlugins (juce::FileSearchPath ("/usr/lib/lv2"), true);
    // synthv1 is loaded first, as in a DAW where other plug-ins share the audio thread.
    auto synthv1 = only == "alone" ? nullptr : load (lv2, synthv1Uri);
    if (zelvora == nullptr)
    {
        std::fprintf (stderr, "ZELVORA.vst3 not found at %s\n", ZELVORA_VST3_PATH);
        return 1;
    }

    std::printf ("Hosted plug-ins, 48 kHz, %d-sample blocks, median of %d runs of %d s\n", block, repeats, seconds);
    auto row = [&] (const char* name, double s) {
        bench::report (name, s, samples, rate);
        return s;
    };

    row ("ZELVORA.vst3, idle instrument", measure (*zelvora, false));
    if (idleOnly)
        return 0;
    if (only == "dump")
    {
        applySettings (*zelvora, zelvoraSaw (1));
        // What the host sees: every parameter that is not at its default, as text.
        for (auto* param : zelvora->getParameters())
            if (std::abs (param->getValue() - param->getDefaultValue()) > 1.0e-6f)
                std::printf ("%s = %s\n", param->getName (64).toRawUTF8(), param->getCurrentValueAsText().toRawUTF8());
        return 0;
    }
    const double zelvora8 = row ("ZELVORA.vst3, 8 voices saw, unison 1", measure (*zelvora, true, zelvoraSaw (1)));
    row ("ZELVORA.vst3, 8 voices saw, unison 8", measure (*zelvora, true, zelvoraSaw (8)));

    // The same plug-in through its LV2 wrapper, as a cross-check of the VST3 figures.
    juce::LV2PluginFormat lv2Own;
    lv2Own.searchPathsForPlugins (juce::FileSearchPath (juce::File (ZELVORA_LV2_PATH).getParentDirectory().getFullPathName()), true);
    if (auto zelvoraLv2 = load (lv2Own, "urn:zelvora:zelvora"))
    {
        row ("ZELVORA.lv2, idle instrument", measure (*zelvoraLv2, false));
        row ("ZELVORA.lv2, 8 voices saw, unison 1", measure (*zelvoraLv2, true, zelvoraSaw (1)));
    }
    if (only == "zelvora" || only == "alone")
        return 0;
    if (synthv1 == nullptr)
    {
        std::printf ("synthv1 (synthv1-lv2) not installed: no comparison\n");
        return 0;
    }
    row ("synthv1.lv2, idle instrument", measure (*synthv1, false));
    const double bothLayers = row ("synthv1.lv2, 8 voices saw, its defaults (2 layers)", measure (*synthv1, true));
    const double oneLayer = row ("synthv1.lv2, 8 voices saw, 1 layer, no effects", measure (*synthv1, true, synthv1Saw()));
    std::printf ("8 voices saw, unison 1: ZELVORA / synthv1 = %.2f (2 layers), %.2f (1 layer, no effects)\n",
                 zelvora8 / bothLayers, zelvora8 / oneLayer);
    return 0;
}
