#include "PresetRenderCheck.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <array>
#include <cmath>
#include <complex>
#include <cstdio>
#include <vector>

#include "core/Parameters.h"
#include "core/PluginProcessor.h"
#include "fxweb/StutterEffect.h"
#include "presets/FactoryLibrary.h"
#include "sequencer/SequencerHost.h"
#include "sequencer/SequencerModel.h"
#include "presets/PresetManager.h"
#include "voice/OversampledSynth.h"
#include "../tests/voice/AliasFigure.h"

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 256;
constexpr double seconds = 12.0; // the riff, its tail and a stretch of idle
constexpr double riffBpm = 120.0;

// A bass riff of eighth notes around E1, with an octave jump and an accent; then silence.
std::vector<std::pair<juce::int64, juce::MidiMessage>> riff()
{
    const int notes[] = { 28, 28, 40, 28, 31, 33, 28, 35, 28, 28, 40, 38, 36, 35, 31, 33 };
    const int velocities[] = { 110, 70, 100, 70, 105, 80, 120, 90, 110, 70, 100, 80, 105, 80, 120, 90 };
    const double eighth = 60.0 / riffBpm / 2.0;
    std::vector<std::pair<juce::int64, juce::MidiMessage>> events;
    for (int i = 0; i < 16; ++i)
    {
        events.push_back ({ (juce::int64) (i * eighth * rate), juce::MidiMessage::noteOn (1, notes[i], (juce::uint8) velocities[i]) });
        events.push_back ({ (juce::int64) ((i + 0.8) * eighth * rate), juce::MidiMessage::noteOff (1, notes[i]) });
    }
    std::stable_sort (events.begin(), events.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });
    return events;
}

enum Shortcut { idleSkip = 1, steadyControl = 2, sharedRegisters = 4, allShortcuts = 7 };

// plainStages: the drive and the shaper run plain, as the voices ran them before they ran at
// twice the rate (a reference for that change with the same preset data).
std::vector<float> render (int preset, int shortcuts, bool plainStages = false)
{
    ZelvoraAudioProcessor p;
    p.setPlayConfigDetails (0, 2, rate, block);
    PresetManager::applyFactoryPreset (preset, p.getSequencerModel(), p.getParameterTree());
    // Sequence presets switch to SEQ; the riff is played as host notes.
    p.getSequencerModel().setInputMode (SequencerHost::freeMode);
    // Random start phases and the stutter's random choices would differ between the two runs.
    auto* memory = p.getParameterTree().getParameter (ParamIDs::phaseMemory);
    memory->setValueNotifyingHost (memory->convertTo0to1 (1.0f));
    p.getFxWeb().getStutter().setRandomSeed (1);

    p.setIdleSkipEnabled ((shortcuts & idleSkip) != 0);
    auto& pool = p.getSynth();
    for (int v = 0; v < pool.getVoiceCount(); ++v)
    {
        pool.getSynthVoice (v)->setSteadyShortcut ((shortcuts & steadyControl) != 0);
        pool.getSynthVoice (v)->setSharedRegisters ((shortcuts & sharedRegisters) != 0);
        pool.getSynthVoice (v)->setStagesAtTwiceTheRate (! plainStages);
    }
    p.prepareToPlay (rate, block);

    const auto events = riff();
    std::vector<float> out;
    juce::AudioBuffer<float> buffer (2, block);
    size_t next = 0;
    const auto total = (juce::int64) (seconds * rate);
    for (juce::int64 pos = 0; pos < total; pos += block)
    {
        juce::MidiBuffer midi;
        while (next < events.size() && events[next].first < pos + block)
        {
            midi.addEvent (events[next].second, (int) (events[next].first - pos));
            ++next;
        }
        p.processBlock (buffer, midi);
        for (int i = 0; i < block; ++i)
        {
            out.push_back (buffer.getSample (0, i));
            out.push_back (buffer.getSample (1, i));
        }
    }
    return out;
}
// Energy of an interleaved stereo render in octave bands (centres 31.5 Hz .. 8 kHz, the top
// band stopping at 10 kHz), in dB: Hann-windowed transforms of the mono sum, averaged.
constexpr int numOctaves = 9;
std::array<double, numOctaves> octaveBandsDb (const std::vector<float>& interleaved)
{
    constexpr int n = aliasfigure::length;
    const double pi = 3.14159265358979323846;
    std::array<double, numOctaves> energy {};
    const size_t frames = interleaved.size() / 2;
    std::vector<std::complex<double>> data ((size_t) n);
    for (size_t start = 0; start + (size_t) n <= frames; start += (size_t) n / 2)
    {
        for (int i = 0; i < n; ++i)
        {
            const double w = 0.5 - 0.5 * std::cos (2.0 * pi * i / n);
            data[(size_t) i] = w * 0.5 * (interleaved[2 * (start + (size_t) i)] + interleaved[2 * (start + (size_t) i) + 1]);
        }
        aliasfigure::transform (data);
        for (int bin = 1; bin < n / 2; ++bin)
        {
            const double hz = bin * rate / n;
            const int band = (int) std::floor (std::log2 (hz / 31.25 * std::sqrt (2.0)));
            if (band >= 0 && band < numOctaves && hz < 10000.0)
                energy[(size_t) band] += std::norm (data[(size_t) bin]);
        }
    }
    std::array<double, numOctaves> db {};
    for (int b = 0; b < numOctaves; ++b)
        db[(size_t) b] = 10.0 * std::log10 (std::max (energy[(size_t) b], 1e-30));
    return db;
}

// Saves each preset's render (all shortcuts on) or compares it with one saved earlier.
void compareWithEarlierRenders (const juce::String& mode, const juce::File& dir)
{
    // "save-plain": the renders with the drive and shaper plain, to compare the stages at
    // twice the rate against with the same preset data.
    const bool plain = mode == "save-plain";
    const bool save = mode == "save" || plain;
    if (! save && mode != "against")
    {
        std::printf ("presets: say 'save DIR', 'save-plain DIR' or 'against DIR'\n");
        return;
    }
    dir.createDirectory();
    std::printf ("Factory presets, %.0f s of a riff and its tail: %s %s\n", seconds, save ? "saved to" : "against",
                 dir.getFullPathName().toRawUTF8());
    for (int preset = 0; preset < FactoryLibrary::get().size(); ++preset)
    {
        const auto now = render (preset, allShortcuts, plain);
        const auto file = dir.getChildFile (juce::File::createLegalFileName (FactoryLibrary::get().getProgramName (preset)) + ".f32");
        if (save)
        {
            file.replaceWithData (now.data(), now.size() * sizeof (float));
            continue;
        }
        juce::MemoryBlock before;
        if (! file.loadFileAsData (before) || before.getSize() != now.size() * sizeof (float))
        {
            std::printf ("  %-28s no earlier render of the same length\n", FactoryLibrary::get().getProgramName (preset).toRawUTF8());
            continue;
        }
        const auto* b = static_cast<const float*> (before.getData());
        float d = 0.0f, peak = 0.0f;
        for (size_t i = 0; i < now.size(); ++i)
        {
            d = std::max (d, std::abs (now[i] - b[i]));
            peak = std::max (peak, std::abs (b[i]));
        }
        std::printf ("  %-28s peak %7.1f dB, largest difference %7.1f dB\n", FactoryLibrary::get().getProgramName (preset).toRawUTF8(),
                     peak > 0.0f ? 20.0 * std::log10 ((double) peak) : -999.0, d > 0.0f ? 20.0 * std::log10 ((double) d) : -999.0);
        // What a changed engine did to the tone: each octave band's energy now against before.
        const std::vector<float> earlier (b, b + now.size());
        const auto bandsNow = octaveBandsDb (now), bandsBefore = octaveBandsDb (earlier);
        std::printf ("  %-28s octave bands 31.5 Hz .. 8 kHz (to 10 kHz), dB now against before:", "");
        for (int band = 0; band < numOctaves; ++band)
            std::printf (" %+5.2f", bandsNow[(size_t) band] - bandsBefore[(size_t) band]);
        std::printf ("\n");
    }
}
} // namespace

void runPresetRenderCheck (const char* mode, const char* directory)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    if (mode != nullptr && directory != nullptr)
    {
        compareWithEarlierRenders (juce::String (mode), juce::File::getCurrentWorkingDirectory().getChildFile (directory));
        return;
    }
    std::printf ("Factory presets, %.0f s of a riff and its tail at 48 kHz: shortcuts on against off\n", seconds);
    const auto db = [] (float x) { return x > 0.0f ? 20.0 * std::log10 ((double) x) : -999.0; };
    const auto largestDifference = [] (const std::vector<float>& a, const std::vector<float>& b) {
        float d = 0.0f;
        for (size_t i = 0; i < a.size(); ++i)
            d = std::max (d, std::abs (a[i] - b[i]));
        return d;
    };
    std::printf ("  %-28s %10s %10s %10s %10s %10s %10s\n", "dB", "peak", "all", "idle skip", "steady", "registers", "repeat");
    for (int preset = 0; preset < FactoryLibrary::get().size(); ++preset)
    {
        const auto off = render (preset, 0);
        float peak = 0.0f;
        for (float x : off)
            peak = std::max (peak, std::abs (x));
        // Each shortcut alone, all of them, and the reference again (randomness the seeds miss).
        std::printf ("  %-28s %10.1f %10.1f %10.1f %10.1f %10.1f %10.1f\n", FactoryLibrary::get().getProgramName (preset).toRawUTF8(), db (peak),
                     db (largestDifference (render (preset, allShortcuts), off)), db (largestDifference (render (preset, idleSkip), off)),
                     db (largestDifference (render (preset, steadyControl), off)),
                     db (largestDifference (render (preset, sharedRegisters), off)), db (largestDifference (render (preset, 0), off)));
    }
}
