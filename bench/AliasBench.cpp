#include "AliasBench.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

#include <cstdio>
#include <vector>

#include "../tests/voice/AliasFigure.h"
#include "voice/OscillatorBank.h"
#include "voice/OversampledSynth.h"

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 256;
constexpr double leadInSeconds = 0.25; // lets the pulse-width follower settle before the note

struct Shape
{
    const char* name;
    int wave;
    float width;
};

// The voice pool as the processor drives it with those settings: an open filter, no drive.
VoiceParams heldNotePatch (const Shape& s, bool sync)
{
    VoiceParams p;
    p.osc1Wave = p.osc2Wave = s.wave;
    p.pulseWidth = s.width;
    p.oscMix = sync ? 1.0f : 0.0f;
    p.detuneCents = sync ? 25.0f : 0.0f;
    p.oscSync = sync;
    p.unisonCount = 1;
    p.cutoff = 20000.0f;
    p.resonance = 0.707f;
    p.drive = 0.0f;
    p.filtEnvAmt = 0.0f;
    p.ampAttack = 1.0f;
    p.ampSustain = 1.0f;
    p.modLevel = 1.0f;
    p.modDecayMs = 1.0f; // off, as the parameter's default: no level decay under the window
    p.gain = 0.0f;
    return p;
}

double figureFor (const Shape& s, int note, bool sync)
{
    OversampledSynth pool;
    pool.prepareSynth (rate, block);
    pool.setVoiceParams (heldNotePatch (s, sync));

    const int noteAt = (int) (leadInSeconds * rate);
    const int from = noteAt + (int) (aliasfigure::startSeconds * rate);
    const int total = from + aliasfigure::length;
    std::vector<float> left;
    juce::AudioBuffer<float> buffer (2, block);
    for (int pos = 0; pos < total; pos += block)
    {
        juce::MidiBuffer midi;
        if (noteAt >= pos && noteAt < pos + block)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), noteAt - pos);
        buffer.clear();
        pool.synth.renderNextBlock (buffer, midi, 0, block);
        left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
    }
    const double f0 = 440.0 * std::pow (2.0, (note - 69) / 12.0) * (s.wave == 5 ? 0.5 : 1.0);
    return aliasfigure::aliasDb (left.data() + from, rate, f0);
}
// The oscillators alone (a held note of osc 1, or of osc 2 under sync), before drive and filter.
double oscillatorFigure (const Shape& s, int note, bool sync)
{
    OscillatorBank bank;
    bank.setSampleRate (rate);
    OscillatorBank::Settings settings;
    settings.wave1 = settings.wave2 = s.wave;
    settings.sync = sync;
    settings.detuneCents = sync ? 25.0f : 0.0f;
    bank.configure (settings);
    const int from = (int) (aliasfigure::startSeconds * rate);
    std::vector<float> out ((size_t) (from + aliasfigure::length));
    const float hz = (float) (440.0 * std::pow (2.0, (note - 69) / 12.0));
    for (auto& x : out)
    {
        float l = 0.0f, r = 0.0f;
        bank.process (hz, s.width, sync ? 1.0f : 0.0f, l, r);
        x = l;
    }
    return aliasfigure::aliasDb (out.data() + from, rate, hz * (s.wave == 5 ? 0.5 : 1.0));
}
} // namespace

void runAliasBench()
{
    const Shape shapes[] = { { "saw", 1, 0.5f },      { "square", 2, 0.5f },  { "PWM 0.1", 6, 0.1f }, { "PWM 0.3", 6, 0.3f },
                             { "PWM 0.75", 6, 0.75f }, { "triangle", 3, 0.5f }, { "sub", 5, 0.5f },    { "sine", 0, 0.5f } };
    const int notes[] = { 36, 48, 60, 72, 84, 96, 103 };
    for (int table = 0; table < 2; ++table)
    {
        std::printf (table == 0 ? "Oscillators alone: folded partials of a held note, dB under the fundamental\n"
                                : "Voice pool (drive 0 dB, filter open): folded partials of a held note, dB under the fundamental\n");
        for (bool sync : { false, true })
        {
            std::printf ("%-22s %7s %7s %7s %7s %7s %7s %7s\n", sync ? "hard sync, osc 2 +25c" : "", "C2", "C3", "C4", "C5", "C6", "C7", "G7");
            for (const auto& s : shapes)
            {
                std::printf ("%-22s", s.name);
                for (int note : notes)
                    std::printf (" %7.1f", table == 0 ? oscillatorFigure (s, note, sync) : figureFor (s, note, sync));
                std::printf ("\n");
                std::fflush (stdout);
            }
        }
    }
}
