#include "VoiceBench.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdio>
#include <vector>

#include "BenchUtil.h"
#include "voice/OversampledSynth.h"

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 256;
constexpr int secondsOfAudio = 10;
constexpr int repeats = 5;
constexpr int warmUpBlocks = 400; // past the attack and the filter envelope's decay

enum class Variant { wide, centred, busyMod };

struct Scenario
{
    int notes;
    int unison;
    bool twoX;
    Variant variant = Variant::wide;
};

// A held saw patch: both oscillators saw, the filter moving with its envelope at note start.
// The unison image is spread (each side filtered) unless the scenario centres it.
VoiceParams sawPatch (int unison, Variant variant)
{
    VoiceParams p;
    p.osc1Wave = p.osc2Wave = 1;
    p.oscMix = 0.5f;
    p.detuneCents = 7.0f;
    p.unisonCount = unison;
    p.unisonDetune = 12.0f;
    p.unisonSpread = 0.7f;
    p.ampSustain = 1.0f;
    p.gain = -12.0f;
    if (variant == Variant::centred)
        p.unisonSpread = 0.0f;
    if (variant == Variant::busyMod)
    {
        // Every part of the mod section at work: both destinations, shape, slew, key
        // follow, rate curve and a Poly restart.
        p.modDepth = 0.5f;
        p.modDestination = 3;
        p.modAmtB = 0.5f;
        p.modDestB = 3;
        p.modShape = 0.5f;
        p.modSlew = 0.3f;
        p.modKeyFollow = 0.5f;
        p.modRateCurve = 1.0f;
        p.modPoly = true;
    }
    return p;
}

// Seconds for secondsOfAudio of the pool rendering the scenario (median of the repeats).
double measure (const Scenario& s)
{
    OversampledSynth pool;
    pool.setOversample (s.twoX);
    pool.prepareSynth (rate, blockSize);
    pool.setVoiceParams (sawPatch (s.unison, s.variant));

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer notes, none;
    for (int i = 0; i < s.notes; ++i)
        notes.addEvent (juce::MidiMessage::noteOn (1, 36 + 5 * i, (juce::uint8) 100), 0);

    const juce::ScopedNoDenormals noDenormals;
    auto block = [&] (const juce::MidiBuffer& midi) {
        buffer.clear();
        if (s.twoX)
            pool.renderSynth (buffer, midi);
        else
            pool.synth.renderNextBlock (buffer, midi, 0, blockSize);
    };
    block (notes);
    for (int b = 0; b < warmUpBlocks; ++b)
        block (none);

    const int blocks = (int) (secondsOfAudio * rate / blockSize);
    return bench::medianSeconds (repeats, [&] {
        for (int b = 0; b < blocks; ++b)
            block (none);
    });
}
} // namespace

void runVoiceBench()
{
    const long long samples = (long long) (secondsOfAudio * rate / blockSize) * blockSize;
    std::printf ("Voice pool (OversampledSynth alone), saw waves\n");

    const Scenario scenarios[] = {
        { 0, 1, false }, { 1, 1, false }, { 8, 1, false }, { 1, 8, false }, { 8, 4, false }, { 8, 8, false },
        { 0, 1, true },  { 1, 1, true },  { 8, 1, true },  { 1, 8, true },  { 8, 4, true },  { 8, 8, true },
        { 8, 8, false, Variant::centred }, { 8, 8, true, Variant::centred },
        { 8, 4, false, Variant::busyMod }, { 8, 4, true, Variant::busyMod },
    };
    double idleSeconds[2] = { 0.0, 0.0 };
    struct Row
    {
        Scenario s;
        double seconds;
    };
    std::vector<Row> rows;
    for (const auto& s : scenarios)
    {
        const double seconds = measure (s);
        char name[96];
        if (s.notes == 0)
        {
            std::snprintf (name, sizeof (name), "voices, idle instrument, %s", s.twoX ? "2x" : "1x");
            idleSeconds[s.twoX ? 1 : 0] = seconds;
        }
        else
            std::snprintf (name, sizeof (name), "voices, %d note%s x unison %d, %s%s", s.notes, s.notes > 1 ? "s" : "", s.unison,
                           s.twoX ? "2x" : "1x",
                           s.variant == Variant::centred ? ", centred image" : (s.variant == Variant::busyMod ? ", mod section busy" : ""));
        bench::report (name, seconds, samples, rate);
        rows.push_back ({ s, seconds });
    }

    // Growth: the cost each sounding note adds over the idle pool. Unison voices run four
    // to a SIMD register, so unison 1 to 4 cost alike and 5 to 8 add a second register.
    std::printf ("Cost per sounding note above the idle pool (ns per output sample):\n");
    for (const auto& r : rows)
    {
        if (r.s.notes == 0 || r.s.variant != Variant::wide)
            continue;
        const double extra = r.seconds - idleSeconds[r.s.twoX ? 1 : 0];
        std::printf ("  %d x unison %d, %s: %7.1f per note, %6.1f per note x unison\n", r.s.notes, r.s.unison,
                     r.s.twoX ? "2x" : "1x", extra * 1e9 / (double) samples / r.s.notes,
                     extra * 1e9 / (double) samples / (r.s.notes * r.s.unison));
    }
}
