/*
 * Runs the sequencer model on a virtual clock and logs its notes; sample positions become whole
 * milliseconds before the clock advances.
 */
#include "sequencer/OfflineSequencer.h"
#include <cmath>

OfflineSequencer::OfflineSequencer (SequencerHost& host) : clock (0), noteLog(), model (host, clock)
{
    noteLog.attachTo (model);
}

juce::int64 OfflineSequencer::sampleToMs (juce::int64 sampleIndex, double sampleRate)
{
    // At 44100 Hz, sample 44100 gives 1000 ms; nonpositive input gives 0.
    if (! (sampleRate > 0.0) || sampleIndex <= 0)
        return 0;
    // The small bias keeps exact millisecond boundaries from rounding down.
    return (juce::int64) std::floor ((double) sampleIndex * 1000.0 / sampleRate + 1.0e-9);
}

void OfflineSequencer::advanceToSample (juce::int64 sampleIndex, double sampleRate)
{
    advanceTo (sampleToMs (sampleIndex, sampleRate));
}
