/*
 * Renders one voice's span in two halves, split around its filter. renderUpToFilter opens the span
 * in the shared `deferred` state and renders it. deferChunk copies each chunk's signal and
 * per-sample controls into that state, grouping runs of chunks with equal filter settings into
 * pieces. takeFilterLanes can hand a one-piece span's filtering to the pool, and filterDeferred
 * filters whatever pieces are left. renderAfterFilter must come last: it finishes the filtering,
 * mixes every piece into the output and closes the span.
 */
#include "voice/Voice.h"
#include "voice/VoiceStages.h"

#include <algorithm>

// A voice's span rendered in two halves around its filter, so that the pool can run the
// filters of all its voices side by side.

void SynthVoice::renderUpToFilter (juce::AudioBuffer<float>& out, int startSample, int numSamples) noexcept
{
    // A span must be closed by renderAfterFilter before another opens.
    jassert (! deferred.active);
    // Spans longer than the deferred buffers are rendered whole, with deferred left inactive.
    if (numSamples > maxDeferredSpan)
    {
        renderNextBlock (out, startSample, numSamples);
        return;
    }
    // These are set before renderNextBlock, so any deferChunk call made during it measures offsets
    // from this start and checks them against this length.
    deferred.active = true;
    deferred.start = startSample;
    deferred.length = numSamples;
    deferred.numPieces = 0;
    renderNextBlock (out, startSample, numSamples);
}

bool SynthVoice::deferChunk (int startSample, int numSamples, const float* left, const float* right, const float* tuning,
                             const float* damping, const float* gain, const float* amplitude, const float* shaperGain,
                             const float* panLeft, const float* panRight) noexcept
{
    auto& d = deferred;
    const int offset = startSample - d.start;
    jassert (offset >= 0 && offset + numSamples <= d.length);
    const BlockValues& b = block;
    auto* last = d.numPieces > 0 ? &d.pieces[d.numPieces - 1] : nullptr;
    // A chunk joins the last piece only if it starts where that piece ends, the piece is
    // unfiltered, and mode, stereo image and drive gain all match. For example, with the span at
    // 64, a 32-sample chunk at 96 has offset 32 and extends a piece at 0 from 32 to 64 samples.
    const bool extends = last != nullptr && ! last->filtered && last->offset + last->count == offset
                      && last->mode == b.filterMode && last->stereo == b.stereoImage && last->driveGain == b.driveGain;
    if (! extends)
    {
        if (d.numPieces == DeferredSpan::maxPieces)
        {
            // Never seen in practice (a span breaks at a fade's end and at silence, a few
            // times at most); the chunk then runs at once, after what waits for the filter.
            filterDeferred();
            return false;
        }
        last = &d.pieces[d.numPieces++];
        *last = DeferredPiece { offset, 0, b.filterMode, b.stereoImage, false, false, b.driveGain };
    }
    last->count += numSamples;

    // Every buffer spans the whole deferred range, so a piece's data is one contiguous run
    // starting at its offset.
    const auto keep = [offset, numSamples] (float* into, const float* from) { std::copy (from, from + numSamples, into + offset); };
    keep (d.left, left);
    keep (d.right, right);
    keep (d.tuning, tuning);
    keep (d.damping, damping);
    keep (d.gain, gain);
    keep (d.amplitude, amplitude);
    keep (d.shaperGain, shaperGain);
    keep (d.panLeft, panLeft);
    keep (d.panRight, panRight);
    return true;
}

int SynthVoice::takeFilterLanes (FilterLane* lanes, int& numSamples, int& mode, bool& withStages) noexcept
{
    auto& d = deferred;
    // The pool takes only a span that is one still-unfiltered piece; otherwise this returns zero
    // lanes and filterDeferred does the work.
    if (! d.active || d.numPieces != 1 || d.pieces[0].filtered)
        return 0;
    auto& piece = d.pieces[0];
    piece.filtered = piece.filteredByPool = true;
    numSamples = piece.count;
    mode = piece.mode;
    withStages = stagesDoubled;
    const int at = piece.offset;
    // Both lanes share the control arrays; only the signal buffer, filter and stages differ per
    // channel.
    lanes[0] = FilterLane { &filter,         d.left + at,      d.tuning + at,     d.damping + at, d.gain + at,
                            &stages,         d.amplitude + at, d.shaperGain + at, piece.driveGain };
    if (! piece.stereo)
        return 1;
    lanes[1] = FilterLane { &filterRight,    d.right + at,     d.tuning + at,     d.damping + at, d.gain + at,
                            &stagesRight,    d.amplitude + at, d.shaperGain + at, piece.driveGain };
    return 2;
}

void SynthVoice::filterDeferred() noexcept
{
    auto& d = deferred;
    if (! d.active)
        return;
    for (int p = 0; p < d.numPieces; ++p)
    {
        auto& piece = d.pieces[p];
        // Pieces already filtered, by the pool or by an earlier call, are skipped.
        if (piece.filtered)
            continue;
        const int at = piece.offset;
        filterChunk (d.left + at, d.right + at, d.tuning + at, d.damping + at, d.gain + at, d.amplitude + at,
                     d.shaperGain + at, piece.driveGain, piece.count, piece.mode, piece.stereo);
        piece.filtered = true;
    }
}

void SynthVoice::renderAfterFilter (juce::AudioBuffer<float>& out) noexcept
{
    auto& d = deferred;
    if (! d.active)
        return;
    for (int p = 0; p < d.numPieces; ++p)
        if (d.pieces[p].filteredByPool && ! d.pieces[p].stereo)
        {
            // For a mono piece the pool ran only the left lane, so the right filter and stages
            // take the left's state, keeping both channels in step before the remaining pieces are
            // filtered.
            filterRight = filter;
            stagesRight = stages;
        }
    filterDeferred();

    const int channels = out.getNumChannels();
    for (int p = 0; p < d.numPieces; ++p)
    {
        const auto& piece = d.pieces[p];
        const int at = piece.offset;
        // An absent output channel is passed on as a null pointer.
        float* outLeft = channels > 0 ? out.getWritePointer (0, d.start + at) : nullptr;
        float* outRight = channels > 1 ? out.getWritePointer (1, d.start + at) : nullptr;
        if (stagesDoubled)
            voicestages::panAndAdd (d.left + at, d.right + at, d.panLeft + at, d.panRight + at, piece.count, piece.stereo,
                                    outLeft, outRight);
        else
            voicestages::shapeAndAdd (d.left + at, d.right + at, d.amplitude + at, d.shaperGain + at, d.panLeft + at,
                                      d.panRight + at, piece.count, piece.stereo, outLeft, outRight);
    }
    d.active = false;
    d.numPieces = 0;
}
