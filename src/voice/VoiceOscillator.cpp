#include "voice/VoiceOscillator.h"

#include <algorithm>

namespace
{
constexpr float noiseNew = 0.7f;  // share of the fresh draw in each noise sample
constexpr float noiseHeld = 0.3f; // share of the previous noise sample
}

void VoiceOscillator::setSampleRate (double rate) noexcept
{
    sampleRate = rate;
    setFrequency (frequency);
}

void VoiceOscillator::setFrequency (float hz) noexcept
{
    frequency = std::clamp (hz, minFrequency, maxFrequency);
    increment = (float) (frequency / sampleRate);
    subIncrement = increment * 0.5f;
    antiAliasActive = antiAliasEnabled && frequency > antiAliasAbove;
}

void VoiceOscillator::setPulseWidth (float width) noexcept
{
    pulseWidth = std::clamp (width, oscshape::minPulseWidth, oscshape::maxPulseWidth);
}

float VoiceOscillator::nextSample() noexcept
{
    using namespace oscshape;

    if (antiAliasActive && waveType != noise && waveType != sub)
    {
        const float t = phase;
        const float h = increment * 0.5f;
        const float invH = 1.0f / h;
        float t2 = t + h;
        const bool firstWrap = t2 >= 1.0f;
        t2 = wrapUnit (t2);
        const float c1 = evaluate (waveType, t, h, invH, pulseWidth);
        const float c2 = evaluate (waveType, t2, h, invH, pulseWidth);
        phase = t2 + h;
        didWrap = firstWrap || phase >= 1.0f;
        phase = wrapUnit (phase);
        antiAliasState += ((c1 + c2) * 0.5f - antiAliasState) * antiAliasSmoothing;
        return antiAliasState;
    }

    const float t = phase;
    const float d = increment;
    phase += d;
    didWrap = phase >= 1.0f;
    phase = wrapUnit (phase);
    subPhase = wrapUnit (subPhase + subIncrement);

    switch (waveType)
    {
        case sub:
            return sin2Pi (subPhase);
        case noise:
        {
            const float r = random.nextFloat();
            noiseState = (2.0f * r - 1.0f) * noiseNew + noiseState * noiseHeld;
            return noiseState;
        }
        default:
            return evaluate (waveType, t, d, 1.0f / d, pulseWidth);
    }
}
