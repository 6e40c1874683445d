#include "voice/Voice.h"

#include <cmath>

namespace
{
constexpr float pitchWheelCentre = 8192.0f;
constexpr float accentVelocity = 0.8f;
constexpr float gainFloorDb = -100.0f;
constexpr double twoPi = juce::MathConstants<double>::twoPi;
}

SynthVoice::SynthVoice()
{
    prepareVoice (voiceSampleRate);
}

void SynthVoice::prepareVoice (double rate)
{
    voiceSampleRate = rate;
    ampEnv.setSampleRate (rate);
    filterEnv.setSampleRate (rate);
}

void SynthVoice::startNote (int midiNoteNumber, float newVelocity, juce::SynthesiserSound*, int)
{
    noteFrequency = (float) (440.0 * std::pow (2.0, (midiNoteNumber - 69) / 12.0));
    currentFrequency = noteFrequency;
    velocity = newVelocity;
    accent = newVelocity > accentVelocity;
    ampEnv.noteOn();
    filterEnv.noteOn();
}

void SynthVoice::stopNote (float, bool allowTailOff)
{
    if (allowTailOff)
    {
        ampEnv.noteOff();
        filterEnv.noteOff();
        return;
    }

    // A stop without tail must be silent at once; a release left running would keep
    // sounding from a voice the pool already counts as free.
    ampEnv.reset();
    filterEnv.reset();
    clearCurrentNote();
}

void SynthVoice::pitchWheelMoved (int value)
{
    bend = ((float) value - pitchWheelCentre) * (1.0f / pitchWheelCentre) * params.bendRange;
}

void SynthVoice::renderNextBlock (juce::AudioBuffer<float>& out, int startSample, int numSamples)
{
    if (voiceSampleRate <= 0.0 || numSamples <= 0)
        return;

    if (ampEnv.isIdle())
    {
        if (isVoiceActive())
            clearCurrentNote();
        return;
    }

    const float gainLin = params.gain <= gainFloorDb ? 0.0f : std::pow (10.0f, params.gain * 0.05f);
    const float level = gainLin * velocity * params.modLevel;
    const float glideCoeff = params.glideMs > 0.0f
        ? 1.0f - std::exp (-1.0f / (float) (voiceSampleRate * std::min (std::max (params.glideMs / 1000.0f, 0.0001f), 1.0f)))
        : 1.0f;
    const float bendFactor = std::pow (2.0f, bend / 12.0f);
    const float target = std::pow (2.0f, params.PitchShift / 12.0f) * noteFrequency * bendFactor;

    float* left = out.getWritePointer (0);
    float* right = out.getNumChannels() > 1 ? out.getWritePointer (1) : nullptr;

    for (int i = startSample; i < startSample + numSamples; ++i)
    {
        currentFrequency += (target - currentFrequency) * glideCoeff;
        phase += currentFrequency / voiceSampleRate;
        phase -= std::floor (phase);
        filterEnv.next (false, 1.0f);
        const float env = ampEnv.next (true, params.transientGravity);
        const float s = (float) std::sin (twoPi * phase) * env * level;
        left[i] += s;
        if (right != nullptr)
            right[i] += s;
    }

    if (ampEnv.isIdle())
        clearCurrentNote();
}
