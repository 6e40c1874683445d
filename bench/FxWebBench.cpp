/*
 * Measures the FX web's CPU cost per stereo sample frame under several scenarios. Each scenario
 * builds a fresh web, applies its set-up, then processes ten seconds of a looped two-sine signal
 * block by block, resending the same controls before every block. The median thread CPU time of
 * five runs, taken after an untimed warm-up, becomes nanoseconds per frame. A harness run with
 * master mix 0 gives the fixed cost of block copies and control calls, which report subtracts from
 * every scenario.
 */
#include "FxWebBench.h"

#include "BenchUtil.h"

#include "fxweb/FxWeb.h"
#include "fxweb/StutterEffect.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace
{
constexpr double benchRate = 48000.0;
constexpr int benchBlock = 256;
constexpr double benchSeconds = 10.0; // audio processed per run
constexpr int benchRepeats = 5;       // runs per scenario; the median is reported

// The processor's per-block parameter calls, mid-range values.
void sendControls (FxWeb& web)
{
    // One row per effect index and one column per control slot: with the tempo call, 48 parameter
    // calls per block.
    static const float values[12][4] = {
        { 0.7f, 0.4f, 0, 0.5f }, { 0.5f, 3, 0, 0 }, { 0.6f, 0.5f, 0, 0 }, { 0.5f, 0.5f, 0.05f, 0 },
        { 1.5f, 0.5f, 0.5f, 0 }, { 1.0f, 0.04f, 0.5f, 0 }, { 0.3f, 4, 0.3f, 0.5f }, { 0.5f, 0.5f, 0.6f, 0 },
        { 8, 4, 0, 0 }, { 120, 0, 0, 0 }, { 440, 0, 0, 0 }, { 800, 0, 0, 0 },
    };
    web.setTempo (128.0f);
    for (int e = 0; e < FxWeb::numEffects; ++e)
        for (int c = 0; c < 4; ++c)
            web.setEffectParam (e, c, values[e][c]);
}

// Runs benchSeconds of stereo audio; returns nanoseconds per sample frame.
// `perBlock`, when given, runs before every block (block number as argument).
double measure (const std::function<void (FxWeb&)>& setUp, const std::function<void (FxWeb&, int)>& perBlock = {})
{
    FxWeb web;
    web.prepare (benchRate, benchBlock);
    setUp (web);
    // The stutter's seed is fixed after set-up so each scenario's timed audio draws the same
    // random sequence.
    web.getStutter().setRandomSeed (1);
    web.settleSmoothers();

    juce::AudioBuffer<float> buffer (2, benchBlock);
    // Sixty-four blocks of input are reused in turn by b % 64, so the signal repeats every 64 ×
    // 256 = 16,384 samples.
    std::vector<float> signal (benchBlock * 64);
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = 0.4f * (float) std::sin (0.0143 * (double) i) + 0.2f * (float) std::sin (0.31 * (double) i);

    // 10 × 48000 / 256 = 1875 blocks, so 480,000 frames per timed run.
    const int numBlocks = (int) (benchSeconds * benchRate / benchBlock);
    auto runBlocks = [&] (int count)
    {
        for (int b = 0; b < count; ++b)
        {
            const float* src = signal.data() + (b % 64) * benchBlock;
            buffer.copyFrom (0, 0, src, benchBlock);
            buffer.copyFrom (1, 0, src, benchBlock);
            sendControls (web);
            if (perBlock)
                perBlock (web, b);
            web.process (buffer, 0.8f);
        }
    };

    // A tenth of the run, 187 blocks, is processed untimed on the same web before measuring.
    runBlocks (numBlocks / 10); // warm-up
    const double seconds = bench::medianSeconds (benchRepeats, [&] { runBlocks (numBlocks); });
    // For example, a median of 0.048 s over 480,000 frames gives 100 ns per frame.
    return seconds * 1.0e9 / ((double) numBlocks * benchBlock);
}

// Copying the block and sending the controls, without the web: the harness's own cost.
double measureHarness()
{
    return measure ([] (FxWeb& web) { web.setMasterMix (0.0f); });
}

void report (const char* name, double nsPerSample, double harness)
{
    // Clamped so timing noise cannot make a cheap scenario report a negative cost.
    const double net = std::max (0.0, nsPerSample - harness);
    // Percent of one core is net ns × 48000 / 1e9 × 100; for example, 100 ns per frame gives 0.48
    // %.
    std::printf ("  %-44s %9.1f ns/sample  %6.2f %% of one core\n", name, net, net * benchRate / 1.0e9 * 100.0);
}

void enableAll (FxWeb& web, bool fourX, float pitch)
{
    for (int e = 0; e < FxWeb::numEffects; ++e)
    {
        web.setEffectEnabled (e, true);
        web.setEffectMix (e, 1.0f);
        web.setEffectPitch (e, pitch);
    }
    web.setDistortionOversample4x (fourX);
}
}

void runFxWebBench()
{
    static const char* names[] = { "Reverb", "Delay", "Distortion (2x)", "HalfTime", "StereoWidth", "TimeStretch",
                                   "Stutter", "Flanger", "Bitcrush", "FreqShift", "RingMod", "TapeStop" };

    std::printf ("FX web: stereo, %.0f Hz, %d-sample blocks, median of %d runs of %.0f s of audio per line\n",
                 benchRate, benchBlock, benchRepeats, benchSeconds);
    std::printf ("(the harness's own cost, block copy and 48 control calls, is subtracted)\n");
    const double harness = measureHarness();
    std::printf ("  %-44s %9.1f ns/sample\n", "harness (master mix 0: web returns at once)", harness);

    report ("all 12 enabled, mix 1", measure ([] (FxWeb& w) { enableAll (w, false, 0.0f); }), harness);
    report ("all 12 enabled, mix 1, Distortion 4x", measure ([] (FxWeb& w) { enableAll (w, true, 0.0f); }), harness);
    report ("all 12 enabled, mix 1, 4x, every pitch +7", measure ([] (FxWeb& w) { enableAll (w, true, 7.0f); }), harness);
    // Mixes, pans and the master mix never settle: the per-sample ramps run all the time.
    report ("all 12 enabled, mixes and master mix moving", measure ([] (FxWeb& w) { enableAll (w, false, 0.0f); },
        [] (FxWeb& web, int b) {
            // v alternates every eight blocks between 1 and 0.5, so pans swing between 0.25 and
            // -0.25 and the targets keep changing.
            const float v = (b / 8) % 2 == 0 ? 1.0f : 0.5f;
            for (int e = 0; e < FxWeb::numEffects; ++e)
            {
                web.setEffectMix (e, v);
                web.setEffectPan (e, v - 0.75f);
            }
            web.setMasterMix (v);
        }), harness);
    report ("all 12 disabled, mix 0", measure ([] (FxWeb&) {}), harness);
    report ("all 12 disabled, mix 1", measure ([] (FxWeb& w) {
        for (int e = 0; e < FxWeb::numEffects; ++e)
            w.setEffectMix (e, 1.0f);
    }), harness);

    std::printf ("Each effect alone (enabled, mix 1):\n");
    for (int e = 0; e < FxWeb::numEffects; ++e)
        report (names[e], measure ([e] (FxWeb& w) {
            w.setEffectEnabled (e, true);
            w.setEffectMix (e, 1.0f);
        }), harness);
    report ("Distortion (4x)", measure ([] (FxWeb& w) {
        w.setEffectEnabled (FxWeb::distortion, true);
        w.setEffectMix (FxWeb::distortion, 1.0f);
        w.setDistortionOversample4x (true);
    }), harness);
}
