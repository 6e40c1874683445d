#pragma once

// How loud each factory preset plays, measured as a listener compares sounds: the EBU R128
// loudness of the loudest 0.4 s ("momentary" maximum, K-weighted, via libebur128), which treats
// a pluck and a pad alike, plus the octave-band balance that says whether a level change kept the
// timbre. Renders go through the built zelvora-render exactly as a user runs it. Header-only:
// shared by the render tests and the bench, which both link libebur128.

#include <ebur128.h>

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace PresetLoudness
{
// What a preset plays: the renderer's built-in riff, a held chord, or (sequence presets) its
// own pattern.
enum class Material
{
    riff,
    chord,
    pattern
};

inline const char* materialName (Material m)
{
    return m == Material::riff ? "riff" : m == Material::chord ? "chord" : "pattern";
}

// The held chord: E2 B2 E3 for 3.5 s, velocity 100, rendered for 5 s with its release.
inline constexpr int chordNotes[] = { 40, 47, 52 };
inline constexpr double chordSeconds = 3.5;
inline constexpr double chordRenderSeconds = 5.0;
inline constexpr int chordVelocity = 100;
inline constexpr double patternSeconds = 8.0;

// Centres of the octave bands compared for timbre, 31.5 Hz .. 16 kHz.
inline constexpr std::array<double, 10> octaveCentres { 31.5, 63, 125, 250, 500, 1000, 2000, 4000, 8000, 16000 };

struct Render
{
    int exitCode = -1;
    juce::String output;   // the renderer's stderr and stdout (its health line)
    juce::AudioBuffer<float> audio;
    double sampleRate = 48000.0;
};

inline juce::File writeChordMidi (const juce::File& file)
{
    juce::MidiMessageSequence track;
    constexpr int ticksPerQuarter = 960;
    constexpr double bpm = 120.0;
    const double offTick = chordSeconds * bpm / 60.0 * ticksPerQuarter;
    track.addEvent (juce::MidiMessage::tempoMetaEvent ((int) (60000000.0 / bpm)), 0.0);
    for (int n : chordNotes)
    {
        track.addEvent (juce::MidiMessage::noteOn (1, n, (juce::uint8) chordVelocity), 0.0);
        track.addEvent (juce::MidiMessage::noteOff (1, n), offTick);
    }
    track.updateMatchedPairs();
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (ticksPerQuarter);
    midi.addTrack (track);
    file.deleteFile();
    juce::FileOutputStream out (file);
    midi.writeTo (out);
    return file;
}

// Runs the renderer with `arguments` (after its path), writing into `wav`, and reads the result.
inline Render runRenderer (const juce::String& rendererPath, const juce::StringArray& arguments, const juce::File& wav)
{
    juce::StringArray command { rendererPath, "--out", wav.getFullPathName() };
    command.addArray (arguments);
    Render r;
    juce::ChildProcess child;
    if (! child.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return r;
    r.output = child.readAllProcessOutput();
    child.waitForProcessToFinish (120000);
    r.exitCode = (int) child.getExitCode();

    juce::WavAudioFormat format;
    if (std::unique_ptr<juce::AudioFormatReader> reader { format.createReaderFor (wav.createInputStream().release(), true) })
    {
        r.sampleRate = reader->sampleRate;
        r.audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&r.audio, 0, r.audio.getNumSamples(), 0, true, true);
    }
    return r;
}

// A preset playing the material. `extra`: more renderer arguments, such as "--set" "cutoff=800".
inline Render render (const juce::String& rendererPath, const juce::String& preset, Material material,
                      const juce::StringArray& extra = {})
{
    juce::TemporaryFile wav (".wav"), mid (".mid");
    juce::StringArray arguments { "--preset", preset };
    arguments.addArray (extra);
    if (material == Material::chord)
        arguments.addArray ({ "--midi", writeChordMidi (mid.getFile()).getFullPathName(), "--seconds",
                              juce::String (chordRenderSeconds) });
    else if (material == Material::pattern)
        arguments.addArray ({ "--sequence", "--seconds", juce::String (patternSeconds) });
    return runRenderer (rendererPath, arguments, wav.getFile());
}

// The loudest momentary loudness (LUFS), read every 100 ms over the whole render.
inline double momentaryMaxLufs (const juce::AudioBuffer<float>& audio, double sampleRate)
{
    const int channels = audio.getNumChannels();
    if (channels == 0 || audio.getNumSamples() == 0)
        return -HUGE_VAL;
    std::unique_ptr<ebur128_state, void (*) (ebur128_state*)> state (
        ebur128_init ((unsigned) channels, (unsigned long) sampleRate, EBUR128_MODE_M),
        [] (ebur128_state* s) { ebur128_destroy (&s); });
    if (state == nullptr)
        return -HUGE_VAL;

    const int hop = (int) std::lround (sampleRate * 0.1);
    std::vector<float> frames ((size_t) hop * (size_t) channels);
    double loudest = -HUGE_VAL;
    for (int start = 0; start < audio.getNumSamples(); start += hop)
    {
        const int n = std::min (hop, audio.getNumSamples() - start);
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c)
                frames[(size_t) (i * channels + c)] = audio.getSample (c, start + i);
        ebur128_add_frames_float (state.get(), frames.data(), (size_t) n);
        double m = -HUGE_VAL;
        if (start + n >= (int) std::lround (sampleRate * 0.4) && ebur128_loudness_momentary (state.get(), &m) == EBUR128_SUCCESS)
            loudest = std::max (loudest, m);
    }
    return loudest;
}

// Energy per octave band over the whole render, in dB (both channels summed), from averaged
// Hann-windowed spectra.
inline std::array<double, octaveCentres.size()> octaveBandsDb (const juce::AudioBuffer<float>& audio, double sampleRate)
{
    constexpr int order = 13, size = 1 << order;
    juce::dsp::FFT fft (order);
    juce::dsp::WindowingFunction<float> window ((size_t) size, juce::dsp::WindowingFunction<float>::hann, false);
    std::vector<float> data ((size_t) size * 2);
    std::vector<double> power ((size_t) size / 2 + 1, 0.0);

    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int start = 0; start + size <= audio.getNumSamples(); start += size / 2)
        {
            std::fill (data.begin(), data.end(), 0.0f);
            std::copy_n (audio.getReadPointer (c, start), size, data.begin());
            window.multiplyWithWindowingTable (data.data(), (size_t) size);
            fft.performFrequencyOnlyForwardTransform (data.data());
            for (size_t k = 0; k < power.size(); ++k)
                power[k] += (double) data[k] * data[k];
        }

    std::array<double, octaveCentres.size()> bands {};
    for (size_t b = 0; b < octaveCentres.size(); ++b)
    {
        const double lo = octaveCentres[b] / std::sqrt (2.0), hi = octaveCentres[b] * std::sqrt (2.0);
        double sum = 1.0e-20;
        for (size_t k = 1; k < power.size(); ++k)
        {
            const double f = (double) k * sampleRate / size;
            if (f >= lo && f < hi)
                sum += power[k];
        }
        bands[b] = 10.0 * std::log10 (sum);
    }
    return bands;
}

// "name=value" from the renderer's health line, -1 when missing.
inline int healthFigure (const juce::String& output, const juce::String& name)
{
    const auto at = output.indexOf (" " + name + "=");
    return at < 0 ? -1 : output.substring (at + name.length() + 2).getIntValue();
}
}
