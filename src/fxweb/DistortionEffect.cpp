#include "DistortionEffect.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double pi = 3.141592653589793;
// Fourth-order Butterworth as two biquads; corner at 0.4 x the host rate.
constexpr double q1 = 0.5411961, q2 = 1.30656296;

inline float shape (float s, float k) noexcept
{
    const float c = k * s;
    const float out = c >= 0.0f ? std::tanh (c) : 0.9f * std::tanh (1.2f * c);
    return out * 0.7f;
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
    }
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
            const float s = shape (work[t], k);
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
void DistortionEffect::warmUp (Channel& ch, int factor, int set, float k)
{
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

    if (factor != lastFactor)
    {
        // The newly chosen filter set has been idle: warm it up on the recent input so the
        // switch does not click.
        for (auto& ch : channels)
            warmUp (ch, factor, set, k);
        lastFactor = factor;
    }

    float act = loadActivity();

    if (left == right)
    {
        // Mono: one channel, processed once.
        processChannel (channels[0], left, numSamples, factor, set, k, workL.data());
        for (int i = 0; i < numSamples; ++i)
            act = followActivity (act, left[i], left[i]);
    }
    else
    {
        processChannel (channels[0], left, numSamples, factor, set, k, workL.data());
        processChannel (channels[1], right, numSamples, factor, set, k, workR.data());
        for (int i = 0; i < numSamples; ++i)
            act = followActivity (act, left[i], right[i]);
    }
    storeActivity (act);
}
