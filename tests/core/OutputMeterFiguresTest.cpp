/*
 * Tests OutputMeterFigures as the audio thread feeds it through publish and the window reads it
 * through takePeak, getRms, isClipped and clearClip. The peak is the largest sample since the last
 * take, and taking it resets it to zero. The RMS is a smoothed mean square with the time constant
 * rmsSeconds. A full-scale sample latches the clip flag until clearClip. A one-channel buffer
 * reports the same figures on both sides.
 */
#include <gtest/gtest.h>

#include "core/OutputMeterFigures.h"

#include <cmath>

// The output meter's figures as the audio thread publishes them and the window takes them.
namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

// Blocks of a sine (left) and the same sine at half level (right), continuing their phase.
struct SineSource
{
    // The amplitude may change between blocks while the phase carries on, so successive blocks
    // join without a jump.
    float amplitude = 0.5f;
    double phase = 0.0;
    juce::AudioBuffer<float> buffer { 2, block };

    const juce::AudioBuffer<float>& next()
    {
        for (int i = 0; i < block; ++i)
        {
            const float x = amplitude * (float) std::sin (phase);
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, 0.5f * x);
            // At 1 kHz and 48 kHz one cycle is 48 samples, so every 512-sample block holds
            // full-height peaks.
            phase += juce::MathConstants<double>::twoPi * 1000.0 / rate;
        }
        return buffer;
    }
};

TEST (OutputMeterFiguresTest, SilenceReadsZeroWithoutAClip)
{
    OutputMeterFigures figures;
    juce::AudioBuffer<float> silent (2, block);
    silent.clear();
    for (int b = 0; b < 20; ++b)
        figures.publish (silent, rate);
    EXPECT_EQ (figures.takePeak (0), 0.0f);
    EXPECT_EQ (figures.getRms (1), 0.0f);
    EXPECT_FALSE (figures.isClipped());
}

TEST (OutputMeterFiguresTest, PeakAndRmsOfASineAndTheRmsTimeConstant)
{
    OutputMeterFigures figures;
    SineSource sine;
    // 0.3 s after the sine starts the mean square has covered 1 - 1/e of its way.
    const int blocksIn300ms = (int) std::lround (OutputMeterFigures::rmsSeconds * rate / block);
    for (int b = 0; b < blocksIn300ms; ++b)
        figures.publish (sine.next(), rate);
    // A sine's RMS is amplitude / √2, here 0.354. After one time constant the mean square reaches
    // 1 − 1/e, so the RMS is 0.354 × √0.632, about 0.281.
    const float settledRms = 0.5f / std::sqrt (2.0f);
    EXPECT_NEAR (figures.getRms (0), settledRms * std::sqrt (1.0f - std::exp (-1.0f)), 0.01f);

    // 200 more blocks last about 2.1 s, roughly seven time constants, which leaves the smoothing
    // settled.
    for (int b = 0; b < 200; ++b)
        figures.publish (sine.next(), rate);
    EXPECT_NEAR (figures.getRms (0), settledRms, 0.002f);
    EXPECT_NEAR (figures.getRms (1), 0.5f * settledRms, 0.002f);
    EXPECT_NEAR (figures.takePeak (0), 0.5f, 0.001f);
    EXPECT_NEAR (figures.takePeak (1), 0.25f, 0.001f);
    // Taken: nothing new until the next block.
    EXPECT_EQ (figures.takePeak (0), 0.0f);
}

TEST (OutputMeterFiguresTest, TheLoudestBlockBetweenTwoTakesIsNotMissed)
{
    OutputMeterFigures figures;
    SineSource sine;
    sine.amplitude = 0.1f;
    // The loud block sits between two quiet ones. A take after all three must still read 0.8, so
    // the peak accumulates across publishes rather than keeping only the last block.
    figures.publish (sine.next(), rate);
    sine.amplitude = 0.8f;
    figures.publish (sine.next(), rate);
    sine.amplitude = 0.1f;
    figures.publish (sine.next(), rate);
    EXPECT_NEAR (figures.takePeak (0), 0.8f, 0.001f);
}

TEST (OutputMeterFiguresTest, AClipStaysUntilClearedAndMonoShowsOnBothSides)
{
    OutputMeterFigures figures;
    juce::AudioBuffer<float> mono (1, block);
    mono.clear();
    mono.setSample (0, 100, -1.0f);   // a full-scale sample counts
    figures.publish (mono, rate);
    EXPECT_TRUE (figures.isClipped());
    // The single channel also fills side 1.
    EXPECT_EQ (figures.takePeak (0), 1.0f);
    EXPECT_EQ (figures.takePeak (1), 1.0f);

    mono.clear();
    for (int b = 0; b < 10; ++b)
        figures.publish (mono, rate);
    // Ten silent blocks leave the clip latched; only clearClip resets it.
    EXPECT_TRUE (figures.isClipped());
    figures.clearClip();
    EXPECT_FALSE (figures.isClipped());

    // 0.999 is just under full scale and must not set the flag.
    mono.setSample (0, 3, 0.999f);
    figures.publish (mono, rate);
    EXPECT_FALSE (figures.isClipped());
}
}
