#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>

// A preset, program or session replaces the whole sound at once, notes sounding or not. What
// sounded before still waits in the limiter's look-ahead when the new sound starts: the output
// fades that out over the look-ahead while the new sound, entering the look-ahead, fades in; the
// new sound leaves the look-ahead just as the old one reaches silence. No sample jumps, and the
// whole change takes the look-ahead plus the fade-in, long enough to cover a resonant filter
// ringing as a held note takes the new sound.
//
// Any thread calls announce() before it changes the sound; the audio thread calls
// followAnnouncements() after reading the block's parameters (so a block that plays new values
// always sees their announcement), then the two apply calls around the limiter.
class LoadCrossfade
{
public:
    static constexpr double fadeInMs = 10.0;
    // Changes closer together than the look-ahead overlap; each needs its own fade-out.
    static constexpr int maxOverlappingChanges = 32;

    void announce() noexcept { announced.fetch_add (1); }

    // Audio thread.
    void prepare (double sampleRate, int lookAheadSamples) noexcept
    {
        fadeOutLength = juce::jmax (1, lookAheadSamples);
        fadeInLength = juce::jmax (1, (int) std::lround (fadeInMs * 0.001 * sampleRate));
        taken = announced.load();
        stop();
    }

    void followAnnouncements() noexcept
    {
        const auto now = announced.load();
        if (now == taken)
            return;
        taken = now;
        // The sound changes at this block's first sample: what left before it must be silent by
        // the time this sample leaves the look-ahead, and what enters from here starts from zero.
        if (numFadeOuts == maxOverlappingChanges)
            dropOldestFadeOut();
        fadeOutRemaining[(size_t) numFadeOuts++] = fadeOutLength;
        inPosition = 0;
        fadingIn = true;
    }

    bool isActive() const noexcept { return numFadeOuts > 0 || fadingIn; }

    // The chain rested (silence in, silence out): nothing is left to fade.
    void stop() noexcept
    {
        numFadeOuts = 0;
        fadingIn = false;
    }

    // The new sound on its way into the look-ahead.
    void applyBeforeLookAhead (juce::AudioBuffer<float>& buffer) noexcept
    {
        if (! fadingIn)
            return;
        const int n = buffer.getNumSamples();
        for (int i = 0; i < n && inPosition < fadeInLength; ++i, ++inPosition)
        {
            const float g = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::pi * (float) inPosition / (float) fadeInLength);
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                buffer.getWritePointer (c)[i] *= g;
        }
        fadingIn = inPosition < fadeInLength;
    }

    // What leaves the look-ahead: each change's fade-out reaches zero just as the sound that
    // change brought starts to leave (from zero itself), whatever other changes overlap it.
    void applyAfterLookAhead (juce::AudioBuffer<float>& buffer) noexcept
    {
        const int n = buffer.getNumSamples();
        for (int i = 0; i < n && numFadeOuts > 0; ++i)
        {
            float g = 1.0f;
            for (int k = 0; k < numFadeOuts; ++k)
                g *= 0.5f - 0.5f * std::cos (juce::MathConstants<float>::pi * (float) fadeOutRemaining[(size_t) k] / (float) fadeOutLength);
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                buffer.getWritePointer (c)[i] *= g;

            for (int k = 0; k < numFadeOuts; ++k)
                --fadeOutRemaining[(size_t) k];
            while (numFadeOuts > 0 && fadeOutRemaining[0] < 0)
                dropOldestFadeOut();
        }
    }

private:
    void dropOldestFadeOut() noexcept
    {
        for (int k = 1; k < numFadeOuts; ++k)
            fadeOutRemaining[(size_t) (k - 1)] = fadeOutRemaining[(size_t) k];
        --numFadeOuts;
    }

    std::atomic<std::uint32_t> announced { 0 };
    std::uint32_t taken = 0;
    int fadeOutLength = 1, fadeInLength = 1;
    // Samples until each pending fade-out reaches zero, oldest first.
    std::array<int, maxOverlappingChanges> fadeOutRemaining {};
    int numFadeOuts = 0;
    int inPosition = 0;
    bool fadingIn = false;
};
