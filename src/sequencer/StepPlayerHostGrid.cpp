#include "sequencer/StepEventPlanner.h"
#include "sequencer/StepPlayer.h"

#include <cmath>
#include <limits>

// The step grid with "DAW" on: the host's transport starts and stops the sequence and its
// position places every step. Hosts that compensate the plug-in's latency send their own notes
// early by it, so the position they report plus the latency is the time the notes are for.

namespace
{
// A step this close to a whole sample lands on it rather than on the next one.
constexpr double gridEpsilon = 1.0e-6;
// Quarter notes: a step on the loop's end is the loop's start.
constexpr double loopEdgeEpsilon = 1.0e-9;
constexpr double noLimit = std::numeric_limits<double>::max();
}

void StepPlayer::followHostTransport (const PlayerTiming& timing) noexcept
{
    const bool follow = pattern.dawSync && timing.hasHostPosition && ! pattern.midiSync;
    const bool joinNow = follow && timing.hostPlaying && (! lastHostPlaying || ! lastDawSync || ! hostGrid);

    if (follow != hostGrid)
    {
        // The internal clock hands over: host steps since its last one still count.
        joinFromInternal = follow && playing;
        hostGrid = follow;
        lastGridStep = -1;
        anchorValid = false;
        gridValid = false;
        alignShift = 0;
    }

    if (follow)
    {
        if (joinNow)
        {
            lastGridStep = -1;
            joinPending = true;
            if (! playing && pattern.seqMode)
                start (blockStart, false);
        }
        else if (! timing.hostPlaying && playing)
        {
            stop (blockStart);
        }
    }

    lastHostPlaying = timing.hostPlaying;
    lastDawSync = pattern.dawSync;
}

void StepPlayer::runHostGrid (const PlayerTiming& timing) noexcept
{
    const int n = juce::jmax (0, timing.numSamples);
    const double factor = StepTiming::divisionFactor (pattern.noteDivision);
    const double ppqPerSample = tempo / 60.0 / sampleRate;
    const int shift = pattern.alignWithHostLatency ? juce::jmax (0, timing.latencySamples) : 0;
    alignShift = shift;

    // A host that reads its notes ahead by the latency wraps them at its loop's end before the
    // position it reports wraps: positions past the end belong to the loop's start.
    const double loopStart = timing.loopStartPpq, loopEnd = timing.loopEndPpq, loopLength = loopEnd - loopStart;
    const bool looping = timing.hostLooping && loopLength > 0.0 && timing.hostPpq >= loopStart && timing.hostPpq < loopEnd;
    auto wrap = [&] (double q) { return looping && q >= loopEnd && q < loopEnd + loopLength ? q - loopLength : q; };

    // Between blocks the grid runs on by the host's tempo. A reported position that differs
    // by no more than the host's rounding is absorbed, unless it is exact (then the grid takes it,
    // so a rounded position the grid started from does not stay); a larger difference is a jump,
    // and the grid re-aligns at the next step. A new tempo or latency follows the host's position.
    // The running grid is an anchor and the samples since it, so no rounding accumulates.
    const double reported = wrap (timing.hostPpq + shift * ppqPerSample);
    bool jumped = ! gridValid || factor != gridFactor;
    double anchor = reported;
    if (! jumped)
    {
        // A new latency shift moves the grid by itself: that is no jump of the host's.
        const double running = gridAnchorPpq + (double) (blockStart - gridAnchorSample) * ppqPerSample
                               + (double) (shift - gridShift) * ppqPerSample;
        if (std::abs (reported - wrap (running)) > steadyTolerancePpq)
            jumped = true;
        else if (tempo == gridTempo && shift == gridShift && ! timing.hostPpqExact)
            anchor = wrap (running);
    }
    if (jumped)
        lastGridStep = -1;
    if (jumped || anchor != gridAnchorPpq + (double) (blockStart - gridAnchorSample) * ppqPerSample)
    {
        gridAnchorPpq = anchor;
        gridAnchorSample = blockStart;
    }
    const double pos = gridAnchorPpq + (double) (blockStart - gridAnchorSample) * ppqPerSample;
    gridValid = true;
    gridTempo = tempo;
    gridShift = shift;
    gridFactor = factor;

    if (! timing.hostPlaying || ! playing)
        return;

    // A start or a join: the last step the host's time passed by less than the latency (however
    // the host shifted its position) still plays, at once.
    int passed = 0;
    if (joinPending)
    {
        juce::int64 window = juce::jmax (0, timing.latencySamples);
        if (joinFromInternal && lastStepAt >= 0)
            window = juce::jmax (window, blockStart - lastStepAt - 1);
        passed = (int) juce::jmin (window, (juce::int64) std::numeric_limits<int>::max() / 2);
        joinPending = joinFromInternal = false;
    }

    const double end = pos + n * ppqPerSample;
    if (looping && pos < loopEnd && end > loopEnd)
    {
        playHostSteps (pos, 0.0, ppqPerSample, factor, n, ! jumped, passed, loopEnd);
        playHostSteps (loopStart, (loopEnd - pos) / ppqPerSample, ppqPerSample,
                       StepTiming::divisionFactor (pattern.noteDivision), n, false, 0, noLimit);
    }
    else
    {
        playHostSteps (pos, 0.0, ppqPerSample, factor, n, ! jumped, passed, looping ? loopEnd : noLimit);
    }
}

void StepPlayer::playHostSteps (double from, double fromOffset, double ppqPerSample, double factor, int n,
                                bool continueFromLast, int passedSamples, double stopBeforePpq) noexcept
{
    juce::int64 g = 0;
    if (continueFromLast && lastGridStep >= 0)
    {
        // The grid ran on: the next step neither repeats nor skips one.
        g = lastGridStep + 1;
    }
    else if (fromOffset > 0.0)
    {
        // From the loop's start: the first step at or after it.
        g = (juce::int64) std::ceil (from / factor - gridEpsilon);
    }
    else
    {
        // The first step whose exact time lies after the previous block's last sample (that
        // block placed steps up to one sample before its end).
        g = (juce::int64) std::floor ((from - ppqPerSample) / factor) + 1;
        if (passedSamples > 0 && (double) (g - 1) * factor > from - (passedSamples + 1) * ppqPerSample)
            --g;
        // Pre-roll waits for beat 0.
        g = juce::jmax ((juce::int64) 0, g);
    }

    while (playing)
    {
        const double q = (double) g * factor;
        if (q >= stopBeforePpq - loopEdgeEpsilon)
            break;
        const auto offset = (juce::int64) std::ceil (fromOffset + (q - from) / ppqPerSample - gridEpsilon);
        if (offset >= n)
            break;
        const juce::int64 at = blockStart + juce::jmax ((juce::int64) 0, offset);
        emitDue (at);
        if (! playing)
            break;
        if (lastGridStep >= 0 && g == lastGridStep + 1)
            advance (at);
        else
            jumpTo (g, at);
        lastGridStep = g;

        // A new division, taken at this step, places the steps after it.
        if (const double f = StepTiming::divisionFactor (pattern.noteDivision); f != factor)
        {
            g = (juce::int64) std::floor (q / f + gridEpsilon);
            lastGridStep = g;
            factor = gridFactor = f;
        }
        ++g;
    }
}
