#include "voice/FilterBatch.h"

#include <cmath>

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
 #define ZELVORA_FILTER_LANES_SSE 1
#endif

namespace
{
void runOneByOne (const FilterLane* lanes, int numLanes, int numSamples, int mode) noexcept
{
    for (int l = 0; l < numLanes; ++l)
    {
        const auto& lane = lanes[l];
        for (int i = 0; i < numSamples; ++i)
            lane.signal[i] = lane.state->process (lane.signal[i], lane.tuning[i], lane.damping[i], lane.gain[i], mode);
    }
}

#if ZELVORA_FILTER_LANES_SSE
constexpr int width = 4;

// std::clamp (v, lo, hi), NaN passed through: min and max take their second operand when
// the comparison fails.
inline __m128 clampLanes (__m128 v, __m128 lo, __m128 hi) noexcept
{
    return _mm_max_ps (lo, _mm_min_ps (hi, v));
}

template <int mode>
void runFour (const FilterLane* lanes, int numSamples) noexcept
{
    const FilterLane& a = lanes[0];
    const FilterLane& b = lanes[1];
    const FilterLane& c = lanes[2];
    const FilterLane& d = lanes[3];
    const auto gather = [] (float w, float x, float y, float z) { return _mm_set_ps (z, y, x, w); };
    const auto state = [&] (float VoiceFilter::*field) {
        return gather (a.state->*field, b.state->*field, c.state->*field, d.state->*field);
    };

    __m128 ic1 = state (&VoiceFilter::ic1), ic2 = state (&VoiceFilter::ic2);
    __m128 dcIn = state (&VoiceFilter::dcPreviousInput), dcOut = state (&VoiceFilter::dcPreviousOutput);
    const __m128 two = _mm_set1_ps (2.0f);
    const __m128 lo = _mm_set1_ps (-VoiceFilter::stateLimit), hi = _mm_set1_ps (VoiceFilter::stateLimit);
    const __m128 limitAbove = _mm_set1_ps (VoiceFilter::softLimitAbove);
    const __m128 dcCoefficient = _mm_set1_ps (VoiceFilter::dcCoefficient);
    const __m128 magnitude = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));

    for (int i = 0; i < numSamples; ++i)
    {
        const __m128 x = gather (a.signal[i], b.signal[i], c.signal[i], d.signal[i]);
        const __m128 g = gather (a.tuning[i], b.tuning[i], c.tuning[i], d.tuning[i]);
        const __m128 k = gather (a.damping[i], b.damping[i], c.damping[i], d.damping[i]);
        const __m128 h = gather (a.gain[i], b.gain[i], c.gain[i], d.gain[i]);

        // The same operations in the same order as VoiceFilter::process.
        const __m128 hg = _mm_mul_ps (h, g);
        const __m128 fromLow = _mm_sub_ps (x, ic2);
        const __m128 band = _mm_add_ps (_mm_mul_ps (h, ic1), _mm_mul_ps (hg, fromLow));
        const __m128 low = _mm_add_ps (_mm_add_ps (_mm_mul_ps (hg, ic1), ic2), _mm_mul_ps (_mm_mul_ps (hg, g), fromLow));
        ic1 = clampLanes (_mm_sub_ps (_mm_mul_ps (two, band), ic1), lo, hi);
        ic2 = clampLanes (_mm_sub_ps (_mm_mul_ps (two, low), ic2), lo, hi);
        const __m128 high = _mm_sub_ps (_mm_sub_ps (x, _mm_mul_ps (k, band)), low);

        __m128 y;
        if constexpr (mode == VoiceFilter::highPass)
            y = high;
        else if constexpr (mode == VoiceFilter::bandPass)
            y = band;
        else if constexpr (mode == VoiceFilter::notch)
            y = _mm_add_ps (high, low);
        else
            y = low;

        // The soft limit is rare: the lanes past it are redone one by one.
        if (_mm_movemask_ps (_mm_cmpgt_ps (_mm_and_ps (y, magnitude), limitAbove)) != 0)
        {
            alignas (16) float v[width];
            _mm_store_ps (v, y);
            for (auto& s : v)
                if (std::abs (s) > VoiceFilter::softLimitAbove)
                    s = 2.0f * voicemath::tanh (s * 0.5f);
            y = _mm_load_ps (v);
        }

        const __m128 out = _mm_add_ps (_mm_sub_ps (y, dcIn), _mm_mul_ps (dcCoefficient, dcOut));
        dcIn = y;
        dcOut = out;

        alignas (16) float o[width];
        _mm_store_ps (o, out);
        a.signal[i] = o[0];
        b.signal[i] = o[1];
        c.signal[i] = o[2];
        d.signal[i] = o[3];
    }

    alignas (16) float s1[width], s2[width], s3[width], s4[width];
    _mm_store_ps (s1, ic1);
    _mm_store_ps (s2, ic2);
    _mm_store_ps (s3, dcIn);
    _mm_store_ps (s4, dcOut);
    for (int l = 0; l < width; ++l)
    {
        lanes[l].state->ic1 = s1[l];
        lanes[l].state->ic2 = s2[l];
        lanes[l].state->dcPreviousInput = s3[l];
        lanes[l].state->dcPreviousOutput = s4[l];
    }
}
#endif
} // namespace

void runFilterLanes (const FilterLane* lanes, int numLanes, int numSamples, int mode) noexcept
{
#if ZELVORA_FILTER_LANES_SSE
    const auto runGroup = [mode, numSamples] (const FilterLane* four) {
        switch (mode)
        {
            case VoiceFilter::highPass: runFour<VoiceFilter::highPass> (four, numSamples); break;
            case VoiceFilter::bandPass: runFour<VoiceFilter::bandPass> (four, numSamples); break;
            case VoiceFilter::notch: runFour<VoiceFilter::notch> (four, numSamples); break;
            default: runFour<VoiceFilter::lowPass> (four, numSamples); break;
        }
    };
    int done = 0;
    for (; done + width <= numLanes; done += width)
        runGroup (lanes + done);

    // Two or three left over: the register is filled with spare filters that run on silence
    // and stay silent.
    constexpr int spareLength = 256;
    const int left = numLanes - done;
    if (left >= 2 && numSamples <= spareLength)
    {
        alignas (16) float silence[spareLength] {};
        VoiceFilter spare[width];
        FilterLane four[width];
        for (int l = 0; l < width; ++l)
            four[l] = l < left ? lanes[done + l] : FilterLane { &spare[l], silence, silence, silence, silence };
        runGroup (four);
        return;
    }
    runOneByOne (lanes + done, left, numSamples, mode);
#else
    runOneByOne (lanes, numLanes, numSamples, mode);
#endif
}
