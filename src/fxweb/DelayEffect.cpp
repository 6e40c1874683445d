#include "DelayEffect.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float divisionBeats[] = { 4.0f, 2.0f, 1.0f, 0.5f, 0.25f, 0.125f, 0.667f };
}

void DelayEffect::prepare (double newSampleRate, int maxBlockSize)
{
    WebEffect::prepare (newSampleRate, maxBlockSize);
    const auto length = (size_t) std::max (2, (int) (2.0 * sampleRate));
    lineL.assign (length, 0.0f);
    lineR.assign (length, 0.0f);
    writePos = 0;
    fbL = fbR = 0.0f;
}

void DelayEffect::reset()
{
    std::fill (lineL.begin(), lineL.end(), 0.0f);
    std::fill (lineR.begin(), lineR.end(), 0.0f);
    fbL = fbR = 0.0f;
}

void DelayEffect::setParam (int index, float value)
{
    switch (index)
    {
        case 0: feedback.set (limit (value, 0.0f, 0.95f)); break;
        case 1: division.set (std::clamp ((int) value, 0, 6)); break;
        case 2: filter.set (limit (value, 0.0f, 1.0f)); break;
        case 3: spread.set (limit (value, 0.0f, 1.0f)); break;
        default: break;
    }
}

float DelayEffect::getParam (int index) const
{
    switch (index)
    {
        case 0: return feedback.get();
        case 1: return (float) division.get();
        case 2: return filter.get();
        case 3: return spread.get();
        default: return 0.0f;
    }
}

int DelayEffect::delaySamples() const
{
    const float bpm = tempo.get();
    const float ms = (sync && bpm > 0.0f) ? 60000.0f / bpm * divisionBeats[division.get()]
                                          : loadWebInput() * 250.0f + 250.0f;
    const int length = (int) lineL.size();
    const int d = (int) (ms * sampleRate / 1000.0);
    return d < 1 ? 1 : std::min (d, std::max (1, length - 1));
}

float DelayEffect::feedbackGain() const
{
    return limit (loadWebInput() * 0.1f + feedback.get(), 0.0f, 0.95f);
}

void DelayEffect::processSamples (float* left, float* right, int numSamples)
{
    const int length = (int) lineL.size();
    if (length < 2)
        return;

    const int d = delaySamples();
    const float g = feedbackGain();
    float act = loadActivity();

    for (int i = 0; i < numSamples; ++i)
    {
        const float inL = left[i];
        const float inR = right[i];
        int readPos = writePos - d;
        if (readPos < 0)
            readPos += length;
        const float readL = lineL[(size_t) readPos];
        const float readR = lineR[(size_t) readPos];

        fbL += (readL * g - fbL) * 0.15f;
        fbR += (readR * g - fbR) * 0.15f;

        // Ping-pong: each line is fed with the other side's repeats.
        lineL[(size_t) writePos] = inL + fbR;
        lineR[(size_t) writePos] = inR + fbL;

        left[i] = inL + readL * 0.5f;
        right[i] = inR + readR * 0.5f;
        act = followActivity (act, readL, readR);

        if (++writePos >= length)
            writePos = 0;
    }
    storeActivity (act);
}
