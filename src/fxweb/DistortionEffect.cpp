#include "DistortionEffect.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double pi = 3.141592653589793;
// Fourth-order Butterworth as two biquads; corner at 0.4 x the host rate.
constexpr double q1 = 0.5411961, q2 = 1.30656296;

constexpr double typeFadeSeconds = 0.01;
constexpr double rectifiedMeanSeconds = 0.02; // the rectify type's running mean
constexpr double darkestToneHz = 500.0;   // the tone filter's corner at Tone 0
constexpr double toneGlideSeconds = 0.02;
constexpr float foldInputScale = 0.5f;    // folds start at half the soft clip's gain

// Triangle fold of x into -1..1 (identity between -1 and 1).
inline float fold (float x) noexcept
{
    float t = (x + 1.0f) * 0.25f;
    t -= std::floor (t);
    return 1.0f - 4.0f * std::abs (t - 0.5f);
}
}

float DistortionEffect::shapeOf (int type, float s, float k, float rectifiedMean) noexcept
{
    const float c = k * s;
    switch (type)
    {
        case 1: return std::clamp (c, -1.0f, 1.0f) * 0.7f;
        case 2: return fold (c * foldInputScale) * 0.7f;
        // The rectified input less its running mean, so the octave-up wave is clipped around
        // zero instead of into a constant.
        case 3: return std::tanh (2.0f * k * (std::abs (s) - rectifiedMean)) * 0.7f;
        default: return (c >= 0.0f ? std::tanh (c) : 0.9f * std::tanh (1.2f * c)) * 0.7f;
    }
}

void DistortionEffect::Biquad::design (double w0, double q)
{
    const double cw = std::cos (w0), sw = std::sin (w0);
    const double alpha = sw / (2.0 * q);
    const double a0 = 1.0 + alpha;
    b0 = (float) ((1.0 - cw) * 0.5 / a0);
    b1 = (float) ((1.0 - cw) / a0);
    b2 = b0;
    a1 = (float) (-2.0 * cw / a0);
    a2 = (float) ((1.0 - alpha) / a0);
}

DistortionEffect::DistortionEffect()
{
    for (auto& ch : channels)
    {
        ch.filters[0][0].design (0.4 * pi, q1);
        ch.filters[0][1].design (0.4 * pi, q2);
        ch.filters[1][0].design (0.2 * pi, q1);
        ch.filters[1][1].design (0.2 * pi, q2);
    }
}

void DistortionEffect::prepare (double newSampleRate, int maxBlockSize)
{
    WebEffect::prepare (newSampleRate, maxBlockSize);
    // The up-sampled stream is produced and consumed one input sample at a time, so the
    // work space is one group of at most four values per channel; 4x needs no reallocation.
    toneCoeff.setTime (sampleRate, toneGlideSeconds);
    reset();
}

void DistortionEffect::reset()
{
    for (auto& ch : channels)
    {
        std::fill (std::begin (ch.h), std::end (ch.h), 0.0f);
        for (auto& set : ch.filters)
            for (auto& f : set)
                f.clear();
        ch.tone = 0.0f;
        ch.rectifiedMean = 0.0f;
    }
    typePrimed = false;
    toneCoeff.snapNext();
    lastFactor = oversample4x.load (std::memory_order_relaxed) ? 4 : 2;
}

void DistortionEffect::setParam (int index, float value)
{
    switch (index)
    {
        case 0: drive.set (limit (value, 0.0f, 1.0f)); break;
        case 1: tone.set (limit (value, 0.0f, 1.0f)); break;
        case 2: type.set (std::clamp ((int) value, 0, 3)); break;
        default: break;
    }
}

float DistortionEffect::getParam (int index) const
{
    switch (index)
    {
        case 0: return drive.get();
        case 1: return tone.get();
        case 2: return (float) type.get();
        default: return 0.0f;
    }
}

float DistortionEffect::shaperGain() const
{
    return drive.get() * 18.0f + 2.0f + loadWebInput() * 4.0f;
}

void DistortionEffect::processChannel (Channel& ch, float* data, int numSamples, int factor, int set, float k, float* work)
{
    auto& f0 = ch.filters[set][0];
    auto& f1 = ch.filters[set][1];
    const float step = 1.0f / (float) factor;
    float fade = typeFade;
    const bool fading = fade < 1.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        for (int j = 0; j < historyLength - 1; ++j)
            ch.h[j] = ch.h[j + 1];
        ch.h[historyLength - 1] = data[i];
        const float* h = ch.h + historyLength - 4;

        for (int t = 0; t < factor; ++t)
            work[t] = catmullRom (h[0], h[1], h[2], h[3], (float) t * step);

        float first = 0.0f;
        for (int t = 0; t < factor; ++t)
        {
            ch.rectifiedMean += (std::abs (work[t]) - ch.rectifiedMean) * meanCoeff;
            float s = shapeOf (typeTo, work[t], k, ch.rectifiedMean);
            if (fading)
            {
                // Equal-gain crossfade from the old type's curve to the new one.
                fade = std::min (1.0f, fade + typeFadeStep);
                const float old = shapeOf (typeFrom, work[t], k, ch.rectifiedMean);
                s = old + (s - old) * fade;
            }
            const float y = f1.run (f0.run (s));
            if (t == 0)
                first = y;
        }
        data[i] = first;
    }
}

// Starts a filter set from the steady state of an old input, then runs it over the
// up-sampled, shaped stream of the last five input intervals, ending with the interval the
// previous block produced last.
void DistortionEffect::warmUp (Channel& ch, int factor, int set, float k) const
{
    auto shape = [this, &ch] (float v, float gain) { return shapeOf (typeTo, v, gain, ch.rectifiedMean); };
    auto& f0 = ch.filters[set][0];
    auto& f1 = ch.filters[set][1];
    const float start = shape (ch.h[1], k);
    f0.prime (start);
    f1.prime (start);
    const float step = 1.0f / (float) factor;
    for (int j = 1; j + 2 < historyLength; ++j)
        for (int t = 0; t < factor; ++t)
            f1.run (f0.run (shape (catmullRom (ch.h[j - 1], ch.h[j], ch.h[j + 1], ch.h[j + 2], (float) t * step), k)));
}

void DistortionEffect::processSamples (float* left, float* right, int numSamples)
{
    const int factor = oversample4x.load (std::memory_order_relaxed) ? 4 : 2;
    const int set = factor == 4 ? 1 : 0;

    const float k = shaperGain();

    const int wantedType = type.get();
    if (! typePrimed)
    {
        typeFrom = typeTo = wantedType;
        typeFade = 1.0f;
        typePrimed = true;
    }
    else if (wantedType != typeTo && typeFade >= 1.0f)
    {
        typeFrom = typeTo;
        typeTo = wantedType;
        typeFade = 0.0f;
    }
    typeFadeStep = (float) (1.0 / (typeFadeSeconds * sampleRate * factor));
    meanCoeff = (float) (1.0 - std::exp (-1.0 / (rectifiedMeanSeconds * sampleRate * factor)));
    const float fadeAtStart = typeFade;

    // Tone: one-pole low-pass, coefficient 1 (open) at Tone 1, falling geometrically to the
    // darkest corner at Tone 0.
    const double darkest = 1.0 - std::exp (-2.0 * 3.141592653589793 * darkestToneHz / sampleRate);
    toneCoeff.setTarget ((float) std::pow (darkest, 1.0 - (double) tone.get()));

    if (factor != lastFactor)
    {
        // The newly chosen filter set has been idle: warm it up on the recent input so the
        // switch does not click.
        for (auto& ch : channels)
            warmUp (ch, factor, set, k);
        lastFactor = factor;
    }

    float act = loadActivity();

    const bool mono = left == right;
    processChannel (channels[0], left, numSamples, factor, set, k, workL.data());
    if (! mono)
    {
        typeFade = fadeAtStart; // both channels take the same crossfade
        processChannel (channels[1], right, numSamples, factor, set, k, workR.data());
    }
    typeFade = std::min (1.0f, fadeAtStart + typeFadeStep * (float) (numSamples * factor));

    if (toneCoeff.isMoving() || toneCoeff.current() < 1.0f)
    {
        auto& tl = channels[0].tone;
        auto& tr = channels[1].tone;
        for (int i = 0; i < numSamples; ++i)
        {
            const float a = toneCoeff.next();
            tl += (left[i] - tl) * a;
            left[i] = tl;
            if (! mono)
            {
                tr += (right[i] - tr) * a;
                right[i] = tr;
            }
        }
    }
    else
    {
        // Open: the filter state follows the signal so a later close starts from it.
        channels[0].tone = left[numSamples - 1];
        channels[1].tone = right[numSamples - 1];
    }

    for (int i = 0; i < numSamples; ++i)
        act = followActivity (act, left[i], mono ? left[i] : right[i]);
    storeActivity (act);
}
