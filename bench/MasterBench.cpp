/*
 * Times the master section and its parts on ten seconds of a fixed synthetic stereo bass line, cut
 * into 256-sample blocks. makeSource builds the input once. runBlocks copies each block into a
 * scratch buffer before the stage under test runs, so every pass sees the same unprocessed audio.
 * MasterSection chains tone and width, safety, limiter and health monitor in that order, and is
 * rebuilt for each limiter mode. The limiter alone, the global FX chain, and the window maximum by
 * full scan against SlidingWindowMax follow. The temporary folder given to the health monitor is
 * deleted at the end.
 */
#include "MasterBench.h"

#include "BenchUtil.h"
#include "master/GlobalFxChain.h"
#include "master/HealthMonitor.h"
#include "master/MasterChain.h"
#include "master/MasterLimiter.h"
#include "master/OutputSafety.h"
#include "master/SlidingWindowMax.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace
{
constexpr double benchRate = 48000.0;
constexpr int benchBlock = 256;
constexpr int benchSeconds = 10;
constexpr int repeats = 5;
// 10 s at 48 kHz is 480000 samples, exactly 1875 blocks of 256, so no partial block is dropped.
constexpr int numBlocks = (int) (benchSeconds * benchRate / benchBlock);

// A loud bass line with some stereo spread, so the limiter and the width stages have work.
juce::AudioBuffer<float> makeSource()
{
    juce::AudioBuffer<float> source (2, numBlocks * benchBlock);
    // A fixed seed gives every run and every mode the same noise.
    juce::Random random (1);
    for (int i = 0; i < source.getNumSamples(); ++i)
    {
        const double t = i / benchRate;
        // A 55 Hz sawtooth, built from the fractional part of 55t and scaled to -1..1.
        const double saw = 2.0 * std::fmod (55.0 * t, 1.0) - 1.0;
        // The envelope swings between 0.1 and 1.1 twice a second, so peaks pass full scale and the
        // limiter has to act.
        const double envelope = 0.6 + 0.5 * std::sin (6.283185307 * 2.0 * t);
        const float noise = 0.05f * (random.nextFloat() - 0.5f);
        source.setSample (0, i, (float) (saw * envelope) + noise);
        // The right channel is 0.8 of the left with the noise inverted, which gives the width
        // stages a side signal.
        source.setSample (1, i, (float) (saw * envelope * 0.8) - noise);
    }
    return source;
}

struct MasterSection
{
    MasterChain chain;
    OutputSafety safety;
    MasterLimiter limiter;
    HealthMonitor health;
    MasterSettings settings;

    // The EQ, mono bands and volume are given non-zero values, and de-click, safe and de-zip are
    // switched on, so those stages run during the timing.
    explicit MasterSection (const juce::File& debugFolder) : health (debugFolder, true)
    {
        chain.prepare (benchRate);
        safety.prepare (benchRate);
        limiter.prepare (benchRate, benchBlock);
        settings.eqLow = 4.0f;
        settings.eqMid = -3.0f;
        settings.eqHigh = 2.0f;
        settings.eqLowPass = 30.0f;
        settings.eqHighPass = 5.0f;
        settings.monoLowBand = 60.0f;
        settings.monoHighBand = 80.0f;
        settings.masterVolume = 120.0f;
        safety.setDeClickOn (true);
        safety.setSafeOn (true);
        chain.setDeZipOn (true);
    }

    // The processor's stages 14 to 19 for one block.
    void process (juce::AudioBuffer<float>& block)
    {
        chain.process (block, settings);
        // Peak measured after the chain but before safety and the limiter; the health monitor
        // takes it as its third argument.
        const float preLimiterPeak = std::max (block.getMagnitude (0, 0, block.getNumSamples()),
                                               block.getMagnitude (1, 0, block.getNumSamples()));
        safety.process (block);
        limiter.process (block);
        const float outputPeak = std::max (block.getMagnitude (0, 0, block.getNumSamples()),
                                           block.getMagnitude (1, 0, block.getNumSamples()));
        // Updated once per block with the final peak, the limiter's current gain and the
        // pre-limiter peak.
        health.update (outputPeak, limiter.getGain(), preLimiterPeak);
    }
};

// The source is only read. Each block is copied in before processing in place, so the source never
// changes between repeats.
double runBlocks (const juce::AudioBuffer<float>& source, const std::function<void (juce::AudioBuffer<float>&)>& process)
{
    juce::AudioBuffer<float> block (2, benchBlock);
    return bench::medianSeconds (repeats, [&] {
        for (int b = 0; b < numBlocks; ++b)
        {
            for (int c = 0; c < 2; ++c)
                block.copyFrom (c, 0, source, c, b * benchBlock, benchBlock);
            process (block);
        }
    });
}

// The same window maximum found by scanning the whole window every sample.
double fullScanSeconds (const std::vector<float>& detector, int window)
{
    std::vector<float> values ((size_t) window, 0.0f);
    // Storing the total in a volatile keeps the loop's work from being discarded as unused.
    volatile float sink = 0.0f;
    return bench::medianSeconds (repeats, [&] {
        int index = 0;
        float total = 0.0f;
        for (float d : detector)
        {
            values[(size_t) index] = d;
            // A ring of the last `window` values. Until it fills, zeros take part, which cannot
            // raise the maximum of non-negative values.
            index = (index + 1) % window;
            float peak = 0.0f;
            // Costs window steps per sample, which is the cost the monotonic queue avoids.
            for (float v : values)
                peak = std::max (peak, v);
            total += peak;
        }
        sink = total;
    });
}

double slidingSeconds (const std::vector<float>& detector, int window)
{
    SlidingWindowMax max;
    max.prepare (window);
    volatile float sink = 0.0f;
    return bench::medianSeconds (repeats, [&] {
        // Reset on every repeat so the queue starts empty each time.
        max.reset();
        float total = 0.0f;
        for (float d : detector)
            total += max.push (d);
        sink = total;
    });
}
}

void runMasterBench()
{
    const auto source = makeSource();
    const long long samples = (long long) numBlocks * benchBlock;
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("zelvora_master_bench", "", false);

    std::printf ("Master section, 48 kHz stereo, %d-sample blocks, median of %d runs of %d s (ns per sample frame)\n",
                 benchBlock, repeats, benchSeconds);

    const char* const modeNames[] = { "Off", "Basic", "True Peak", "Adaptive" };
    // modeNames is indexed by the mode value, so this relies on off, basic, truePeak and adaptive
    // being 0 to 3 in that order.
    for (int mode : { MasterLimiter::truePeak, MasterLimiter::off, MasterLimiter::basic, MasterLimiter::adaptive })
    {
        // A fresh section per mode, so no limiter, chain or health state carries over between
        // modes.
        MasterSection section (folder);
        section.limiter.setMode (mode);
        const double seconds = runBlocks (source, [&] (juce::AudioBuffer<float>& b) { section.process (b); });
        const auto name = juce::String ("master section, limiter \"") + modeNames[mode] + "\"";
        bench::report (name.toRawUTF8(), seconds, samples, benchRate);
    }

    {
        MasterLimiter limiter;
        limiter.prepare (benchRate, benchBlock);
        limiter.setMode (MasterLimiter::truePeak);
        const double seconds = runBlocks (source, [&] (juce::AudioBuffer<float>& b) { limiter.process (b); });
        bench::report ("limiter alone, \"True Peak\"", seconds, samples, benchRate);
    }

    {
        GlobalFxChain fx;
        fx.prepare (benchRate, benchBlock, 2);
        GlobalFxSettings s;
        s.bpm = 128.0f;
        s.delayFeedback = 0.5f;
        s.delayMix = 0.3f;
        s.fxEnabled = true;
        s.fxLow = 0.3f;
        s.fxMid = 0.6f;
        s.fxHigh = 0.8f;
        s.distDrive = 12.0f;
        s.distMix = 0.5f;
        s.bitDepth = 8.0f;
        s.bitRateDivide = 2;
        s.chorusMix = 0.4f;
        s.chorusRate = 0.8f;
        s.chorusDepth = 6.0f;
        const double seconds = runBlocks (source, [&] (juce::AudioBuffer<float>& b) { fx.process (b, s); });
        bench::report ("global FX chain, all three stages on", seconds, samples, benchRate);
    }

    {
        // The detector is the rectified left channel, one value per sample frame.
        std::vector<float> detector ((size_t) samples);
        for (size_t i = 0; i < detector.size(); ++i)
            detector[i] = std::abs (source.getSample (0, (int) i));
        // Both methods use the window length MasterLimiter gives as its latency at 48 kHz.
        const int window = MasterLimiter::latencyForSampleRate (benchRate);
        const double scan = fullScanSeconds (detector, window);
        const double sliding = slidingSeconds (detector, window);
        bench::report ("window max, full scan of 144 values", scan, samples, benchRate);
        bench::report ("window max, monotonic queue", sliding, samples, benchRate);
        // The ratio of the two medians; a value above 1 means the queue is faster.
        std::printf ("%-48s %10.1f x\n", "window max speed-up", scan / sliding);
    }

    folder.deleteRecursively();
}
