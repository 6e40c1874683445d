#pragma once

#include "voice/VoiceMath.h"
#include "voice/VoiceStages.h"

// The voice's two curves, the drive before the filter and the output shaper after it, run at
// twice the voice's rate: the partials they add above half the rate are filtered out on the
// way down instead of folding back under the note as inharmonic haze.
//
// Each stage goes up through a polyphase half-band filter (two chains of first-order all-pass
// sections, one for each of the two samples), applies its curve to both samples and comes
// down through the same half-band. It is an elliptic design with four coefficients: flat to
// two thirds of the voice's band and some 65 dB down where its output would fold back below
// 20 kHz (at 44.1 and 48 kHz). Its phase bends towards the top of the band, which would change
// the wave each curve sees and with it the levels of the harmonics the curve adds; a
// first-order all-pass in front of each upsampler straightens the phase below about 12 kHz,
// so the harmonics keep their levels within a few hundredths of a dB. All of it delays the
// voice by six and a quarter samples (0.13 ms at 48 kHz).
//
// The steps are written once for float and for GCC's vector types, so that lanes of voices run
// side by side get what one voice alone gets, bit for bit. Every step is inlined into the lane
// loops, which are built once per instruction set.
#define ZELVORA_LANE_STEP inline __attribute__ ((always_inline))

namespace halfband
{
constexpr float coefficients[4] = { 0.089698028f, 0.310919387f, 0.577350269f, 0.850669771f };
// The all-passes that straighten the phase: one half-band's bend for the drive, two (the
// drive's way down and the shaper's way up) for the shaper.
constexpr float driveEqualiser = -0.12702f;
constexpr float shaperEqualiser = -0.21168f;

// A first-order all-pass section's step, y = c x + x1 - c y1, written so that the chain
// from one sample to the next (through y1) is one multiply and one subtraction. In a chain a
// section's input history is the previous section's output history, so a chain keeps one
// history per section and one for its input.
template <typename T>
ZELVORA_LANE_STEP T allpass (T x, T x1, T y1, float c) noexcept
{
    return (c * x + x1) - c * y1;
}

// The up- and downsampler of one stage: the input history, the two chains' section outputs
// (A: coefficients 0 and 2, B: 1 and 3), and the downsampler's two input histories.
template <typename T>
struct Resampler
{
    T upIn {}, upA1 {}, upA2 {}, upB1 {}, upB2 {};
    T downInA {}, downA1 {}, downA2 {}, downInB {}, downB1 {}, downB2 {};

    // x at the voice's rate to the two samples at twice it, first and second.
    ZELVORA_LANE_STEP void up (T x, T& first, T& second) noexcept
    {
        const T a1 = allpass (x, upIn, upA1, coefficients[0]);
        const T a2 = allpass (a1, upA1, upA2, coefficients[2]);
        const T b1 = allpass (x, upIn, upB1, coefficients[1]);
        const T b2 = allpass (b1, upB1, upB2, coefficients[3]);
        upIn = x;
        upA1 = a1;
        upA2 = a2;
        upB1 = b1;
        upB2 = b2;
        first = a2;
        second = b2;
    }

    // Two samples at twice the rate back to one: chain A takes the second, chain B the first.
    ZELVORA_LANE_STEP T down (T first, T second) noexcept
    {
        const T a1 = allpass (second, downInA, downA1, coefficients[0]);
        const T a2 = allpass (a1, downA1, downA2, coefficients[2]);
        const T b1 = allpass (first, downInB, downB1, coefficients[1]);
        const T b2 = allpass (b1, downB1, downB2, coefficients[3]);
        downInA = second;
        downA1 = a1;
        downA2 = a2;
        downInB = first;
        downB1 = b1;
        downB2 = b2;
        return (a2 + b2) * 0.5f;
    }
};

// Everything one side of a voice carries from sample to sample through both stages. A stage
// is three steps (up, the curve on both samples, down), so that a span can run each step over
// many samples at once: the steps that carry a state are short chains, and the curves carry
// none.
template <typename T>
struct Stages
{
    T driveIn {}, driveEq {};
    Resampler<T> drive;
    T shaperIn {}, shaperEq {};
    Resampler<T> shaper;

    // A note's start: the shaper from silence (its amplitude starts at zero) and the drive as
    // if its input had stood at x for ever, so that the half-bands add no ring of their own to
    // the step the filter sees, which would then ring on in a resonant filter.
    void start (T x, T halfGain) noexcept
    {
        *this = {};
        driveIn = driveEq = x;
        drive.upIn = drive.upA1 = drive.upA2 = drive.upB1 = drive.upB2 = x;
        const T driven = driveCurve (x, halfGain);
        drive.downInA = drive.downA1 = drive.downA2 = drive.downInB = drive.downB1 = drive.downB2 = driven;
    }

    // The drive: x = 2 tanh (gain x / 2), at twice the rate.
    ZELVORA_LANE_STEP void driveUp (T x, T& first, T& second) noexcept
    {
        const T e = allpass (x, driveIn, driveEq, driveEqualiser);
        driveIn = x;
        driveEq = e;
        drive.up (e, first, second);
    }
    static ZELVORA_LANE_STEP T driveCurve (T x, T halfGain) noexcept
    {
        return 2.0f * voicemath::rationalTanh (halfGain * x);
    }
    ZELVORA_LANE_STEP T driveDown (T first, T second) noexcept { return drive.down (first, second); }

    // The output shaper on amplitude x filtered: the input limited to +-1.5, a cubic soft clip,
    // then a gentle tanh; the result limited to +-0.6 on the way out.
    ZELVORA_LANE_STEP void shaperUp (T x, T& first, T& second) noexcept
    {
        const T e = allpass (x, shaperIn, shaperEq, shaperEqualiser);
        shaperIn = x;
        shaperEq = e;
        shaper.up (e, first, second);
    }
    static ZELVORA_LANE_STEP T shaperCurve (T x, T gain) noexcept
    {
        const T top = T {} + voicestages::shaperInputLimit, bottom = T {} - voicestages::shaperInputLimit;
        x = x < top ? x : top;
        x = x > bottom ? x : bottom;
        const T cubic = x - x * x * x * (1.0f / 3.0f);
        return voicemath::rationalTanh (cubic * gain) * voicestages::shaperOutputScale;
    }
    // `open` is zero where the amplitude or the gain is: a voice is silent there at once, to
    // the last bit, as the plain shaper makes it (the half-band would ring on for a few
    // milliseconds).
    template <typename Mask>
    ZELVORA_LANE_STEP T shaperDown (T first, T second, Mask open) noexcept
    {
        const T v = shaper.down (first, second);
        const T top = T {} + voicestages::voiceOutputLimit, bottom = T {} - voicestages::voiceOutputLimit;
        const T below = v < top ? v : top;
        const T limited = below > bottom ? below : bottom;
        return open ? limited : T {};
    }
};

// Stages<float> as one voice keeps it between spans.
using StageState = Stages<float>;

// Calls f (a, b) with every pair of like fields of two states, one for lanes side by side and
// one voice's: gathering and scattering field by field keeps the lanes' state in registers.
template <typename A, typename B, typename F>
ZELVORA_LANE_STEP void forEachField (Resampler<A>& a, Resampler<B>& b, F&& f) noexcept
{
    f (a.upIn, b.upIn);
    f (a.upA1, b.upA1);
    f (a.upA2, b.upA2);
    f (a.upB1, b.upB1);
    f (a.upB2, b.upB2);
    f (a.downInA, b.downInA);
    f (a.downA1, b.downA1);
    f (a.downA2, b.downA2);
    f (a.downInB, b.downInB);
    f (a.downB1, b.downB1);
    f (a.downB2, b.downB2);
}

template <typename A, typename B, typename F>
ZELVORA_LANE_STEP void forEachField (Stages<A>& a, Stages<B>& b, F&& f) noexcept
{
    f (a.driveIn, b.driveIn);
    f (a.driveEq, b.driveEq);
    forEachField (a.drive, b.drive, f);
    f (a.shaperIn, b.shaperIn);
    f (a.shaperEq, b.shaperEq);
    forEachField (a.shaper, b.shaper, f);
}
} // namespace halfband
