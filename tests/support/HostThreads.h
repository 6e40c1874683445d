#pragma once

// What the tests that play host need, header-only so that the plug-in hosting tests (which link
// JUCE's hosting build, not the test support library) can use it too.
#include <juce_audio_processors/juce_audio_processors.h>

#include <random>

namespace juce
{
// The Linux message loop's own step (juce_events defines it; no public header declares it).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace hostthreads
{
// Runs the message thread (the calling one) for a while.
inline void pumpMessages (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    do
    {
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    } while (juce::Time::getMillisecondCounter() < end);
}

// A host's transport playing at 120 BPM; the audio thread moves it on block by block.
class PlayingTransport : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setPpqPosition (ppq);
        info.setIsPlaying (true);
        return info;
    }

    void advance (int numSamples, double sampleRate) { ppq += numSamples / sampleRate * bpm / 60.0; }

    static constexpr double bpm = 120.0;
    double ppq = 0.0;
};

// A value as a host or validator sets one: anywhere for a continuous parameter, and strictly
// between two neighbouring steps (off their middle) for a switch or choice.
inline float valueBetweenSteps (const juce::AudioProcessorParameter& p, std::mt19937& random)
{
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    if (! p.isDiscrete() || p.getNumSteps() < 2)
        return unit (random);
    const int gaps = p.getNumSteps() - 1;
    const int gap = std::uniform_int_distribution<int> (0, gaps - 1) (random);
    return ((float) gap + 0.1f + 0.3f * unit (random)) / (float) gaps;
}
}
