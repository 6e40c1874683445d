#include "AliasBench.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

#include <cstdio>
#include <vector>

#include "../tests/voice/AliasFigure.h"
#include "core/Parameters.h"
#include "core/PluginProcessor.h"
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

double noteHz (int note)
{
    return 440.0 * std::pow (2.0, (note - 69) / 12.0);
}

// The sub runs on a phase of its own at half speed, which sync does not restart: under sync
// the note heard is osc 2's sub, 25 cents up.
double fundamentalOf (const Shape& s, int note, bool sync)
{
    if (s.wave != 5)
        return noteHz (note);
    return noteHz (note) * 0.5 * (sync ? std::pow (2.0, 25.0 / 1200.0) : 1.0);
}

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

double poolFigure (const Shape& s, int note, bool sync, bool doubledStages)
{
    OversampledSynth pool;
    for (int v = 0; v < pool.getVoiceCount(); ++v)
        pool.getSynthVoice (v)->setStagesAtTwiceTheRate (doubledStages);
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
    return aliasfigure::aliasDb (left.data() + from, rate, fundamentalOf (s, note, sync));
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
    const float hz = (float) noteHz (note);
    for (auto& x : out)
    {
        float l = 0.0f, r = 0.0f;
        bank.process (hz, s.width, sync ? 1.0f : 0.0f, l, r);
        x = l;
    }
    return aliasfigure::aliasDb (out.data() + from, rate, fundamentalOf (s, note, sync));
}

void setPlain (ZelvoraAudioProcessor& p, const juce::String& id, float value)
{
    auto* param = p.getParameterTree().getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

// The whole plug-in, as the figure was first taken with the renderer: `--set modLevel=1
// masterVolume=100 osc1Wave=.. osc2Wave=.. oscMix=0 cutoff=20000 unisonCount=1`, and a full
// sustain (the parameter's default is 0, under which the note has died long before the
// window). Everything else at its default: drive 0 dB, resonance 0.1, gain 0 dB. The note
// starts one look-ahead (the limiter's latency) before it is heard.
double processorFigure (const Shape& s, int note, bool sync, bool doubledStages)
{
    ZelvoraAudioProcessor p;
    p.setPlayConfigDetails (0, 2, rate, block);
    setPlain (p, ParamIDs::modLevel, 1.0f);
    setPlain (p, ParamIDs::masterVolume, 100.0f);
    setPlain (p, ParamIDs::osc1Wave, (float) s.wave);
    setPlain (p, ParamIDs::osc2Wave, (float) s.wave);
    setPlain (p, ParamIDs::pulseWidth, s.width);
    setPlain (p, ParamIDs::oscMix, sync ? 1.0f : 0.0f);
    setPlain (p, ParamIDs::oscSync, sync ? 1.0f : 0.0f);
    setPlain (p, ParamIDs::detuneCents, sync ? 25.0f : 0.0f);
    setPlain (p, ParamIDs::cutoff, 20000.0f);
    setPlain (p, ParamIDs::unisonCount, 1.0f);
    setPlain (p, ParamIDs::ampSustain, 1.0f);
    for (int v = 0; v < p.getSynth().getVoiceCount(); ++v)
        p.getSynth().getSynthVoice (v)->setStagesAtTwiceTheRate (doubledStages);
    p.prepareToPlay (rate, block);

    const int from = p.getLatencySamples() + (int) (aliasfigure::startSeconds * rate);
    std::vector<float> left;
    juce::AudioBuffer<float> buffer (2, block);
    for (int pos = 0; (int) left.size() < from + aliasfigure::length; pos += block)
    {
        juce::MidiBuffer midi;
        if (pos == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
        p.processBlock (buffer, midi);
        left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
    }
    return aliasfigure::aliasDb (left.data() + from, rate, fundamentalOf (s, note, sync));
}

enum class Table { oscillators, pool, poolPlain, processor, processorPlain };

double figureFor (Table t, const Shape& s, int note, bool sync)
{
    switch (t)
    {
        case Table::oscillators: return oscillatorFigure (s, note, sync);
        case Table::pool: return poolFigure (s, note, sync, true);
        case Table::poolPlain: return poolFigure (s, note, sync, false);
        case Table::processor: return processorFigure (s, note, sync, true);
        case Table::processorPlain: return processorFigure (s, note, sync, false);
    }
    return 0.0;
}
} // namespace

void runAliasBench()
{
    const Shape shapes[] = { { "saw", 1, 0.5f },      { "square", 2, 0.5f },  { "PWM 0.1", 6, 0.1f }, { "PWM 0.3", 6, 0.3f },
                             { "PWM 0.75", 6, 0.75f }, { "triangle", 3, 0.5f }, { "sub", 5, 0.5f },    { "sine", 0, 0.5f } };
    const int notes[] = { 36, 48, 60, 72, 84, 96, 103 };
    const struct
    {
        Table table;
        const char* title;
    } tables[] = {
        { Table::oscillators, "Oscillators alone" },
        { Table::pool, "Voice pool (drive 0 dB, filter open at Q 0.707), drive and shaper at twice the rate" },
        { Table::poolPlain, "Voice pool (drive 0 dB, filter open at Q 0.707), drive and shaper plain (as before)" },
        { Table::processor, "Plug-in output (the renderer's patch, sustain 1), drive and shaper at twice the rate" },
        { Table::processorPlain, "Plug-in output (the renderer's patch, sustain 1), drive and shaper plain (as before)" },
    };
    for (const auto& t : tables)
    {
        std::printf ("%s: folded partials of a held note, dB under the fundamental\n", t.title);
        for (bool sync : { false, true })
        {
            std::printf ("%-22s %7s %7s %7s %7s %7s %7s %7s\n", sync ? "hard sync, osc 2 +25c" : "", "C2", "C3", "C4", "C5", "C6", "C7", "G7");
            for (const auto& s : shapes)
            {
                std::printf ("%-22s", s.name);
                for (int note : notes)
                    std::printf (" %7.1f", figureFor (t.table, s, note, sync));
                std::printf ("\n");
                std::fflush (stdout);
            }
        }
    }
}
