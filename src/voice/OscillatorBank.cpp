#include "voice/OscillatorBank.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

#include "voice/SyncedShape.h"
#include "voice/VoiceOscillator.h"

namespace
{
using Lane = juce::dsp::SIMDRegister<float>;
using LaneMask = Lane::vMaskType;
constexpr int laneWidth = (int) Lane::SIMDNumElements;
static_assert (OscillatorBank::maxUnison % laneWidth == 0, "unison lanes fill whole registers");
constexpr int foldLanes = 2; // unison voices per oscillator in a folded register
static_assert (laneWidth >= 2 * foldLanes, "a folded register holds both oscillators' lanes");

constexpr float minFrequency = VoiceOscillator::minFrequency;
constexpr float maxFrequency = VoiceOscillator::maxFrequency;
constexpr float antiAliasAbove = VoiceOscillator::antiAliasAbove;
constexpr float antiAliasSmoothing = VoiceOscillator::antiAliasSmoothing;
constexpr float noiseNew = 0.7f;
constexpr float noiseHeld = 0.3f;
constexpr float centsPerOctave = 1200.0f;
constexpr uint32_t allBits = 0xffffffffu;

inline float limitFrequency (float hz) noexcept
{
    return std::min (std::max (hz, minFrequency), maxFrequency);
}

// Fractional part of a non-negative phase, kept below 1 after rounding to float.
inline float fractionOf (double x) noexcept
{
    const float f = (float) (x - std::floor (x));
    return f < 1.0f ? f : 0.0f;
}

constexpr bool isBandLimited (int shape) noexcept
{
    return shape != oscshape::noise && shape != oscshape::sub;
}
} // namespace

namespace oscshape
{
template <>
struct LaneOps<Lane>
{
    using Mask = LaneMask;
    static Mask lessThan (Lane a, Lane b) noexcept { return Lane::lessThan (a, b); }
    static Mask greaterThan (Lane a, Lane b) noexcept { return Lane::greaterThan (a, b); }
    static Mask atLeast (Lane a, Lane b) noexcept { return Lane::greaterThanOrEqual (a, b); }
    static Lane select (Mask m, Lane a, Lane b) noexcept { return (a & m) + (b & ~m); }
    static Mask select (Mask m, Mask a, Mask b) noexcept { return (a & m) | (b & ~m); }
};
} // namespace oscshape

namespace
{
using Ops = oscshape::LaneOps<Lane>;

// Selection by bits alone. Equal to Ops::select for every value but -0, which phases never
// are (they are sums of positive steps, wrapped by subtracting one from at least one), and
// quicker on a loop-carried chain: an OR where the other takes an addition.
inline Lane selectPhase (LaneMask m, Lane a, Lane b) noexcept
{
    return Lane::fromNative (juce::dsp::SIMDNativeOps<float>::bit_or ((a & m).value, (b & ~m).value));
}

inline Lane wrapPhase (Lane x, LaneMask atLeastOne) noexcept
{
    return selectPhase (atLeastOne, x - Lane (1.0f), x);
}

inline Lane wrapPhase (Lane x) noexcept
{
    return wrapPhase (x, Ops::atLeast (x, Lane (1.0f)));
}

constexpr bool hasBreaks (int shape) noexcept
{
    return shape == oscshape::saw || shape == oscshape::square || shape == oscshape::pwm || shape == oscshape::triangle;
}

// A band-limited shape over a register: the plain shape in every lane, and the residuals of
// its steps and corners added lane by lane in the lanes near one (most samples of a low note
// have none). reachPhase is the residuals' reach in phase (reach x d).
template <int shape>
inline Lane bandLimited (const oscshape::ResidualTable& table, Lane t, Lane d, Lane invD, Lane reachPhase, float width,
                         LaneMask on) noexcept
{
    Lane out = oscshape::naive<shape> (t, Lane (width));
    if constexpr (hasBreaks (shape))
    {
        const LaneMask near = oscshape::nearBreak<shape> (t, reachPhase, Lane (width)) & on;
        if (! (near == LaneMask (0u)))
        {
            alignas (32) float ts[laneWidth], ds[laneWidth], invDs[laneWidth], outs[laneWidth];
            alignas (32) uint32_t nearLanes[laneWidth];
            t.copyToRawArray (ts);
            d.copyToRawArray (ds);
            invD.copyToRawArray (invDs);
            out.copyToRawArray (outs);
            near.copyToRawArray (nearLanes);
            for (int l = 0; l < laneWidth; ++l)
                if (nearLanes[l] != 0)
                    outs[l] += oscshape::correction<shape> (table, ts[l], ds[l], invDs[l], width);
            out = Lane::fromRawArray (outs);
        }
    }
    return out;
}
}

OscillatorBank::OscillatorBank()
{
    configure (Settings {});
}

void OscillatorBank::setSampleRate (double rate) noexcept
{
    sampleRate = rate;
    invSampleRate = (float) (1.0 / rate);
}

void OscillatorBank::resetAntiAlias() noexcept
{
    for (auto& g : groups)
        std::fill (std::begin (g.antiAliasState), std::end (g.antiAliasState), 0.0f);
}

void OscillatorBank::configure (const Settings& s) noexcept
{
    const int n = std::clamp (s.unisonCount, 1, maxUnison);
    unisonCount = n;
    wave[0] = std::clamp (s.wave1, 0, oscshape::numWaveTypes - 1);
    wave[1] = std::clamp (s.wave2, 0, oscshape::numWaveTypes - 1);
    sync = s.sync;
    invSqrtCount = 1.0f / std::sqrt ((float) n);

    const float osc2Ratio = std::exp2 (s.detuneCents / centsPerOctave);
    for (int i = 0; i < maxUnison; ++i)
    {
        if (i < n)
        {
            // Evenly spaced from -1 to +1 times the detune and the spread.
            const float k = n >= 2 ? (float) i / (float) (n - 1) - 0.5f : 0.0f;
            const float laneRatio = std::exp2 (2.0f * k * s.unisonDetune / centsPerOctave);
            const float p = std::clamp (2.0f * k * s.unisonSpread, -1.0f, 1.0f);
            ratio[0][i] = laneRatio;
            ratio[1][i] = osc2Ratio * laneRatio;
            pan[i] = p;
            gainLeft[i] = std::sqrt ((1.0f - p) * 0.5f);
            gainRight[i] = std::sqrt ((1.0f + p) * 0.5f);
            active[i] = allBits;
        }
        else
        {
            // Lanes beyond the unison count are computed with harmless values and never kept.
            ratio[0][i] = ratio[1][i] = 1.0f;
            pan[i] = gainLeft[i] = gainRight[i] = 0.0f;
            active[i] = 0;
        }
        invRatio[0][i] = 1.0f / ratio[0][i];
        invRatio[1][i] = 1.0f / ratio[1][i];
    }

    const bool fold = foldingAllowed && n <= foldLanes && wave[0] == wave[1] && ! sync;
    if (fold != folded)
    {
        swapFoldedLanes();
        folded = fold;
    }
    layOutLanes();
}

OscillatorBank::Place OscillatorBank::locate (int group, int lane) const noexcept
{
    if (folded)
    {
        if (group == 1 && lane < foldLanes)
            return { 0, (size_t) (foldLanes + lane) };
        if (group == 0 && lane >= foldLanes && lane < 2 * foldLanes)
            return { 1, (size_t) (lane - foldLanes) };
    }
    return { (size_t) group, (size_t) lane };
}

// Folding and unfolding trade osc 2's first lanes with the osc 1 lanes beside osc 1's own, so
// every oscillator keeps its whole state.
void OscillatorBank::swapFoldedLanes() noexcept
{
    auto& a = groups[0];
    auto& b = groups[1];
    for (int l = 0; l < foldLanes; ++l)
    {
        const int i = foldLanes + l;
        std::swap (a.phase[i], b.phase[l]);
        std::swap (a.subPhase[i], b.subPhase[l]);
        std::swap (a.antiAliasState[i], b.antiAliasState[l]);
        std::swap (a.noiseState[i], b.noiseState[l]);
        std::swap (a.random[(size_t) i], b.random[(size_t) l]);
    }
}

void OscillatorBank::layOutLanes() noexcept
{
    if (! folded)
    {
        for (int g = 0; g < numGroups; ++g)
            for (int i = 0; i < maxUnison; ++i)
            {
                laneRatio[g][i] = ratio[g][i];
                laneInvRatio[g][i] = invRatio[g][i];
                laneActive[g][i] = active[i];
            }
        registersPerGroup = (unisonCount + laneWidth - 1) / laneWidth;
    }
    else
    {
        for (int g = 0; g < numGroups; ++g)
            for (int i = 0; i < maxUnison; ++i)
            {
                laneRatio[g][i] = laneInvRatio[g][i] = 1.0f;
                laneActive[g][i] = 0;
            }
        for (int g = 0; g < numGroups; ++g)
            for (int l = 0; l < foldLanes; ++l)
            {
                const int i = g * foldLanes + l;
                laneRatio[0][i] = ratio[g][l];
                laneInvRatio[0][i] = invRatio[g][l];
                laneActive[0][i] = active[l];
            }
        registersPerGroup = 1;
    }

    for (int g = 0; g < numGroups; ++g)
    {
        lowestRatio[g] = highestRatio[g] = 1.0f;
        bool any = false;
        for (int i = 0; i < maxUnison; ++i)
            if (laneActive[g][i] != 0)
            {
                lowestRatio[g] = any ? std::min (lowestRatio[g], laneRatio[g][i]) : laneRatio[g][i];
                highestRatio[g] = any ? std::max (highestRatio[g], laneRatio[g][i]) : laneRatio[g][i];
                any = true;
            }
    }
}

void OscillatorBank::runWave (int group, const float* frequency, const float* pulseWidth, int numSamples) noexcept
{
    switch (wave[group])
    {
        case oscshape::saw: runGroup<oscshape::saw> (group, frequency, pulseWidth, numSamples); break;
        case oscshape::square: runGroup<oscshape::square> (group, frequency, pulseWidth, numSamples); break;
        case oscshape::triangle: runGroup<oscshape::triangle> (group, frequency, pulseWidth, numSamples); break;
        case oscshape::pwm: runGroup<oscshape::pwm> (group, frequency, pulseWidth, numSamples); break;
        case oscshape::sub: runGroup<oscshape::sub> (group, frequency, pulseWidth, numSamples); break;
        case oscshape::noise: runGroup<oscshape::noise> (group, frequency, pulseWidth, numSamples); break;
        default: runGroup<oscshape::sine> (group, frequency, pulseWidth, numSamples); break;
    }
}

void OscillatorBank::process (float frequency, float pulseWidth, float oscMix, float& left, float& right) noexcept
{
    float l = 0.0f, r = 0.0f;
    process (&frequency, &pulseWidth, &oscMix, &l, &r, 1);
    left += l;
    right += r;
}

void OscillatorBank::process (const float* frequency, const float* pulseWidth, const float* oscMix,
                              float* left, float* right, int numSamples) noexcept
{
    jassert (numSamples <= maxChunk);
    const int registers = registersPerGroup;

    runWave (0, frequency, pulseWidth, numSamples);
    if (folded)
    {
        mixFolded (oscMix, left, right, numSamples);
        return;
    }
    runWave (1, frequency, pulseWidth, numSamples);

    const auto& g1 = groups[0];
    const auto& g2 = groups[1];
    for (int i = 0; i < numSamples; ++i)
    {
        Lane sumLeft (0.0f), sumRight (0.0f);
        const Lane weight1 ((1.0f - oscMix[i]) * invSqrtCount);
        const Lane weight2 (oscMix[i] * invSqrtCount);
        for (int r = 0; r < registers; ++r)
        {
            const int at = r * laneWidth;
            const Lane s = Lane::fromRawArray (g2.out[i] + at) * weight2 + Lane::fromRawArray (g1.out[i] + at) * weight1;
            sumLeft += Lane::fromRawArray (gainLeft + at) * s;
            sumRight += Lane::fromRawArray (gainRight + at) * s;
        }
        left[i] = sumLeft.sum();
        right[i] = sumRight.sum();
    }
}

// One register holds both oscillators' lanes. Each unison voice's pair is mixed and panned as
// the unfolded layout mixes it, in the same order, so folding changes no sample: heavy drive
// and resonance would make rounding differences audible.
void OscillatorBank::mixFolded (const float* oscMix, float* left, float* right, int numSamples) const noexcept
{
    const auto& g = groups[0];
    const float gl0 = gainLeft[0], gl1 = gainLeft[1], gr0 = gainRight[0], gr1 = gainRight[1];
    for (int i = 0; i < numSamples; ++i)
    {
        const float w1 = (1.0f - oscMix[i]) * invSqrtCount, w2 = oscMix[i] * invSqrtCount;
        const float* o = g.out[i];
        const float s0 = o[foldLanes] * w2 + o[0] * w1;
        const float s1 = o[foldLanes + 1] * w2 + o[1] * w1;
        left[i] = gl0 * s0 + gl1 * s1;
        right[i] = gr0 * s0 + gr1 * s1;
    }
}

OscillatorBank::Path OscillatorBank::choosePath (int group, float frequency) const noexcept
{
    // The lane ratios are monotonic, so the outer lanes bound every lane's frequency;
    // the frequency limits sit either side of the threshold and need no checking.
    if (! isBandLimited (wave[group]) || ! (frequency * highestRatio[group] > antiAliasAbove))
        return normalPath;
    return frequency * lowestRatio[group] > antiAliasAbove ? antiAliasPath : mixedPath;
}

template <int shape>
void OscillatorBank::runGroup (int group, const float* frequency, const float* pulseWidthIn, int numSamples) noexcept
{
    if (group == 1 && sync)
    {
        if constexpr (isBandLimited (shape))
        {
            runSynced<shape> (frequency, pulseWidthIn, numSamples);
            return;
        }
    }

    // A held note keeps one frequency for the whole chunk: the lanes' steps and the path are
    // worked out once per run of equal frequencies, and the run keeps its state in registers.
    constexpr int maxRegisters = maxUnison / laneWidth;
    for (int start = 0; start < numSamples;)
    {
        const float f = frequency[start];
        int end = start + 1;
        while (end < numSamples && frequency[end] == f)
            ++end;
        const Path path = choosePath (group, f);
        if (registersPerGroup == 1)
        {
            switch (path)
            {
                case normalPath: runSpan<shape, 1, normalPath> (group, f, pulseWidthIn, start, end); break;
                case antiAliasPath: runSpan<shape, 1, antiAliasPath> (group, f, pulseWidthIn, start, end); break;
                default: runSpan<shape, 1, mixedPath> (group, f, pulseWidthIn, start, end); break;
            }
        }
        else
        {
            switch (path)
            {
                case normalPath: runSpan<shape, maxRegisters, normalPath> (group, f, pulseWidthIn, start, end); break;
                case antiAliasPath: runSpan<shape, maxRegisters, antiAliasPath> (group, f, pulseWidthIn, start, end); break;
                default: runSpan<shape, maxRegisters, mixedPath> (group, f, pulseWidthIn, start, end); break;
            }
        }
        start = end;
    }
    // Noise and Sub do not hear the phase; it still follows osc 1 for a later change of shape.
    if (group == 1 && sync)
        lockSyncedPhases (frequency[numSamples - 1]);
}

template <int shape, int registers, int path>
void OscillatorBank::runSpan (int group, float f, const float* pulseWidthIn, int start, int end) noexcept
{
    auto& g = groups[(size_t) group];
    const float* ratioOf = laneRatio[group];
    const float* invRatioOf = laneInvRatio[group];
    const uint32_t* activeOf = laneActive[group];
    // Only hard sync reads where osc 1 stood at each sample.
    const bool keepPhases = group == 0 && sync;
    const auto& table = *residuals;
    const Lane smoothing (antiAliasSmoothing);
    const Lane rate ((float) sampleRate);
    constexpr bool twoSteps = isBandLimited (shape) && path != normalPath;

    Lane hz[registers], inc[registers], invInc[registers], phase[registers], sub[registers], smoothed[registers];
    Lane reachPhase[registers];
    LaneMask on[registers];
    const Lane invFrequency (1.0f / f);
    for (int r = 0; r < registers; ++r)
    {
        const int at = r * laneWidth;
        hz[r] = Lane::min (Lane::max (Lane::fromRawArray (ratioOf + at) * f, Lane (minFrequency)), Lane (maxFrequency));
        inc[r] = hz[r] * invSampleRate;
        // 1 / inc without a division: the reciprocal frequency limited the other way round.
        invInc[r] = Lane::min (Lane::max (Lane::fromRawArray (invRatioOf + at) * invFrequency, Lane (1.0f / maxFrequency)),
                               Lane (1.0f / minFrequency))
                    * rate;
        reachPhase[r] = inc[r] * (float) oscshape::ResidualTable::reach;
        on[r] = LaneMask::fromRawArray (activeOf + at);
        phase[r] = Lane::fromRawArray (g.phase + at);
        sub[r] = Lane::fromRawArray (g.subPhase + at);
        smoothed[r] = Lane::fromRawArray (g.antiAliasState + at);
    }

    if constexpr (! twoSteps)
    {
        // One step per sample. The phases run in every lane, so the loop-carried chain is
        // just the step and its wrap; the lanes not in use are evaluated at, and put back to,
        // where they stood, as if they had been held.
        Lane heldPhase[registers], heldSub[registers], heldSubOut[registers];
        for (int r = 0; r < registers; ++r)
        {
            heldPhase[r] = phase[r];
            heldSub[r] = sub[r];
            heldSubOut[r] = wrapPhase (sub[r] + inc[r] * 0.5f);
        }
        for (int i = start; i < end; ++i)
        {
            const float pulseWidth = std::clamp (pulseWidthIn[i], oscshape::minPulseWidth, oscshape::maxPulseWidth);
            for (int r = 0; r < registers; ++r)
            {
                const int at = r * laneWidth;
                const Lane t = phase[r];
                const Lane next = t + inc[r];
                const LaneMask wrap = Ops::atLeast (next, Lane (1.0f));
                phase[r] = wrapPhase (next, wrap);
                sub[r] = wrapPhase (sub[r] + inc[r] * 0.5f);

                Lane out (0.0f);
                if constexpr (shape == oscshape::sub)
                    out = oscshape::sin2Pi (selectPhase (on[r], sub[r], heldSubOut[r]));
                else if constexpr (isBandLimited (shape))
                {
                    const Lane evaluated = selectPhase (on[r], t, heldPhase[r]);
                    out = oscshape::naive<shape> (evaluated, Lane (pulseWidth));
                    if (keepPhases || hasBreaks (shape))
                        evaluated.copyToRawArray (g.evaluatedAt[i] + at);
                }
                out.copyToRawArray (g.out[i] + at);
            }

            if constexpr (shape == oscshape::noise)
                drawNoise (group, i);
        }
        for (int r = 0; r < registers; ++r)
        {
            const int at = r * laneWidth;
            selectPhase (on[r], phase[r], heldPhase[r]).copyToRawArray (g.phase + at);
            selectPhase (on[r], sub[r], heldSub[r]).copyToRawArray (g.subPhase + at);
        }
        if constexpr (hasBreaks (shape))
        {
            alignas (32) float incs[maxUnison], invIncs[maxUnison];
            for (int r = 0; r < registers; ++r)
            {
                inc[r].copyToRawArray (incs + r * laneWidth);
                invInc[r].copyToRawArray (invIncs + r * laneWidth);
            }
            addResiduals<shape> (group, incs, invIncs, registers * laneWidth, pulseWidthIn, start, end);
        }
    }
    else
    {
        // Two evaluations at half the step, averaged and smoothed, in every lane (anti-alias
        // path) or in the lanes above the threshold with one step in the others (mixed path).
        for (int i = start; i < end; ++i)
        {
            const float pulseWidth = std::clamp (pulseWidthIn[i], oscshape::minPulseWidth, oscshape::maxPulseWidth);

            for (int r = 0; r < registers; ++r)
            {
                const int at = r * laneWidth;
                const Lane t = phase[r];
                if (keepPhases)
                    t.copyToRawArray (g.evaluatedAt[i] + at);

                // Half-sample evaluations: the residuals' distances count in half samples.
                const Lane h = inc[r] * 0.5f;
                const Lane invH = invInc[r] * 2.0f;
                const Lane reachH = reachPhase[r] * 0.5f;
                const Lane t2 = oscshape::wrapUnit (t + h);
                const Lane c1 = bandLimited<shape> (table, t, h, invH, reachH, pulseWidth, on[r]);
                const Lane c2 = bandLimited<shape> (table, t2, h, invH, reachH, pulseWidth, on[r]);
                const Lane twoNext = t2 + h;
                const Lane phase2 = oscshape::wrapUnit (twoNext);
                const Lane state2 = smoothed[r] + ((c1 + c2) * 0.5f - smoothed[r]) * smoothing;

                if constexpr (path == antiAliasPath)
                {
                    phase[r] = Ops::select (on[r], phase2, phase[r]);
                    smoothed[r] = Ops::select (on[r], state2, smoothed[r]);
                    state2.copyToRawArray (g.out[i] + at);
                }
                else
                {
                    const Lane phase1 = oscshape::wrapUnit (t + inc[r]);
                    const Lane sub1 = oscshape::wrapUnit (sub[r] + inc[r] * 0.5f);
                    const Lane out1 = bandLimited<shape> (table, t, inc[r], invInc[r], reachPhase[r], pulseWidth, on[r]);
                    const LaneMask twoStep = Ops::greaterThan (hz[r], Lane (antiAliasAbove));
                    phase[r] = Ops::select (on[r], Ops::select (twoStep, phase2, phase1), phase[r]);
                    sub[r] = Ops::select (on[r] & ~twoStep, sub1, sub[r]);
                    smoothed[r] = Ops::select (on[r] & twoStep, state2, smoothed[r]);
                    Ops::select (twoStep, state2, out1).copyToRawArray (g.out[i] + at);
                }
            }
        }

        for (int r = 0; r < registers; ++r)
        {
            const int at = r * laneWidth;
            phase[r].copyToRawArray (g.phase + at);
            sub[r].copyToRawArray (g.subPhase + at);
            smoothed[r].copyToRawArray (g.antiAliasState + at);
        }
    }
}

// The residuals of the steps and corners, lane by lane, on the samples near a break point:
// from each such sample the walk jumps straight to the next one, so a low note costs little.
template <int shape>
void OscillatorBank::addResiduals (int group, const float* incs, const float* invIncs, int lanes, const float* pulseWidthIn,
                                   int start, int end) noexcept
{
    auto& g = groups[(size_t) group];
    const auto& table = *residuals;
    constexpr float reach = (float) oscshape::ResidualTable::reach;
    // A moving pulse width moves the falling edge: then no sample is skipped.
    bool widthHolds = true;
    for (int i = start + 1; i < end && widthHolds; ++i)
        widthHolds = pulseWidthIn[i] == pulseWidthIn[start];
    const bool mayJump = shape != oscshape::pwm || widthHolds;

    for (int l = 0; l < lanes; ++l)
    {
        if (laneActive[group][l] == 0)
            continue;
        const float d = incs[l], invD = invIncs[l];
        const float reachPhase = reach * d;
        const bool jumps = mayJump && reachPhase < 0.5f;
        for (int i = start; i < end;)
        {
            const float t = g.evaluatedAt[i][l];
            const float width = std::clamp (pulseWidthIn[i], oscshape::minPulseWidth, oscshape::maxPulseWidth);
            if (jumps)
            {
                // How far (in phase) until the sample is within reach of a break point ahead.
                float ahead = t < reachPhase ? 0.0f : 1.0f - reachPhase - t;
                if constexpr (shape != oscshape::saw)
                {
                    const float second = oscshape::wrapUnit (t - oscshape::secondBreak<shape> (width) + 1.0f);
                    ahead = std::min (ahead, second < reachPhase ? 0.0f : 1.0f - reachPhase - second);
                }
                if (ahead > 0.0f)
                {
                    // Rounded down and one short, so no near sample is passed over.
                    i += std::max (1, (int) (ahead * invD) - 1);
                    continue;
                }
            }
            g.out[i][l] += oscshape::correction<shape> (table, t, d, invD, width);
            ++i;
        }
    }
}

// Osc 2's frequency against osc 1's in a lane, after both are limited.
float OscillatorBank::syncRatio (int lane, float frequency) const noexcept
{
    const float hz1 = limitFrequency (ratio[0][lane] * frequency);
    const float hz2 = limitFrequency (ratio[1][lane] * frequency);
    return (hz2 * invSampleRate) / (hz1 * invSampleRate);
}

// Under hard sync osc 2 runs lane by lane from where osc 1 stood at each sample (osc 1 has
// run first), so its restarts fall between samples where osc 1 wrapped.
template <int shape>
void OscillatorBank::runSynced (const float* frequency, const float* pulseWidthIn, int numSamples) noexcept
{
    auto& g = groups[1];
    const auto& master = groups[0];
    for (int l = 0; l < unisonCount; ++l)
    {
        float sub = g.subPhase[l], smoothed = g.antiAliasState[l];
        for (int i = 0; i < numSamples; ++i)
        {
            const float f = frequency[i];
            const float hz2 = limitFrequency (ratio[1][l] * f);
            const float dm = limitFrequency (ratio[0][l] * f) * invSampleRate;
            const float ds = hz2 * invSampleRate;
            const float width = std::clamp (pulseWidthIn[i], oscshape::minPulseWidth, oscshape::maxPulseWidth);
            const float tm = master.evaluatedAt[i][l];
            if (hz2 > antiAliasAbove)
            {
                const float tm2 = oscshape::wrapUnit (tm + dm * 0.5f);
                const float c1 = oscshape::synced::sample<shape> (tm, dm, ds, width, 2.0f);
                const float c2 = oscshape::synced::sample<shape> (tm2, dm, ds, width, 2.0f);
                smoothed += ((c1 + c2) * 0.5f - smoothed) * antiAliasSmoothing;
                g.out[i][l] = smoothed;
            }
            else
            {
                sub = oscshape::wrapUnit (sub + ds * 0.5f);
                g.out[i][l] = oscshape::synced::sample<shape> (tm, dm, ds, width, 1.0f);
            }
        }
        g.subPhase[l] = sub;
        g.antiAliasState[l] = smoothed;
    }
    lockSyncedPhases (frequency[numSamples - 1]);
}

// Osc 2's phase under sync: osc 1's times the ratio, where the next sample evaluates it.
void OscillatorBank::lockSyncedPhases (float frequency) noexcept
{
    for (int l = 0; l < unisonCount; ++l)
    {
        const double run = (double) groups[0].phase[l] * syncRatio (l, frequency);
        groups[1].phase[l] = fractionOf (run);
    }
}

void OscillatorBank::drawNoise (int group, int sample) noexcept
{
    auto& g = groups[(size_t) group];
    for (int i = 0; i < registersPerGroup * laneWidth; ++i)
    {
        if (laneActive[group][i] == 0)
            continue;
        const float r = g.random[(size_t) i].nextFloat();
        g.noiseState[i] = (2.0f * r - 1.0f) * noiseNew + g.noiseState[i] * noiseHeld;
        g.out[sample][i] = g.noiseState[i];
    }
}

void OscillatorBank::getPhases (Phases& p) const noexcept
{
    for (int g = 0; g < numGroups; ++g)
        for (int i = 0; i < maxUnison; ++i)
        {
            p.phase[g][i] = groups[(size_t) g].phase[i];
            p.subPhase[g][i] = groups[(size_t) g].subPhase[i];
        }
}

void OscillatorBank::setPhases (const Phases& p) noexcept
{
    for (int g = 0; g < numGroups; ++g)
        for (int i = 0; i < maxUnison; ++i)
        {
            groups[(size_t) g].phase[i] = p.phase[g][i];
            groups[(size_t) g].subPhase[i] = p.subPhase[g][i];
        }
}

void OscillatorBank::advance (std::int64_t numSamples, double meanFrequency) noexcept
{
    if (numSamples <= 0)
        return;

    if (folded)
    {
        // No sync when folded: every lane runs on its own.
        auto& g = groups[0];
        for (int i = 0; i < laneWidth; ++i)
        {
            if (laneActive[0][i] == 0)
                continue;
            const float hz = limitFrequency ((float) (laneRatio[0][i] * meanFrequency));
            const double inc = (double) hz / sampleRate;
            const double travel = inc * numSamples;
            g.phase[i] = fractionOf ((double) g.phase[i] + travel);
            if (! isBandLimited (wave[0]) || hz <= antiAliasAbove)
                g.subPhase[i] = fractionOf ((double) g.subPhase[i] + travel * 0.5);
        }
        return;
    }

    for (int i = 0; i < unisonCount; ++i)
    {
        double osc1Inc = 0.0;
        for (int group = 0; group < numGroups; ++group)
        {
            auto& g = groups[(size_t) group];
            const float hz = limitFrequency ((float) (ratio[group][i] * meanFrequency));
            const double inc = (double) hz / sampleRate;
            const double travel = inc * numSamples;
            const double moved = (double) g.phase[i] + travel;
            g.phase[i] = fractionOf (moved);
            // The sub phase stands still on the two-evaluation path.
            if (! isBandLimited (wave[group]) || hz <= antiAliasAbove)
                g.subPhase[i] = fractionOf ((double) g.subPhase[i] + travel * 0.5);

            if (group == 0)
                osc1Inc = inc;
            else if (sync)
            {
                // osc 2 restarts with osc 1: its phase is osc 1's times the ratio.
                g.phase[i] = fractionOf ((double) groups[0].phase[i] * (inc / osc1Inc));
            }
        }
    }
}
