/*
 * Turns a stereo input into a reverb tail added on top of the dry signal. Each side's input first
 * goes through a pre-delay ring buffer whose read tap crossfades when the delay changes. It then
 * feeds four damped comb filters whose read points wobble with a slow sine, and then two
 * all-passes in series. The wet pair is split into mid and side, the side is scaled by a gliding
 * gain, and the result is added to the dry input at 0.6. prepare must run first: it sizes every
 * buffer for the sample rate and resets them, and until then processSamples returns without
 * touching the samples.
 */
#include "ReverbEffect.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int combLengthsL[] = { 1116, 1188, 1277, 1356 };
constexpr int combLengthsR[] = { 1139, 1211, 1300, 1379 };
constexpr int allPassLengthsL[] = { 556, 441 };
constexpr int allPassLengthsR[] = { 579, 464 };
constexpr double modRateHz = 0.5;
constexpr float modDepthSamples = 12.0f;
constexpr int modOffset = 12;
constexpr float twoPi = 6.283185307179586f;
constexpr double maxPreDelayMs = 100.0;
constexpr double preDelayFadeSeconds = 0.02; // a new pre-delay crossfades in
constexpr double widthGlideSeconds = 0.02;

// Lengths are given for 44100 Hz and scaled to the running rate, never below 1; at 48000 Hz a comb
// of 1116 becomes 1214 samples.
int scaled (int length, double sampleRate)
{
    return std::max (1, (int) (length * sampleRate / 44100.0));
}

// Brings an index into 0..length-1; C++ % keeps the sign of i, so a negative remainder is shifted
// up by length.
inline int wrapIndex (int i, int length)
{
    i %= length;
    return i < 0 ? i + length : i;
}
}

void ReverbEffect::prepare (double newSampleRate, int maxBlockSize)
{
    WebEffect::prepare (newSampleRate, maxBlockSize);
    for (int j = 0; j < numCombs; ++j)
    {
        combL[(size_t) j].data.assign ((size_t) scaled (combLengthsL[j], sampleRate), 0.0f);
        combR[(size_t) j].data.assign ((size_t) scaled (combLengthsR[j], sampleRate), 0.0f);
    }
    for (int j = 0; j < 2; ++j)
    {
        allL[(size_t) j].data.assign ((size_t) scaled (allPassLengthsL[j], sampleRate), 0.0f);
        allR[(size_t) j].data.assign ((size_t) scaled (allPassLengthsR[j], sampleRate), 0.0f);
    }
    // Room for the longest pre-delay plus a margin: at 48000 Hz, 4800 + 4 = 4804 samples.
    const auto preLength = (size_t) (maxPreDelayMs * 0.001 * sampleRate) + 4;
    preL.assign (preLength, 0.0f);
    preR.assign (preLength, 0.0f);
    preDelayTap.setFadeLength (sampleRate, preDelayFadeSeconds);
    sideGain.setTime (sampleRate, widthGlideSeconds);
    reset();
}

void ReverbEffect::reset()
{
    // Clears every comb and all-pass line on both sides and rewinds each line's position.
    for (auto* set : { &combL, &combR })
        for (auto& line : *set)
        {
            std::fill (line.data.begin(), line.data.end(), 0.0f);
            line.pos = 0;
        }
    for (auto* set : { &allL, &allR })
        for (auto& line : *set)
        {
            std::fill (line.data.begin(), line.data.end(), 0.0f);
            line.pos = 0;
        }
    // The damping filters keep one state per comb, so they are cleared along with the lines.
    dampL.fill (0.0f);
    dampR.fill (0.0f);
    modPhase = 0.0;
    std::fill (preL.begin(), preL.end(), 0.0f);
    std::fill (preR.begin(), preR.end(), 0.0f);
    prePos = 0;
    preDelayTap.snapNext();
    sideGain.snapNext();
}

void ReverbEffect::setParam (int index, float value)
{
    switch (index)
    {
        case 0: room.set (limit (value, 0.0f, 1.0f)); break;
        case 1: damp.set (limit (value, 0.0f, 1.0f)); break;
        case 2: preDelay.set (limit (value, 0.0f, 100.0f)); break;
        case 3: width.set (limit (value, 0.0f, 1.0f)); break;
        default: break;
    }
}

float ReverbEffect::getParam (int index) const
{
    switch (index)
    {
        case 0: return room.get();
        case 1: return damp.get();
        case 2: return preDelay.get();
        case 3: return width.get();
        default: return 0.0f;
    }
}

float ReverbEffect::currentFeedback() const
{
    // Room 0.5 with no web input gives 0.125 + 0.7 = 0.825; more room means more comb feedback and
    // a longer tail.
    return room.get() * 0.25f + 0.7f + loadWebInput() * 0.05f;
}

void ReverbEffect::processSamples (float* left, float* right, int numSamples)
{
    // Until prepare has sized the lines, the samples pass through unchanged.
    if (combL[0].data.empty() || preL.size() < 4)
        return;

    const float fb = currentFeedback();
    // d is the damping filter's coefficient, from 0.2 at Damp 0 to 0.8 at Damp 1; a larger d
    // smooths the fed-back signal more, so highs fade faster.
    const float d = damp.get() * 0.6f + 0.2f;
    // Phase advances in cycles per sample; at 48000 Hz one turn of the modulator takes 96000
    // samples.
    const double phaseInc = modRateHz / sampleRate;
    float act = loadActivity();

    const int preLength = (int) preL.size();
    // The target is rounded to whole samples and capped two below the buffer length; 100 ms at
    // 48000 Hz gives min(4800.5, 4802), truncated to 4800.
    preDelayTap.setTarget ((int) std::min (preDelay.get() * 0.001 * sampleRate + 0.5, (double) preLength - 2.0));
    sideGain.setTarget (2.0f * width.get());

    for (int i = 0; i < numSamples; ++i)
    {
        const float inL = left[i];
        const float inR = right[i];

        // Pre-delay: written first, so a delay of 0 reads the input itself.
        preL[(size_t) prePos] = inL;
        preR[(size_t) prePos] = inR;
        preDelayTap.advance();
        // Maps a delay to the slot that many samples behind the one just written, wrapping below
        // 0; with delays capped at preLength - 2 the index stays in range.
        auto tapAt = [&] (int delay) { return delay <= prePos ? prePos - delay : prePos - delay + preLength; };
        float combInL = preL[(size_t) tapAt (preDelayTap.to)];
        float combInR = preR[(size_t) tapAt (preDelayTap.to)];
        // While the tap is fading, the sample at the old delay is blended toward the new one by
        // the tap's weight, so a pre-delay change does not jump.
        if (preDelayTap.isFading())
        {
            const float w = preDelayTap.weight();
            const int old = tapAt (preDelayTap.from);
            combInL = preL[(size_t) old] + (combInL - preL[(size_t) old]) * w;
            combInR = preR[(size_t) old] + (combInR - preR[(size_t) old]) * w;
        }
        // Advanced only after both reads, so prePos names the freshly written slot while they run.
        if (++prePos >= preLength)
            prePos = 0;

        // Wrapping keeps the phase in 0..1, which keeps the angle below two pi.
        modPhase += phaseInc;
        if (modPhase >= 1.0)
            modPhase -= 1.0;

        // The four comb phases are a quarter cycle apart: sin, cos, -sin, -cos.
        const float a = twoPi * (float) modPhase;
        const float s = modDepthSamples * std::sin (a);
        const float c = modDepthSamples * std::cos (a);
        // Truncation toward zero leaves each offset an integer in -12..12.
        const int mods[numCombs] = { (int) s, (int) c, (int) -s, (int) -c };

        // The sample at pos was written one line length ago, the one at pos - 1 a single
        // sample ago. Reading at pos - m (left) and pos + m (right) would mean that whenever m
        // has the wrong sign the comb's delay collapses to |m| <= 12 samples and the tail
        // dies within milliseconds. Reading at pos + 12 -/+ m swings each delay by +-12
        // samples around its length - 12, never across the write position.
        float sumL = 0.0f, sumR = 0.0f;
        for (int j = 0; j < numCombs; ++j)
        {
            auto& lineL = combL[(size_t) j];
            const int lenL = (int) lineL.data.size();
            // The index lies in pos..pos + 24 and can pass the end of the line, hence the wrap.
            const float rL = lineL.data[(size_t) wrapIndex (lineL.pos + modOffset - mods[j], lenL)];
            // One-pole low-pass on what the comb returns, one state per comb; its output, not the
            // raw read, is fed back.
            dampL[(size_t) j] = d * dampL[(size_t) j] + (1.0f - d) * rL;
            // The write comes after the read, so when m is 12 the slot at pos is read before it is
            // overwritten; the input enters at half level.
            lineL.data[(size_t) lineL.pos] = dampL[(size_t) j] * fb + combInL * 0.5f;
            if (++lineL.pos >= lenL)
                lineL.pos = 0;
            // The sum passed to the all-passes uses the undamped read.
            sumL += rL;

            auto& lineR = combR[(size_t) j];
            const int lenR = (int) lineR.data.size();
            const float rR = lineR.data[(size_t) wrapIndex (lineR.pos + modOffset + mods[j], lenR)];
            dampR[(size_t) j] = d * dampR[(size_t) j] + (1.0f - d) * rR;
            lineR.data[(size_t) lineR.pos] = dampR[(size_t) j] * fb + combInR * 0.5f;
            if (++lineR.pos >= lenR)
                lineR.pos = 0;
            sumR += rR;
        }

        // All-pass step: returns the delayed sample minus the scaled input and stores half the
        // delayed sample plus the scaled input. The first stage takes the four-comb sum at a
        // quarter, the second at full scale.
        auto allPass = [] (Line& line, float in, float inScale)
        {
            const float b = line.data[(size_t) line.pos];
            line.data[(size_t) line.pos] = b * 0.5f + in * inScale;
            if (++line.pos >= (int) line.data.size())
                line.pos = 0;
            return b - in * inScale;
        };

        const float y2L = allPass (allL[1], allPass (allL[0], sumL, 0.25f), 1.0f);
        const float y2R = allPass (allR[1], allPass (allR[0], sumR, 0.25f), 1.0f);

        // Width on the reverb's mid/side; at 0.5 the side gain is 1 and the image is the combs' own.
        const float mid = (y2L + y2R) * 0.5f;
        const float side = (y2L - y2R) * 0.5f * sideGain.next();
        // The dry input is never delayed; only the wet mid/side pair is scaled by 0.6 and added.
        left[i] = inL + (mid + side) * 0.6f;
        right[i] = inR + (mid - side) * 0.6f;
        // Activity follows the wet signal only.
        act = followActivity (act, y2L, y2R);
    }
    storeActivity (act);
}
