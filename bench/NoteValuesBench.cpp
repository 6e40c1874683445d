/*
 * Compares five ways of using per-note values in an OversampledSynth playing eight held notes, at
 * unison 1 and at unison 4. Each Scenario owns its pool, MIDI buffer and NoteValueEvents. Its
 * constructor queues the note tags, note-ons and any held values, then runs 400 warm-up blocks;
 * the first of these plays what was queued. Each call to block() clears the previous events, adds
 * the values or knob change its Use calls for, renders, and clears the note ends. The runner
 * interleaves the scenarios across the repeats and reports each one against Use::off.
 */
#include "NoteValuesBench.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "BenchUtil.h"
#include "voice/OversampledSynth.h"

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 256;
constexpr int secondsOfAudio = 10;
constexpr int repeats = 5;
// The warm-up runs in the constructor, so timing starts after the notes have sounded for 400
// blocks, about 2.13 s.
constexpr int warmUpBlocks = 400;
constexpr int numNotes = 8;

enum class Use
{
    off,      // the events are passed by: the pool as it was before per-note values
    unused,   // on, and nothing sent: what every format but the CLAP always is
    held,     // each note with offsets and a tuning set once
    moving,   // each note's cutoff and pan modulated anew every block, as a host's modulator does
    knob      // for comparison: the shared cutoff and pan moved as much every block (automation)
};

// Eight held saw notes (as the voice bench's), unison 1 or 4.
VoiceParams sawPatch (int unison)
{
    VoiceParams p;
    // Both oscillators get wave value 1, and amp sustain 1 keeps the notes held through every
    // timed block.
    p.osc1Wave = p.osc2Wave = 1;
    p.oscMix = 0.5f;
    p.detuneCents = 7.0f;
    p.unisonCount = unison;
    p.unisonDetune = 12.0f;
    p.unisonSpread = 0.7f;
    p.ampSustain = 1.0f;
    p.gain = -12.0f;
    return p;
}

NoteOffsetRanges ranges()
{
    NoteOffsetRanges r;
    // Cutoff offsets map over 20 Hz to 20 kHz with interval 0 and skew 0.25. The knob case reuses
    // this range, so both move the cutoff by the same normalised amount. Pan spans -1 to 1.
    r[NoteValues::cutoff] = { 20.0f, 20000.0f, 0.0f, 0.25f };
    r[NoteValues::pan] = { -1.0f, 1.0f };
    return r;
}

// Queues a setValue entry for note id noteId at sample 0 through events.add, which also receives
// the MIDI buffer.
void addValue (NoteValueEvents& events, juce::MidiBuffer& midi, int noteId, int field, float value)
{
    NoteValueEntry e;
    e.kind = NoteValueEntry::Kind::setValue;
    e.match.id = noteId;
    e.field = field;
    e.value = value;
    events.add (e, midi, 0);
}

// One pool playing the eight notes, its per-note values used as `use` says.
class Scenario
{
public:
    Scenario (Use u, int unison) : use (u), patch (sawPatch (unison))
    {
        pool.prepareSynth (rate, blockSize);
        pool.setVoiceParams (patch);
        pool.synth.setNoteValueEvents (&events);
        pool.synth.setNoteOffsetRanges (ranges());
        // The events stay attached in every case, so only this flag separates off from unused.
        pool.synth.setNoteValuesEnabled (use != Use::off);
        // Reserves 8192 bytes once, so the buffer's storage is in place before the timed blocks.
        midi.ensureSize (8192);
        for (int i = 0; i < numNotes; ++i)
        {
            NoteValueEntry tag;
            tag.kind = NoteValueEntry::Kind::tagNextNote;
            // The tag is queued just before its note-on. Note i is key 36 + 5i, from 36 to 71, and
            // later values address it by id i.
            tag.tag = { i, 0, 1, 36 + 5 * i };
            events.add (tag, midi, 0);
            midi.addEvent (juce::MidiMessage::noteOn (1, 36 + 5 * i, (juce::uint8) 100), 0);
            if (use == Use::held)
            {
                addValue (events, midi, i, NoteValues::cutoff, 0.1f);
                addValue (events, midi, i, NoteValues::pan, -0.3f + 0.1f * (float) i);
                addValue (events, midi, i, NoteValues::tuning, 0.1f);
            }
        }
        for (int b = 0; b < warmUpBlocks; ++b)
            block();
    }

    void block()
    {
        // Block 0 keeps the tags, note-ons and held values queued by the constructor; every later
        // block starts with both buffers empty.
        if (blockNumber > 0)
        {
            midi.clear();
            events.clear();
            // The phase ramps from 0 to 63/64 over each 64 blocks, e.g. block 96 gives 0.5.
            const float phase = (float) (blockNumber % 64) / 64.0f;
            if (use == Use::moving)
                for (int i = 0; i < numNotes; ++i)
                {
                    addValue (events, midi, i, NoteValues::cutoff, 0.2f * phase);
                    addValue (events, midi, i, NoteValues::panPosition, phase - 0.5f);
                }
            if (use == Use::knob)
            {
                // Moves the shared cutoff by the same 0.2 × phase in normalised units that
                // Use::moving sends per note, and sets modPan to the same phase − 0.5, but for the
                // whole pool through setVoiceParams.
                auto moved = patch;
                moved.cutoff = ranges()[NoteValues::cutoff].convertFrom0to1 (
                    ranges()[NoteValues::cutoff].convertTo0to1 (patch.cutoff) + 0.2f * phase);
                moved.modPan = phase - 0.5f;
                pool.setVoiceParams (moved);
            }
        }
        buffer.clear();
        pool.synth.renderNextBlock (buffer, midi, 0, blockSize);
        // Cleared after every render, so note ends do not accumulate over the warm-up and timed
        // blocks.
        pool.synth.getNoteEnds().clear();
        ++blockNumber;
    }

    std::vector<double> seconds;

private:
    Use use;
    VoiceParams patch;
    OversampledSynth pool;
    NoteValueEvents events;
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;
    int blockNumber = 0;
};
} // namespace

void runNoteValuesBench()
{
    // Counts whole blocks only: 1875 blocks of 256, or 480000 samples.
    const long long samples = (long long) (secondsOfAudio * rate / blockSize) * blockSize;
    const int blocks = (int) (secondsOfAudio * rate / blockSize);
    std::printf ("Per-note values (voice pool alone, 8 held saw notes, 1x; the rows take turns, each median of %d)\n",
                 repeats);
    // Flushes denormals for the whole run, so very small values cost the same in every row.
    const juce::ScopedNoDenormals noDenormals;
    for (const int unison : { 1, 4 })
    {
        // Built first, then measured in turns, so that a busy machine weighs on every row alike.
        std::vector<std::unique_ptr<Scenario>> scenarios;
        for (const auto use : { Use::off, Use::unused, Use::held, Use::moving, Use::knob })
            scenarios.push_back (std::make_unique<Scenario> (use, unison));
        // Each repeat runs every scenario once in turn. A scenario's blocks carry on from where
        // its previous run stopped, since its state is never reset.
        for (int r = 0; r < repeats; ++r)
            for (auto& s : scenarios)
            {
                const double start = bench::threadCpuSeconds();
                for (int b = 0; b < blocks; ++b)
                    s->block();
                s->seconds.push_back (bench::threadCpuSeconds() - start);
            }

        const char* labels[] = { "off (before)", "on, unused (after)", "held offsets", "moving every block",
                                 "the knobs moving instead" };
        // One median per Use, in the order the scenarios were built. medians[0] is off, the base
        // for the percentages; e.g. 1.05 against 1.00 prints +5.0 %.
        double medians[5];
        for (size_t i = 0; i < scenarios.size(); ++i)
        {
            medians[i] = bench::median (scenarios[i]->seconds);
            char name[96];
            std::snprintf (name, sizeof (name), "8 notes x unison %d, %s", unison, labels[i]);
            bench::report (name, medians[i], samples, rate);
        }
        std::printf ("  against off: unused %+.1f %%, held %+.1f %%, moving %+.1f %% (the knobs moving as much: %+.1f %%)\n",
                     (medians[1] / medians[0] - 1.0) * 100.0, (medians[2] / medians[0] - 1.0) * 100.0,
                     (medians[3] / medians[0] - 1.0) * 100.0, (medians[4] / medians[0] - 1.0) * 100.0);
    }
}
