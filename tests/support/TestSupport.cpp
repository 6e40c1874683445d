/*
 * Measures rendered audio so the tests can check it against limits: peak and RMS level, a
 * finite-sample check, pitch from upward zero crossings, the magnitude of one frequency by the
 * Goertzel recurrence, and the first sample over a threshold. Each function reads only the data it
 * is given and keeps no state.
 */
#include "support/TestSupport.h"

#include <cmath>

namespace testsupport
{
float peak (const juce::AudioBuffer<float>& buffer, int channel, int start, int num)
{
    // A negative count means everything from start to the end of the buffer.
    if (num < 0)
        num = buffer.getNumSamples() - start;
    float p = 0.0f;
    // A channel of -1 takes the largest magnitude across every channel.
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        if (channel < 0 || channel == c)
            p = std::max (p, buffer.getMagnitude (c, start, num));
    return p;
}

float rms (const float* data, int numSamples)
{
    double sum = 0.0;
    for (int i = 0; i < numSamples; ++i)
        sum += (double) data[i] * data[i];
    // Empty input returns 0 instead of dividing by zero.
    return numSamples > 0 ? (float) std::sqrt (sum / numSamples) : 0.0f;
}

bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                return false;
    return true;
}

double zeroCrossingFrequency (const float* data, int numSamples, double sampleRate)
{
    double first = -1.0, last = -1.0;
    int count = 0;
    for (int i = 1; i < numSamples; ++i)
    {
        if (data[i - 1] <= 0.0f && data[i] > 0.0f)
        {
            // Linear interpolation of where the line between the two samples crosses zero: -0.2
            // then 0.6 gives 0.25.
            const double frac = data[i - 1] / (double) (data[i - 1] - data[i]);
            const double t = (i - 1) + frac;
            // The first crossing only anchors the timing, so count holds whole periods between
            // first and last; fewer than two crossings returns 0.
            if (first < 0.0)
                first = t;
            else
                ++count;
            last = t;
        }
    }
    if (count == 0)
        return 0.0;
    return count * sampleRate / (last - first);
}

double toneMagnitude (const float* data, int numSamples, double sampleRate, double frequency)
{
    const double w = 2.0 * juce::MathConstants<double>::pi * frequency / sampleRate;
    const double coeff = 2.0 * std::cos (w);
    double s1 = 0.0, s2 = 0.0;
    for (int i = 0; i < numSamples; ++i)
    {
        const double s = data[i] + coeff * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    // Goertzel power from the last two states, clamped because rounding can leave it slightly
    // below zero.
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    return std::sqrt (std::max (0.0, power)) / numSamples;
}

int firstAbove (const float* data, int numSamples, float threshold)
{
    for (int i = 0; i < numSamples; ++i)
        if (std::abs (data[i]) > threshold)
            return i;
    return -1;
}
}
