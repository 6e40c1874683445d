/*
 * Renders one pass of a pattern offline into a NoteEventLog by running a fresh StepPlayer block by
 * block. passSamples sizes the pass from the tempo, the note division and stepsInPass. playOnePass
 * then feeds the player timing blocks of up to 512 samples until exactly that many samples are
 * processed. It drains the player's note buffer after each block and closes the log at the pass's
 * length in milliseconds.
 */
#include "sequencer/PatternMidiExport.h"
#include "sequencer/StepEventPlanner.h"
#include "sequencer/StepPlayer.h"

#include <cmath>
#include <memory>

namespace
{
constexpr int blockSize = 512;
constexpr int notesPerRead = 4096;
constexpr double fallbackBpm = 120.0;
constexpr double minBpm = 20.0, maxBpm = 300.0;
// A step this close to a whole sample lands on it (as in the player).
constexpr double gridEpsilon = 1.0e-6;

double tempoOf (const PlayerPattern& p)
{
    // A tempo that is non-finite or outside 20..300 BPM falls back to 120. For example, 0 or NaN
    // both export at 120.
    return std::isfinite (p.bpm) && p.bpm >= minBpm && p.bpm <= maxBpm ? p.bpm : fallbackBpm;
}
}

int PatternMidiExport::stepsInPass (const PlayerPattern& p)
{
    if (p.bankLoopEnabled)
        return numSeqSteps * juce::jlimit (2, numSeqBanks, p.bankLoopNumBanks);
    // The current bank index is clamped before indexing, and its loop length is kept in 1..16
    // steps.
    return juce::jlimit (1, numSeqSteps, p.loopLengths[(size_t) juce::jlimit (0, numSeqBanks - 1, p.currentBank)]);
}

juce::int64 PatternMidiExport::passSamples (const PlayerPattern& p, double rate)
{
    // Samples per step are the seconds per beat times the division factor times the rate. At 120
    // BPM and 48000 Hz that is 24000 samples a beat before the division factor is applied.
    const double step = 60.0 / tempoOf (p) * StepTiming::divisionFactor (p.noteDivision) * rate;
    // Subtracting gridEpsilon before the ceiling keeps a total that is a whole sample plus
    // rounding error from gaining one extra sample.
    return (juce::int64) std::ceil (stepsInPass (p) * step - gridEpsilon);
}

NoteEventLog PatternMidiExport::playOnePass (PlayerPattern pattern, float midiDelayAmount, int channel, double rate)
{
    // Its own clock from the first step, whatever drives the sequence live.
    pattern.dawSync = false;
    pattern.midiSync = false;

    auto player = std::make_unique<StepPlayer>();
    auto events = std::make_unique<PlayerEvents>();
    player->prepare (rate);
    // A fixed seed, so repeated exports start the player's random source the same way.
    player->seedRandom (0);
    player->publish (pattern);
    player->send (StepPlayer::Command::start);

    NoteEventLog log;
    std::vector<PlayedNote> notes (notesPerRead);
    const auto total = passSamples (pattern, rate);
    for (juce::int64 done = 0; done < total;)
    {
        PlayerTiming timing;
        // The last block is cut short so the samples processed add up to exactly `total`.
        timing.numSamples = (int) std::min<juce::int64> (blockSize, total - done);
        timing.sampleRate = rate;
        timing.midiDelayAmount = midiDelayAmount;
        // Only the notes read back through readNotes are kept; the events are cleared and
        // discarded each block.
        events->clear();
        player->process (timing, *events);
        // This reads repeatedly until nothing is left, because one block may yield more notes than
        // the 4096-entry buffer holds.
        for (int got; (got = player->readNotes (notes.data(), (int) notes.size())) > 0;)
            for (int i = 0; i < got; ++i)
                log.addPlayed (notes[(size_t) i], rate, channel);
        done += timing.numSamples;
    }
    // The log ends at the pass length in milliseconds. For example, 96000 samples at 48000 Hz
    // gives 2000 ms.
    log.finish ((double) total * 1000.0 / rate);
    return log;
}
