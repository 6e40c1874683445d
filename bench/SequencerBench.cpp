/*
 * Measures the sequencer's cost on the audio thread by several routes. `measurePattern` drives a
 * full processor in sequencer mode with a busy bank. On its first repeat only, it records every
 * note the step player emits as a timeline timed from the first note. `measureHostNotes` replays
 * that timeline as host MIDI. `measureMidiOut` feeds it to the MIDI output object alone.
 * `measurePlayerAlone` runs a bare step player. `runSequencerBench` must run the plain pattern
 * first, because its timeline feeds the later runs. It reports differences as percent of one core.
 */
#include "SequencerBench.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include "BenchUtil.h"
#include "core/Parameters.h"
#include "core/PluginProcessor.h"
#include "core/SequencerMidiOut.h"
#include "sequencer/SequencerModel.h"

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

void patch (ZelvoraAudioProcessor& p)
{
    setPlain (p, ParamIDs::modLevel, 1.0f);
    setPlain (p, ParamIDs::masterVolume, 100.0f);
    setPlain (p, ParamIDs::cutoff, 2000.0f);
    setPlain (p, ParamIDs::gain, -12.0f);
    setPlain (p, ParamIDs::osc1Wave, 1.0f);
    setPlain (p, ParamIDs::unisonCount, 4.0f);
    setPlain (p, ParamIDs::midiDelay, 60.0f);
}

struct Load
{
    // `ramps` puts ramps on every step, and `automation` adds recorded values and step-sound
    // capture.
    bool ramps = true, automation = true;
    int midiOutChannel = 1;   // the notes out to the host; 0: off
};

SeqBank busyBank (Load load = {})
{
    SeqBank bank;
    // A five-entry cycle in which normal appears twice, so two of every five steps are normal.
    const int behaviours[] { StepBehaviour::normal, StepBehaviour::shift, StepBehaviour::stutter, StepBehaviour::snag,
                             StepBehaviour::normal };
    for (int i = 0; i < numSeqSteps; ++i)
    {
        auto& s = bank.steps[(size_t) i];
        // Notes stay in 36..59: step 0 gives 36, step 1 gives 41, and step 5 wraps to 36 + 25 % 24
        // = 37.
        s.note = 36 + (i * 5) % 24;
        s.active = true;
        s.behaviour = behaviours[i % 5];
        s.stutterCount = 3;
        if (load.ramps)
            for (auto& r : s.ramps)
                r = { 10, 90, 1.0f, true };
        if (load.automation)
        {
            // Resonance cycles 0, 0.05 … 0.35 every eight steps, while drive grows by 0.02 per
            // step.
            s.recordedValues["resonance"] = 0.05f * (float) (i % 8);
            s.recordedValues["drive"] = 0.02f * (float) i;
        }
    }
    return bank;
}

// Plays the pattern once to capture its step sounds, then stops it.
void preparePattern (ZelvoraAudioProcessor& p, Load load)
{
    auto& model = p.getSequencerModel();
    model.setInputMode (SequencerHost::seqMode);
    model.setBpmText ("128");
    model.setBank (0, busyBank (load));
    model.setMidiOutChannel (load.midiOutChannel);
    juce::AudioBuffer<float> buffer (2, benchBlock);
    juce::MidiBuffer none;
    // Capture runs over 200 blocks (about 1.07 s at 48 kHz/256). Then come one model timer tick,
    // capture toggled off and the sequencer stopped, in that order.
    if (load.automation)
    {
        model.toggleSoundCapture();
        for (int b = 0; b < 200; ++b)
            p.processBlock (buffer, none);
        model.timerTick();
        model.toggleSoundCapture();
        model.stopSequencer();
    }
    // One more block, then the step player's note queue is drained until `readNotes` returns 0, so
    // no preparation notes reach the timed runs or the timeline.
    p.processBlock (buffer, none);
    std::vector<PlayedNote> discard (8192);
    while (p.getStepPlayer().readNotes (discard.data(), (int) discard.size()) > 0) {}
}

double measurePattern (std::vector<PlayedNote>& timeline, Load load = {})
{
    ZelvoraAudioProcessor p;
    p.setPlayConfigDetails (0, 2, benchRate, benchBlock);
    patch (p);
    // Prepared before `preparePattern`, which already calls `processBlock`.
    p.prepareToPlay (benchRate, benchBlock);
    preparePattern (p, load);

    juce::AudioBuffer<float> buffer (2, benchBlock);
    juce::MidiBuffer none;
    const int blocks = (int) (benchSeconds * benchRate / benchBlock);
    std::vector<PlayedNote> notes (8192);
    // Only the first repeat fills the timeline; without this flag it would hold five copies.
    bool first = true;
    return bench::medianSeconds (repeats, [&] {
        p.getSequencerModel().startSequencer();
        // -1 means no note seen yet. The first note's sample becomes the origin, so the timeline
        // starts at 0.
        juce::int64 start = -1;
        for (int b = 0; b < blocks; ++b)
        {
            none.clear();   // each block the host's buffer comes in empty
            p.processBlock (buffer, none);
            // Reads repeatedly until the queue is empty, in case one block produced more notes
            // than the array holds.
            for (int n; (n = p.getStepPlayer().readNotes (notes.data(), (int) notes.size())) > 0;)
                if (first)
                    for (int i = 0; i < n; ++i)
                    {
                        if (start < 0)
                            start = notes[(size_t) i].sample;
                        auto note = notes[(size_t) i];
                        note.sample -= start;
                        timeline.push_back (note);
                    }
        }
        // Stopping and rendering one block makes the next repeat start the sequencer from a
        // stopped state.
        p.getSequencerModel().stopSequencer();
        p.processBlock (buffer, none);
        first = false;
    });
}

double measureHostNotes (const std::vector<PlayedNote>& timeline)
{
    ZelvoraAudioProcessor p;
    p.setPlayConfigDetails (0, 2, benchRate, benchBlock);
    patch (p);
    // The user's envelope and pan as the steps have them, so both runs sound alike.
    const std::pair<const juce::String*, float> stepShape[] { { &ParamIDs::ampAttack, 0.10f }, { &ParamIDs::ampDecay, 0.30f },
                                                              { &ParamIDs::ampSustain, 0.70f }, { &ParamIDs::ampRelease, 0.30f },
                                                              { &ParamIDs::modPan, 0.5f } };
    // These are already normalised 0..1 values, so they bypass `convertTo0to1`.
    for (const auto& [id, normalised] : stepShape)
        p.getParameterTree().getParameter (*id)->setValueNotifyingHost (normalised);
    p.prepareToPlay (benchRate, benchBlock);

    juce::AudioBuffer<float> buffer (2, benchBlock);
    juce::MidiBuffer midi;
    // Reserves 65536 bytes up front so that `addEvent` does not grow the buffer inside the timed
    // loop.
    midi.ensureSize (65536);
    const int blocks = (int) (benchSeconds * benchRate / benchBlock);
    return bench::medianSeconds (repeats, [&] {
        size_t next = 0;
        for (int b = 0; b < blocks; ++b)
        {
            midi.clear();
            // Events before the end of block b go in, at their offset within it. For example,
            // sample 600 in block 2 (512..767) lands at 88.
            const juce::int64 end = (juce::int64) (b + 1) * benchBlock;
            for (; next < timeline.size() && timeline[next].sample < end; ++next)
            {
                const auto& n = timeline[next];
                const int at = (int) (n.sample - (juce::int64) b * benchBlock);
                midi.addEvent (n.isNoteOn ? juce::MidiMessage::noteOn (1, n.note, n.velocity) : juce::MidiMessage::noteOff (1, n.note), at);
            }
            p.processBlock (buffer, midi);
        }
        midi.clear();
        // Releases whatever the timeline left held, so each repeat starts without sustained notes.
        midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
        p.processBlock (buffer, midi);
    });
}

// The notes out to the host on their own, as processBlock does them: each block starts the output,
// the pattern's note events of the block go out, and the host's buffer is filled.
double measureMidiOut (const std::vector<PlayedNote>& timeline)
{
    SequencerMidiOut out;
    juce::MidiBuffer hostMidi;
    hostMidi.ensureSize (4096);
    const int blocks = (int) (benchSeconds * benchRate / benchBlock);
    // A hundred repeats, because this run does far less work than the others.
    return bench::medianSeconds (repeats * 20, [&] {
        size_t next = 0;
        for (int b = 0; b < blocks; ++b)
        {
            out.beginBlock (1, 0, benchBlock);
            const juce::int64 end = (juce::int64) (b + 1) * benchBlock;
            for (; next < timeline.size() && timeline[next].sample < end; ++next)
            {
                const auto& n = timeline[next];
                const int at = (int) (n.sample - (juce::int64) b * benchBlock);
                if (n.isNoteOn)
                    out.noteOn (n.note, n.velocity, at);
                else
                    out.noteOff (n.note, at);
            }
            // Writes the block's events into the host buffer, which was preallocated at 4096 bytes
            // above.
            out.writeTo (hostMidi);
        }
        out.beginBlock (0, 0, benchBlock);
    });
}

double measurePlayerAlone()
{
    StepPlayer player;
    player.prepare (benchRate);
    PlayerPattern pattern;
    pattern.bpm = 128.0;
    pattern.seqMode = true;
    const auto bank = busyBank();
    for (int i = 0; i < numSeqSteps; ++i)
    {
        auto& s = pattern.banks[0][(size_t) i];
        const auto& from = bank.steps[(size_t) i];
        s.active = true;
        s.note = from.note;
        s.behaviour = from.behaviour;
        s.stutterCount = from.stutterCount;
        s.ramps = from.ramps;
        // Sixteen writes per step, each with index w and value 0.5.
        s.numWrites = 16;
        for (int w = 0; w < s.numWrites; ++w)
            s.writes[(size_t) w] = { w, 0.5f };
    }
    // The pattern is published and the start command sent before timing, so each timed block only
    // processes.
    player.publish (pattern);
    player.send (StepPlayer::Command::start);

    PlayerTiming timing;
    timing.numSamples = benchBlock;
    timing.sampleRate = benchRate;
    // 60 matches the `midiDelay` set in `patch`, so echoes are produced here too.
    timing.midiDelayAmount = 60.0f;
    PlayerEvents events;
    std::vector<PlayedNote> notes (8192);
    const int blocks = (int) (benchSeconds * benchRate / benchBlock);
    return bench::medianSeconds (repeats, [&] {
        for (int b = 0; b < blocks; ++b)
        {
            events.clear();
            player.process (timing, events);
            player.readNotes (notes.data(), (int) notes.size());
        }
    });
}
} // namespace

void runSequencerBench()
{
    const long long samples = (long long) (benchSeconds * benchRate / benchBlock) * benchBlock;
    // The plain pattern's notes sound with the steps' envelope, which the host run sets as the
    // user's: the two runs then do the same work in the voices and differ by the sequencer.
    std::vector<PlayedNote> timeline, unused;
    // Plain load: no ramps or values, MIDI out on channel 1. Its timeline drives the host and
    // MIDI-out runs below.
    const double plain = measurePattern (timeline, { false, false });
    const double host = measureHostNotes (timeline);
    const double full = measurePattern (unused);
    const double alone = measurePlayerAlone();
    std::vector<PlayedNote> quiet;
    // The same plain pattern with MIDI out at channel 0 (off), to subtract from `plain`.
    const double withoutOut = measurePattern (quiet, { false, false, 0 });
    const double midiOut = measureMidiOut (timeline);
    bench::report ("sequencer: pattern, notes and echoes", plain, samples, benchRate);
    bench::report ("sequencer: the same notes as host MIDI", host, samples, benchRate);
    bench::report ("sequencer: pattern with ramps, values, sounds", full, samples, benchRate);
    bench::report ("sequencer: step player alone (all of it)", alone, samples, benchRate);
    // The difference over 10 s of audio. For example, 0.012 s gives +0.12 %, and it may be
    // negative within the runs' spread.
    const double added = (plain - host) / ((double) samples / benchRate) * 100.0;
    std::printf ("%-48s %+10.3f %% of one core (%zu note events)\n", "sequencer: pattern minus host notes", added,
                 timeline.size());
    // What sending the notes to the host adds: measured alone (the figure), and as the
    // difference of two whole runs (within the runs' own spread).
    std::printf ("%-48s %10.3f ns/sample %8.5f %% of one core (limit 0.02)\n", "sequencer: MIDI out alone, pattern playing",
                 midiOut * 1e9 / (double) samples, midiOut / ((double) samples / benchRate) * 100.0);
    // Whole-run difference between the plain pattern with MIDI out on and with it off.
    std::printf ("%-48s %+10.3f %% of one core (whole runs, out on minus off)\n", "sequencer: MIDI out in the processor",
                 (plain - withoutOut) / ((double) samples / benchRate) * 100.0);
}
