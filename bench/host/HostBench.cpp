// zelvora-bench-host: ZELVORA and synthv1 side by side in one run, both loaded through the
// framework's plug-in hosting as a DAW would load them, at 48 kHz with 256-sample blocks.
// Each row is the median of five runs of ten seconds of audio, in percent of one core.
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdio>
#include <map>

#include "BenchUtil.h"
#include "host/WindowAtRest.h"
#include "../../tests/support/BareXServer.h"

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
double measure (juce::AudioPluginInstance& p, bool chord, const Settings& settings = {}, int runSeconds = seconds)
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
    const int blocks = (int) (runSeconds * rate / block);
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
// "window-of NAME": one plug-in alone in this process, its window closed and then open, one
// line of figures each. "window" runs that in a fresh process per plug-in and round, so neither
// plug-in's timers or threads are in the other's figures.
constexpr int windowRounds = 5, windowSeconds = 10, windowSettleSeconds = 3;

int windowOf (const juce::String& which)
{
    BareXServerAtoms atoms;
    const juce::ScopedJuceInitialiser_GUI gui;
    // Only the format the plug-in needs: JUCE's LV2 hosting runs a worker thread of its own.
    std::unique_ptr<juce::AudioPluginFormat> format;
    std::unique_ptr<juce::AudioPluginInstance> p;
    if (which == "zelvora")
    {
        format = std::make_unique<juce::VST3PluginFormat>();
        p = load (*format, ZELVORA_VST3_PATH);
    }
    else
    {
        auto lv2 = std::make_unique<juce::LV2PluginFormat>();
        lv2->searchPathsForPlugins (juce::FileSearchPath ("/usr/lib/lv2"), true);
        p = load (*lv2, synthv1Uri);
        format = std::move (lv2);
    }
    if (p == nullptr)
        return 1;
    using windowbench::Window;
    for (auto [window, name] : { std::pair { Window::closed, "closed" }, std::pair { Window::hostOnly, "host" },
                                 std::pair { Window::open, "open" } })
        std::printf ("%s %s\n", name,
                     windowbench::toLine (windowbench::measure (*p, rate, block, window, 1, windowSeconds, windowSettleSeconds)).toRawUTF8());
    std::fflush (stdout);
    return 0;
}

int windowRows()
{
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    std::printf ("A window left open: no notes, no transport, no mouse; an audio thread plays empty\n"
                 "%d-sample blocks at 48 kHz in real time. Whole process (every thread's CPU time) and\n"
                 "its threads' wake-ups (the audio thread left out); median of %d processes of %d s each\n",
                 block, windowRounds, windowSeconds);
    std::fflush (stdout);
    std::map<juce::String, std::vector<windowbench::Figures>> runs;
    for (int round = 0; round < windowRounds; ++round)
        for (const char* which : { "zelvora", "synthv1" })
        {
            juce::ChildProcess child;
            if (! child.start (juce::StringArray { self, "window-of", which }, juce::ChildProcess::wantStdOut))
                return 1;
            const auto output = child.readAllProcessOutput();
            for (const auto& line : juce::StringArray::fromLines (output))
                if (line.startsWith ("open ") || line.startsWith ("closed ") || line.startsWith ("host "))
                    runs[juce::String (which) + " " + line.upToFirstOccurrenceOf (" ", false, false)]
                        .push_back (windowbench::fromLine (line.fromFirstOccurrenceOf (" ", false, false)));
        }
    windowbench::print ("ZELVORA.vst3, window closed", windowbench::medianOf (runs["zelvora closed"]));
    windowbench::print ("ZELVORA.vst3, the host's empty window alone", windowbench::medianOf (runs["zelvora host"]));
    windowbench::print ("ZELVORA.vst3, window open at rest", windowbench::medianOf (runs["zelvora open"]));
    windowbench::print ("synthv1.lv2, window closed", windowbench::medianOf (runs["synthv1 closed"]));
    windowbench::print ("synthv1.lv2, the host's empty window alone", windowbench::medianOf (runs["synthv1 host"]));
    windowbench::print ("synthv1.lv2, window open at rest", windowbench::medianOf (runs["synthv1 open"]));
    const double ours = windowbench::medianOf (runs["zelvora open"]).processPercent;
    const double theirs = windowbench::medianOf (runs["synthv1 open"]).processPercent;
    if (theirs > 0.0)
        std::printf ("window open at rest: ZELVORA / synthv1 = %.2f\n", ours / theirs);
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    // "idle": only ZELVORA's idle row ("idle-long": the same over half-hour runs, for perf);
    // "zelvora": only ZELVORA's rows (for a profiler); "alone": ZELVORA's rows with no other plug-in ever loaded into the process;
    // "dump": the saw patch's values as the host sees them; "window": each plug-in's window
    // left open at rest, beside the same with the window closed (needs a display: xvfb-run).
    const juce::String only = argc > 1 ? juce::String (argv[1]) : juce::String();
    if (only == "window-of" && argc > 2)
        return windowOf (argv[2]);
    if (only == "window")
        return windowRows();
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

    if (only == "idle-long")
    {
        // Half an hour of idle audio per run, for a profiler: the loading is then a small part.
        constexpr int longSeconds = 1800;
        bench::report ("ZELVORA.vst3, idle instrument (long runs)", measure (*zelvora, false, {}, longSeconds),
                       (long long) (longSeconds * rate / block) * block, rate);
        return 0;
    }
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
