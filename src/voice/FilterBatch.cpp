// The eight-lane type passes through no call (every step is inlined), so the note that its
// calling convention differs without AVX does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "voice/FilterBatch.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "voice/WideClones.h"

namespace
{
// Lanes of voices in GCC's vector types, one voice alone in a float. The steps below use only
// operations that give each lane what the same operation gives a float.
typedef float Lanes4 __attribute__ ((vector_size (16)));
typedef float Lanes8 __attribute__ ((vector_size (32)));

template <int width>
struct LaneType
{
    using V = std::conditional_t<width == 8, Lanes8, Lanes4>;
    static float get (const V& v, int l) noexcept { return v[l]; }
    static void set (V& v, int l, float x) noexcept { v[l] = x; }
    template <typename Mask>
    static bool isSet (const Mask& m, int l) noexcept { return m[l] != 0; }
    template <typename Mask>
    static bool anySet (const Mask& m) noexcept
    {
        std::uint64_t words[sizeof (Mask) / 8];
        std::memcpy (words, &m, sizeof (Mask));
        std::uint64_t any = 0;
        for (auto w : words)
            any |= w;
        return any != 0;
    }
};

template <>
struct LaneType<1>
{
    using V = float;
    static float get (float v, int) noexcept { return v; }
    static void set (float& v, int, float x) noexcept { v = x; }
    static bool isSet (bool m, int) noexcept { return m; }
    static bool isSet (int m, int) noexcept { return m != 0; }
    static bool anySet (bool m) noexcept { return m; }
    static bool anySet (int m) noexcept { return m != 0; }
};

template <int width, int mode, bool stages>
__attribute__ ((always_inline)) inline void runGroup (const FilterLane* lanes, int numSamples) noexcept
{
    using L = LaneType<width>;
    using V = typename L::V;

    V ic1 {}, ic2 {}, dcIn {}, dcOut {}, halfDrive {};
    halfband::Stages<V> st;
    for (int l = 0; l < width; ++l)
    {
        const auto& lane = lanes[l];
        L::set (ic1, l, lane.state->ic1);
        L::set (ic2, l, lane.state->ic2);
        L::set (dcIn, l, lane.state->dcPreviousInput);
        L::set (dcOut, l, lane.state->dcPreviousOutput);
        if constexpr (stages)
        {
            L::set (halfDrive, l, lane.driveGain * 0.5f);
            halfband::forEachField (st, *lane.stages, [l] (V& v, float& s) { L::set (v, l, s); });
        }
    }

    // A span runs in blocks, each step over the whole block before the next: the steps that
    // carry a state from sample to sample are short chains, so the processor works on several
    // samples at once instead of each waiting for the one before to pass the whole chain.
    constexpr int block = 32;
    alignas (32) V first[block], second[block];
    const V lo = V {} - VoiceFilter::stateLimit, hi = V {} + VoiceFilter::stateLimit;
    for (int start = 0; start < numSamples; start += block)
    {
        const int n = std::min (block, numSamples - start);
        const auto column = [lanes, start] (auto FilterLane::*array, int i) {
            V v;
            for (int l = 0; l < width; ++l)
                L::set (v, l, (lanes[l].*array)[start + i]);
            return v;
        };

        if constexpr (stages)
        {
            for (int i = 0; i < n; ++i)
                st.driveUp (column (&FilterLane::signal, i), first[i], second[i]);
            for (int i = 0; i < n; ++i)
            {
                first[i] = halfband::Stages<V>::driveCurve (first[i], halfDrive);
                second[i] = halfband::Stages<V>::driveCurve (second[i], halfDrive);
            }
            for (int i = 0; i < n; ++i)
                first[i] = st.driveDown (first[i], second[i]);
        }
        else
        {
            for (int i = 0; i < n; ++i)
                first[i] = column (&FilterLane::signal, i);
        }

        for (int i = 0; i < n; ++i)
        {
            const V x = first[i];
            const V g = column (&FilterLane::tuning, i), k = column (&FilterLane::damping, i), h = column (&FilterLane::gain, i);

            // The same operations in the same order as VoiceFilter::process.
            const V hg = h * g;
            const V fromLow = x - ic2;
            const V band = h * ic1 + hg * fromLow;
            const V low = hg * ic1 + ic2 + hg * g * fromLow;
            V t1 = 2.0f * band - ic1, t2 = 2.0f * low - ic2;
            t1 = t1 < lo ? lo : t1; // std::clamp, NaN passed through
            ic1 = hi < t1 ? hi : t1;
            t2 = t2 < lo ? lo : t2;
            ic2 = hi < t2 ? hi : t2;
            const V high = x - k * band - low;

            V y;
            if constexpr (mode == VoiceFilter::highPass)
                y = high;
            else if constexpr (mode == VoiceFilter::bandPass)
                y = band;
            else if constexpr (mode == VoiceFilter::notch)
                y = high + low;
            else
                y = low;

            // The soft limit is rare: the lanes past it are redone one by one, in a float array
            // copied out and back. Written by subscript into the vector, GCC 12 at -O2 without
            // the AVX2 clone (as the ThreadSanitizer build compiles it) dropped those writes: the
            // voices run side by side went unlimited where a voice alone was limited.
            const auto over = (y > VoiceFilter::softLimitAbove) | (y < -VoiceFilter::softLimitAbove);
            if (L::anySet (over))
            {
                float each[sizeof (V) / sizeof (float)];
                std::memcpy (each, &y, sizeof (V));
                for (int l = 0; l < width; ++l)
                    if (L::isSet (over, l))
                        each[l] = 2.0f * voicemath::tanh (each[l] * 0.5f);
                std::memcpy (&y, each, sizeof (V));
            }

            const V out = y - dcIn + VoiceFilter::dcCoefficient * dcOut;
            dcIn = y;
            dcOut = out;
            first[i] = out;
        }

        if constexpr (stages)
        {
            for (int i = 0; i < n; ++i)
                st.shaperUp (column (&FilterLane::amplitude, i) * first[i], first[i], second[i]);
            for (int i = 0; i < n; ++i)
            {
                const V g = column (&FilterLane::shaperGain, i);
                first[i] = halfband::Stages<V>::shaperCurve (first[i], g);
                second[i] = halfband::Stages<V>::shaperCurve (second[i], g);
            }
            for (int i = 0; i < n; ++i)
                first[i] = st.shaperDown (first[i], second[i],
                                          (column (&FilterLane::amplitude, i) != 0.0f) & (column (&FilterLane::shaperGain, i) != 0.0f));
        }
        for (int i = 0; i < n; ++i)
            for (int l = 0; l < width; ++l)
                lanes[l].signal[start + i] = L::get (first[i], l);
    }

    for (int l = 0; l < width; ++l)
    {
        const auto& lane = lanes[l];
        lane.state->ic1 = L::get (ic1, l);
        lane.state->ic2 = L::get (ic2, l);
        lane.state->dcPreviousInput = L::get (dcIn, l);
        lane.state->dcPreviousOutput = L::get (dcOut, l);
        if constexpr (stages)
            halfband::forEachField (st, *lane.stages, [l] (V& v, float& s) { s = L::get (v, l); });
    }
}

template <int width, bool stages>
__attribute__ ((always_inline)) inline void runMode (const FilterLane* lanes, int numSamples, int mode) noexcept
{
    switch (mode)
    {
        case VoiceFilter::highPass: runGroup<width, VoiceFilter::highPass, stages> (lanes, numSamples); break;
        case VoiceFilter::bandPass: runGroup<width, VoiceFilter::bandPass, stages> (lanes, numSamples); break;
        case VoiceFilter::notch: runGroup<width, VoiceFilter::notch, stages> (lanes, numSamples); break;
        default: runGroup<width, VoiceFilter::lowPass, stages> (lanes, numSamples); break;
    }
}

ZELVORA_WIDE_CLONES
void runEight (const FilterLane* lanes, int numSamples, int mode, bool stages) noexcept
{
    if (stages)
        runMode<8, true> (lanes, numSamples, mode);
    else
        runMode<8, false> (lanes, numSamples, mode);
}

ZELVORA_WIDE_CLONES
void runFour (const FilterLane* lanes, int numSamples, int mode, bool stages) noexcept
{
    if (stages)
        runMode<4, true> (lanes, numSamples, mode);
    else
        runMode<4, false> (lanes, numSamples, mode);
}

void runOne (const FilterLane* lane, int numSamples, int mode, bool stages) noexcept
{
    if (stages)
        runMode<1, true> (lane, numSamples, mode);
    else
        runMode<1, false> (lane, numSamples, mode);
}
} // namespace

void runFilterLanes (const FilterLane* lanes, int numLanes, int numSamples, int mode, bool stages) noexcept
{
    int done = 0;
    for (; done + 8 <= numLanes; done += 8)
        runEight (lanes + done, numSamples, mode, stages);

    // What is left: a register filled up with spare lanes that run on silence and stay silent.
    constexpr int spareLength = 256;
    const int left = numLanes - done;
    if (left >= 2 && numSamples <= spareLength)
    {
        alignas (32) float silence[spareLength] {};
        VoiceFilter spare[8];
        halfband::StageState spareStages[8];
        FilterLane group[8];
        const int width = left > 4 ? 8 : 4;
        for (int l = 0; l < width; ++l)
            group[l] = l < left ? lanes[done + l]
                                : FilterLane { &spare[l], silence, silence, silence, silence, &spareStages[l], silence, silence, 1.0f };
        if (width == 8)
            runEight (group, numSamples, mode, stages);
        else
            runFour (group, numSamples, mode, stages);
        return;
    }
    for (; done < numLanes; ++done)
        runOne (lanes + done, numSamples, mode, stages);
}
