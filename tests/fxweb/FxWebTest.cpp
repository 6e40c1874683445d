// The FX web engine.
#include "FxTestHelpers.h"

#include "fxweb/DelayEffect.h"
#include "fxweb/FxWeb.h"
#include "fxweb/ReverbEffect.h"
#include "fxweb/StutterEffect.h"

#include <gtest/gtest.h>
#include <atomic>
#include <thread>

using namespace fxtest;

namespace
{
// Builds a two-channel buffer the length of l; r must hold at least as many samples.
juce::AudioBuffer<float> bufferOf (const std::vector<float>& l, const std::vector<float>& r)
{
    juce::AudioBuffer<float> b (2, (int) l.size());
    b.copyFrom (0, 0, l.data(), (int) l.size());
    b.copyFrom (1, 0, r.data(), (int) r.size());
    return b;
}

bool sameBuffers (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    // Exact float comparison, so any difference, even one ulp, counts as a mismatch.
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (a.getSample (c, i) != b.getSample (c, i))
                return false;
    return true;
}

// The processor's per-block calls, with the parameters' defaults.
void processorBlock (FxWeb& web, juce::AudioBuffer<float>& block, float bpm = 120.0f)
{
    // Mirrors a host block by setting the tempo and all 48 effect controls each time before
    // processing, always with input gain 0.8.
    web.setTempo (bpm);
    for (int e = 0; e < 12; ++e)
        for (int c = 0; c < 4; ++c)
            web.setEffectParam (e, c, parameterDefault (e, c));
    web.process (block, 0.8f);
}

// Runs a whole stereo signal through the web in blocks; returns the output.
juce::AudioBuffer<float> runWeb (FxWeb& web, const std::vector<float>& l, const std::vector<float>& r, int block)
{
    auto out = bufferOf (l, r);
    const int n = (int) l.size();
    for (int start = 0; start < n; start += block)
    {
        const int len = std::min (block, n - start);
        // The view aliases out's channel pointers from sample start onwards, so process writes
        // straight into out and no copy back is needed.
        juce::AudioBuffer<float> view (out.getArrayOfWritePointers(), 2, start, len);
        web.process (view, 0.8f);
    }
    return out;
}

// StereoWidth at width 1 passes its copy unchanged: a convenient probe of the mixing.
void makeProbe (FxWeb& web)
{
    web.setEffectEnabled (FxWeb::stereoWidth, true);
    web.setEffectParam (FxWeb::stereoWidth, 0, 1.0f);
}

// The wet gain G (mix x fade x master mix) seen on the left channel over consecutive windows of
// `window` samples, from the projection of (output - input) on the input; 0.4 = input gain 0.8
// x two centre pan laws.
std::vector<double> windowGains (FxWeb& web, int block, int numBlocks, int window, double expectedScale = 0.4)
{
    std::vector<double> gains;
    // A tone at sr / 8 has a period of exactly 8 samples, so each 8-sample window holds whole
    // cycles and the projection below has no leakage.
    const auto x = sine (sr / 8.0, block * numBlocks, 0.5f);
    for (int b = 0; b < numBlocks; ++b)
    {
        juce::AudioBuffer<float> buf (2, block);
        for (int c = 0; c < 2; ++c)
            buf.copyFrom (c, 0, x.data() + b * block, block);
        web.process (buf, 0.8f);
        for (int p = 0; p + window <= block; p += window)
        {
            double num = 0.0, den = 0.0;
            for (int i = p; i < p + window; ++i)
            {
                const double in = x[(size_t) (b * block + i)];
                // num / den is the least-squares gain of (output - input) on the input; dividing
                // by expectedScale makes a fully wet path read 1.0 and a dry one 0.0.
                num += (buf.getSample (0, i) - in) * in;
                den += in * in;
            }
            gains.push_back (num / den / expectedScale);
        }
    }
    return gains;
}

// Per block.
std::vector<double> blockGains (FxWeb& web, int block, int numBlocks, double expectedScale = 0.4)
{
    // A single window of the whole block yields one gain per block.
    return windowGains (web, block, numBlocks, block, expectedScale);
}

// Over every period of the probe tone (8 samples), whatever the block size: the gains ramp
// inside a block, so a block's average would lag behind them.
std::vector<double> periodGains (FxWeb& web, int block, int numBlocks, double expectedScale = 0.4)
{
    return windowGains (web, block, numBlocks, 8, expectedScale);
}

// Milliseconds until the gain first reaches the threshold (at the end of a block or period
// of `block` samples).
double timeToReach (const std::vector<double>& gains, int block, double threshold)
{
    for (size_t b = 0; b < gains.size(); ++b)
        if (gains[b] >= threshold)
            return (double) (b + 1) * block * 1000.0 / sr;
    // A gain that never reaches the threshold yields a huge time, so the upper-bound checks fail.
    return 1.0e9;
}
}

// ---------------------------------------------------------------- pass-through and disabled effects

TEST (FxWeb, AllEffectsDisabledLeaveTheBufferUnchanged)
{
    // Both mix extremes are tried with no effect enabled: even full mix must add nothing and leave
    // every activity at 0.
    for (float mix : { 0.0f, 1.0f })
    {
        FxWeb web;
        web.prepare (sr, 256);
        for (int e = 0; e < 12; ++e)
            web.setEffectMix (e, mix);
        // Snaps the smoothers to their targets so no ramp is still running when the buffer is
        // compared bit for bit.
        web.settleSmoothers();
        const auto l = noise (4096), r = noise (4096, 0.5f, 5u);
        auto out = bufferOf (l, r);
        for (int start = 0; start < 4096; start += 256)
        {
            juce::AudioBuffer<float> view (out.getArrayOfWritePointers(), 2, start, 256);
            processorBlock (web, view);
        }
        EXPECT_TRUE (sameBuffers (out, bufferOf (l, r))) << "mix " << mix;
        for (int e = 0; e < 12; ++e)
            EXPECT_EQ (web.getEffect (e)->getActivity(), 0.0f);
    }
}

TEST (FxWeb, ADisabledEffectLeavesItsSamplesAndActivityUntouched)
{
    FxWeb web;
    web.prepare (sr, 256);
    for (int e = 0; e < 12; ++e)
    {
        auto* fx = web.getEffect (e);
        ASSERT_NE (fx, nullptr);
        // Each effect is driven directly for 2048 samples to build a nonzero activity, then
        // disabled; a disabled process call must leave samples and activity exactly as they were.
        fx->setEnabled (true);
        auto l = sine (300.0, 2048), r = noise (2048);
        fx->process (l.data(), r.data(), 2048); // some activity
        fx->setEnabled (false);
        const float act = fx->getActivity();
        auto l2 = noise (512, 0.7f, 11u), r2 = noise (512, 0.7f, 12u);
        const auto l2in = l2, r2in = r2;
        fx->process (l2.data(), r2.data(), 512);
        EXPECT_EQ (l2, l2in) << e;
        EXPECT_EQ (r2, r2in) << e;
        EXPECT_EQ (fx->getActivity(), act) << e;
    }
}

TEST (FxWeb, AnEnabledEffectWithMixZeroRunsButAddsNothing)
{
    FxWeb web;
    web.prepare (sr, 256);
    // The mix stays at its initial 0, so the ring modulator runs and builds activity while its
    // contribution is scaled to nothing and the output stays bit-identical.
    web.setEffectEnabled (FxWeb::ringMod, true);
    web.setEffectParam (FxWeb::ringMod, 0, 300.0f);
    const auto l = sine (200.0, 9600), r = l;
    const auto out = runWeb (web, l, r, 256);
    EXPECT_TRUE (sameBuffers (out, bufferOf (l, r)));
    EXPECT_GT (web.getEffect (FxWeb::ringMod)->getActivity(), 0.01f);
}

// ---------------------------------------------------------------- web inputs

TEST (FxWeb, WebInputIsTheMeanActivityOfEnabledSourcesAndKeepsItsLastValueWhenUnwired)
{
    FxWeb web;
    web.prepare (sr, 256);
    web.setEffectEnabled (FxWeb::ringMod, true);
    web.setEffectEnabled (FxWeb::distortion, true);
    web.setEffectEnabled (FxWeb::reverb, true);
    web.setEffectParam (FxWeb::ringMod, 0, 100.0f);
    web.setEffectParam (FxWeb::distortion, 0, 1.0f);
    web.setConnection (FxWeb::ringMod, FxWeb::reverb, true);
    web.setConnection (FxWeb::distortion, FxWeb::reverb, true);
    // The disabled time stretch is wired too, to show that only enabled sources enter the mean.
    web.setConnection (FxWeb::timeStretch, FxWeb::reverb, true); // disabled: not counted
    EXPECT_TRUE (web.getConnection (FxWeb::ringMod, FxWeb::reverb));
    EXPECT_FALSE (web.getConnection (FxWeb::reverb, FxWeb::ringMod));

    const auto x = sine (220.0, 256 * 40, 0.6f);
    juce::AudioBuffer<float> buf (2, 256);
    for (int b = 0; b < 40; ++b)
    {
        // Activities are read before the block: the reverb's web input after processing must equal
        // their mean, so it is computed at the start of a block from the previous block's
        // activities.
        const float a1 = web.getEffect (FxWeb::ringMod)->getActivity();
        const float a2 = web.getEffect (FxWeb::distortion)->getActivity();
        for (int c = 0; c < 2; ++c)
            buf.copyFrom (c, 0, x.data() + b * 256, 256);
        web.process (buf, 0.8f);
        EXPECT_FLOAT_EQ (web.getEffect (FxWeb::reverb)->getWebInput(), (a1 + a2) * 0.5f) << "block " << b;
    }
    const float last = web.getEffect (FxWeb::reverb)->getWebInput();
    EXPECT_GT (last, 0.01f);

    // Unwired: the activities move on, the web input stays.
    web.setConnection (FxWeb::ringMod, FxWeb::reverb, false);
    web.setConnection (FxWeb::distortion, FxWeb::reverb, false);
    buf.clear();
    for (int b = 0; b < 40; ++b)
        web.process (buf, 0.8f);
    EXPECT_LT (web.getEffect (FxWeb::ringMod)->getActivity(), last * 0.5f);
    EXPECT_EQ (web.getEffect (FxWeb::reverb)->getWebInput(), last);

    // Wired only from a disabled source: still kept.
    web.setConnection (FxWeb::timeStretch, FxWeb::reverb, true);
    web.process (buf, 0.8f);
    EXPECT_EQ (web.getEffect (FxWeb::reverb)->getWebInput(), last);
}

TEST (FxWeb, DelayWiredIntoReverbRaisesItsFeedback)
{
    FxWeb web;
    web.prepare (sr, 256);
    web.setEffectEnabled (FxWeb::delay, true);
    web.setEffectEnabled (FxWeb::reverb, true);
    web.setEffectParam (FxWeb::delay, 1, 5.0f);
    web.setEffectParam (FxWeb::reverb, 0, 0.0f);
    web.setConnection (FxWeb::delay, FxWeb::reverb, true);
    // The cast relies on the effect at the reverb index being a ReverbEffect.
    auto& reverbFx = static_cast<ReverbEffect&> (*web.getEffect (FxWeb::reverb));
    // At room 0 with no web input the feedback starts at 0.7; a second of loud delay output raises
    // it, but no higher than 0.75.
    EXPECT_FLOAT_EQ (reverbFx.currentFeedback(), 0.7f);
    runWeb (web, sine (100.0, 48000, 0.9f), sine (100.0, 48000, 0.9f), 256);
    EXPECT_GT (reverbFx.currentFeedback(), 0.7f);
    EXPECT_LE (reverbFx.currentFeedback(), 0.75f);
}

// ---------------------------------------------------------------- master mix

TEST (FxWeb, MasterMixZeroReturnsBeforeProcessing)
{
    FxWeb web;
    web.prepare (sr, 256);
    web.setEffectEnabled (FxWeb::delay, true);
    web.setEffectMix (FxWeb::delay, 1.0f);
    web.setTempo (120.0f);
    web.setEffectParam (FxWeb::delay, 1, 3.0f); // 250 ms = 12000 samples
    // Delay of 250 ms is 12000 samples at 48 kHz; settling removes the mix ramp.
    web.settleSmoothers();

    // Let the enable fade settle on silence, then an impulse; run 6000 samples.
    juce::AudioBuffer<float> silence (2, 2560);
    silence.clear();
    // 2560 samples of silence let the enable fade finish before the impulse.
    web.process (silence, 0.8f);
    std::vector<float> imp (6000, 0.0f);
    imp[0] = 1.0f;
    // The impulse plus 6000 samples are processed, leaving the echo 6000 samples short of its
    // 12000-sample delay.
    runWeb (web, imp, imp, 250);

    web.setMasterMix (0.0f);
    web.settleSmoothers();
    const float act = web.getEffect (FxWeb::delay)->getActivity();
    const auto n = noise (48000);
    const auto out = runWeb (web, n, n, 250);
    // With master mix settled at 0, processing returns early: the noise passes untouched and the
    // delay's activity does not change.
    EXPECT_TRUE (sameBuffers (out, bufferOf (n, n)));
    EXPECT_EQ (web.getEffect (FxWeb::delay)->getActivity(), act);

    // The delay line did not advance: the echo comes 6000 samples after the mix returns.
    web.setMasterMix (1.0f);
    web.settleSmoothers();
    const auto after = runWeb (web, std::vector<float> (9000, 0.0f), std::vector<float> (9000, 0.0f), 250);
    const int echo = testsupport::firstAbove (after.getReadPointer (0), 9000, 0.05f);
    // The echo lands exactly 6000 samples after mixing resumes, showing the delay line stood still
    // while the master mix was 0.
    EXPECT_EQ (echo, 6000);
}

TEST (FxWeb, MasterMixToZeroFadesTheWetSignalOutThenStops)
{
    FxWeb web;
    web.prepare (sr, 256);
    makeProbe (web);
    web.setEffectMix (FxWeb::stereoWidth, 1.0f);
    web.settleSmoothers();
    // 20 blocks let the enable fade finish before the master mix drops.
    blockGains (web, 256, 20);
    web.setMasterMix (0.0f);
    const auto g = blockGains (web, 256, 60);
    // The master mix ramps down: the first block still carries over 70 % of the wet gain, later
    // blocks never rise, and the last is exactly 0 with the smoothed master mix snapped to 0.
    EXPECT_GT (g[0], 0.7); // no cut at once
    for (size_t i = 1; i < g.size(); ++i)
        EXPECT_LE (g[i], g[i - 1] + 1.0e-9);
    EXPECT_EQ (g.back(), 0.0); // and then nothing runs
    EXPECT_EQ (web.getSmoothedMasterMix(), 0.0f);
}

TEST (FxWeb, MasterPanMovesTheWetSum)
{
    FxWeb web;
    web.prepare (sr, 256);
    makeProbe (web);
    web.setEffectMix (FxWeb::stereoWidth, 1.0f);
    web.setMasterPan (1.0f);
    // settleSmoothers reports 1.0 here.
    EXPECT_FLOAT_EQ (web.settleSmoothers(), 1.0f);
    const auto x = sine (1000.0, 4096);
    const auto out = runWeb (web, x, x, 256);
    double leftWet = 0.0, rightWet = 0.0;
    for (int i = 0; i < 4096; ++i)
    {
        leftWet = std::max (leftWet, (double) std::abs (out.getSample (0, i) - x[(size_t) i]));
        rightWet = std::max (rightWet, (double) std::abs (out.getSample (1, i) - x[(size_t) i]));
    }
    EXPECT_LT (leftWet, 1.0e-6);
    // Expected right-channel wet peak: amplitude 0.5 x input gain 0.8 x centre pan law 0.7071 for
    // the effect, about 0.283; the hard-right master pan leaves the left wet part below 1e-6.
    EXPECT_NEAR (rightWet, 0.5 * 0.8 * 0.7071, 0.01); // effect at centre, master hard right
}

// ---------------------------------------------------------------- pitch

TEST (FxWeb, PitchPlusTwelveReadsAtDoubleSpeed)
{
    FxWeb web;
    web.prepare (sr, 256);
    makeProbe (web);
    web.setEffectMix (FxWeb::stereoWidth, 1.0f);
    web.setEffectPitch (FxWeb::stereoWidth, 12.0f);
    web.settleSmoothers();
    const int n = 48000;
    const auto x = sine (750.0, n);
    const auto out = runWeb (web, x, x, 256);
    std::vector<float> wet ((size_t) n);
    for (int i = 0; i < n; ++i)
        wet[(size_t) i] = out.getSample (0, i) - x[(size_t) i];
    // +12 semitones doubles the read speed: a 750 Hz input gives a wet part at 1500 Hz, and little
    // energy remains at 750 Hz.
    EXPECT_GT (magnitude (wet, 0, n, 1500.0), 0.05);
    EXPECT_LT (magnitude (wet, 0, n, 750.0), 0.01);
    EXPECT_GT (magnitude (wet, 0, n, 1500.0), 5.0 * magnitude (wet, 0, n, 750.0));
}

TEST (FxWeb, PitchMinusTwelveReadsAtHalfSpeed)
{
    FxWeb web;
    web.prepare (sr, 256);
    makeProbe (web);
    web.setEffectMix (FxWeb::stereoWidth, 1.0f);
    web.setEffectPitch (FxWeb::stereoWidth, -12.0f);
    web.settleSmoothers();
    const int n = 48000;
    const auto x = sine (1500.0, n);
    const auto out = runWeb (web, x, x, 256);
    std::vector<float> wet ((size_t) n);
    for (int i = 0; i < n; ++i)
        wet[(size_t) i] = out.getSample (0, i) - x[(size_t) i];
    // -12 semitones halves the read speed, so a 1500 Hz input lands at 750 Hz.
    EXPECT_GT (magnitude (wet, 0, n, 750.0), 5.0 * magnitude (wet, 0, n, 1500.0));
}

TEST (FxWeb, PitchWithinATenthOfASemitoneLeavesTheSignalAlone)
{
    const auto x = noise (8192);
    juce::AudioBuffer<float> reference;
    // Each pitch builds a fresh web; offsets within 0.1 semitone must give output bit-identical to
    // pitch 0, so such small values take the unpitched path.
    for (float pitch : { 0.0f, 0.1f, -0.1f, 0.05f })
    {
        FxWeb web;
        web.prepare (sr, 256);
        makeProbe (web);
        web.setEffectMix (FxWeb::stereoWidth, 1.0f);
        web.setEffectPitch (FxWeb::stereoWidth, pitch);
        web.settleSmoothers();
        const auto out = runWeb (web, x, x, 256);
        if (pitch == 0.0f)
            reference = out;
        else
            EXPECT_TRUE (sameBuffers (out, reference)) << pitch;
    }
}

// ---------------------------------------------------------------- followers

TEST (FxWeb, MixFollowerSettlesInTensOfMillisecondsAtAnyBlockSize)
{
    for (int block : { 32, 256, 2048 })
    {
        FxWeb web;
        web.prepare (sr, block);
        makeProbe (web);
        web.settleSmoothers();
        // After settling, the enabled probe still has mix 0; 0.1 s (4800 samples, 151 blocks of
        // 32, 19 of 256, 3 of 2048) lets the enable fade end before the mix step.
        blockGains (web, block, (int) (0.1 * sr) / block + 1); // enable fade done, mix still 0
        web.setEffectMix (FxWeb::stereoWidth, 1.0f);
        const auto g = periodGains (web, block, (int) (0.4 * sr) / block);
        // Windows are 8-sample periods, so the time resolution stays about 0.17 ms at every block
        // size.
        const double t95 = timeToReach (g, 8, 0.95);
        // One-pole with T = 25 ms: 95 % after 3 T = 75 ms.
        EXPECT_GT (t95, 55.0) << "block " << block;
        EXPECT_LT (t95, 100.0) << "block " << block;
        EXPECT_NEAR (g.back(), 1.0, 3.0e-3) << "block " << block; // the DC blocker gains 0.13 % at sr / 8
    }
}

TEST (FxWeb, MasterMixFollowerSettlesInTensOfMillisecondsAtAnyBlockSize)
{
    for (int block : { 32, 256, 2048 })
    {
        FxWeb web;
        web.prepare (sr, block);
        makeProbe (web);
        web.setEffectMix (FxWeb::stereoWidth, 1.0f);
        web.setMasterMix (0.0f);
        // Master mix is settled at 0 so the step to 1 starts from a known zero.
        web.settleSmoothers();
        blockGains (web, block, 4);
        web.setMasterMix (1.0f);
        // The enable fade (8 ms) starts together with the master follower here.
        const auto g = periodGains (web, block, (int) (0.4 * sr) / block);
        const double t95 = timeToReach (g, 8, 0.95);
        EXPECT_GT (t95, 55.0) << "block " << block;
        EXPECT_LT (t95, 100.0) << "block " << block;
    }
}

TEST (FxWeb, EnableFadeSettlesInAboutTwentyFiveMilliseconds)
{
    for (int block : { 32, 256, 2048 })
    {
        FxWeb web;
        web.prepare (sr, block);
        // Width 1 and mix 1 are set while disabled and settled, so only the enable fade remains to
        // ramp once the effect is switched on.
        web.setEffectParam (FxWeb::stereoWidth, 0, 1.0f);
        web.setEffectMix (FxWeb::stereoWidth, 1.0f);
        web.settleSmoothers();
        blockGains (web, block, 4);
        web.setEffectEnabled (FxWeb::stereoWidth, true);
        // 0.2 s of period windows covers the 24 ms target many times over.
        const auto g = periodGains (web, block, (int) (0.2 * sr) / block);
        const double t95 = timeToReach (g, 8, 0.95);
        // T = 8 ms: 95 % after 24 ms, at every block size (the fade ramps inside a block).
        EXPECT_LE (t95, 30.0) << "block " << block;
        EXPECT_GT (t95, 18.0) << "block " << block;
        EXPECT_NEAR (g.back(), 1.0, 3.0e-3);
    }
}

TEST (FxWeb, PanAndPitchFollowersSettleInTensOfMilliseconds)
{
    for (int block : { 32, 256, 2048 })
    {
        FxWeb web;
        web.prepare (sr, block);
        makeProbe (web);
        web.setEffectMix (FxWeb::stereoWidth, 1.0f);
        web.settleSmoothers();
        juce::AudioBuffer<float> buf (2, block);
        buf.clear();
        // One block of silence with everything settled; pan and pitch targets then step together.
        web.process (buf, 0.8f); // settled at pan 0, pitch 0
        web.setEffectPan (FxWeb::stereoWidth, 1.0f);
        web.setEffectPitch (FxWeb::stereoWidth, 12.0f);
        double panTime = -1.0, pitchTime = -1.0;
        for (int b = 0; b * block < (int) (0.4 * sr); ++b)
        {
            buf.clear();
            web.process (buf, 0.8f);
            // Smoothed values are polled only at block ends, so the times are quantised to the
            // block (42.7 ms steps at 2048 samples, still landing at 85.3 ms inside 55..100).
            const double t = (b + 1) * block * 1000.0 / sr;
            if (panTime < 0 && web.getSmoothedPan (FxWeb::stereoWidth) >= 0.95f)
                panTime = t;
            if (pitchTime < 0 && web.getSmoothedPitch (FxWeb::stereoWidth) >= 0.95f * 12.0f)
                pitchTime = t;
        }
        EXPECT_GT (panTime, 55.0);
        EXPECT_LT (panTime, 100.0);
        EXPECT_GT (pitchTime, 55.0);
        EXPECT_LT (pitchTime, 100.0);
    }
}

TEST (FxWeb, AfterPrepareMixesRiseFromZeroUnlessSettled)
{
    FxWeb web;
    web.prepare (sr, 256);
    makeProbe (web);
    web.setEffectMix (FxWeb::stereoWidth, 1.0f);
    web.settleSmoothers();
    blockGains (web, 256, 10);
    // prepare restarts the mix follower from zero, so the first block after it carries under 30 %
    // of the wet gain.
    web.prepare (sr, 256);
    EXPECT_LT (blockGains (web, 256, 1)[0], 0.3);
    web.prepare (sr, 256);
    // Settling right after prepare jumps the mix and the enable fade to their targets, giving the
    // full gain on the first block.
    web.settleSmoothers();
    EXPECT_NEAR (blockGains (web, 256, 1)[0], 1.0, 3.0e-3); // the fade survived prepare
    EXPECT_FLOAT_EQ (web.getSmoothedMix (FxWeb::stereoWidth), 1.0f);
}

// ---------------------------------------------------------------- buffers, channels, sizes

TEST (FxWeb, MonoBuffersWork)
{
    FxWeb web;
    web.prepare (sr, 256);
    for (int e = 0; e < 12; ++e)
    {
        // Every effect enabled at full mix on a mono buffer for 400 blocks must stay finite and
        // still produce signal.
        web.setEffectEnabled (e, true);
        web.setEffectMix (e, 1.0f);
    }
    web.settleSmoothers();
    juce::AudioBuffer<float> buf (1, 256);
    const auto x = sine (110.0, 256 * 400);
    for (int b = 0; b < 400; ++b)
    {
        buf.copyFrom (0, 0, x.data() + b * 256, 256);
        processorBlock (web, buf);
        ASSERT_TRUE (testsupport::allFinite (buf));
    }
    EXPECT_GT (testsupport::rms (buf.getReadPointer (0), 256), 0.01f);

    // Only the probe: the mono wet gain has no pan law (input gain 0.8 x mix 1).
    FxWeb mono;
    mono.prepare (sr, 256);
    makeProbe (mono);
    mono.setEffectMix (FxWeb::stereoWidth, 1.0f);
    mono.settleSmoothers();
    juce::AudioBuffer<float> one (1, 256);
    const auto s = sine (sr / 8.0, 256, 0.5f);
    double num = 0.0, den = 0.0;
    // Ten repeats of the same block bring the effect and follower state to steady values before
    // the last block is measured.
    for (int rep = 0; rep < 10; ++rep)
    {
        one.copyFrom (0, 0, s.data(), 256);
        mono.process (one, 0.8f);
    }
    for (int i = 0; i < 256; ++i)
    {
        num += (one.getSample (0, i) - s[(size_t) i]) * s[(size_t) i];
        den += (double) s[(size_t) i] * s[(size_t) i];
    }
    // Mono has no pan law, so the wet gain is input gain 0.8 x mix 1 rather than the 0.4 of
    // stereo.
    EXPECT_NEAR (num / den, 0.8, 3.0e-3);
}

TEST (FxWeb, BlocksLargerThanPreparedAreProcessedInChunks)
{
    auto makeWeb = [] (FxWeb& web)
    {
        web.prepare (sr, 256);
        for (int e : { 0, 1, 2, 6, 7, 11 })
        {
            web.setEffectEnabled (e, true);
            web.setEffectMix (e, 0.7f);
        }
        web.setEffectPitch (FxWeb::flanger, 5.0f);
        // Both webs take the same stutter seed so random choices cannot make their outputs differ.
        web.getStutter().setRandomSeed (1);
        web.settleSmoothers();
    };
    FxWeb a, b;
    makeWeb (a);
    makeWeb (b);
    const auto x = noise (1000), y = noise (1000, 0.5f, 77u);
    auto big = bufferOf (x, y);
    // A 1000-sample block on a web prepared for 256 must give exactly the output of 256-sample
    // chunks (256, 256, 256, 232), so oversized blocks are split into prepared-size chunks.
    a.process (big, 0.8f);
    const auto chunked = runWeb (b, x, y, 256);
    EXPECT_TRUE (sameBuffers (big, chunked));

    juce::AudioBuffer<float> huge (2, 20000);
    huge.clear();
    // 20000 samples, far beyond the prepared size, must also come out finite.
    a.process (huge, 0.8f);
    EXPECT_TRUE (testsupport::allFinite (huge));
}

TEST (FxWeb, ProcessBeforePrepareAndOddBuffersAreHarmless)
{
    FxWeb web;
    juce::AudioBuffer<float> buf (2, 64);
    buf.clear();
    // Before prepare, process leaves the buffer alone; zero channels and zero samples are then
    // tried after prepare.
    web.process (buf, 0.8f); // not prepared: untouched
    web.prepare (sr, 64);
    juce::AudioBuffer<float> none (0, 64);
    web.process (none, 0.8f);
    juce::AudioBuffer<float> empty (2, 0);
    web.process (empty, 0.8f);
    juce::AudioBuffer<float> four (4, 64);
    four.clear();
    four.setSample (3, 5, 0.5f);
    web.setEffectEnabled (0, true);
    web.setEffectMix (0, 1.0f);
    web.process (four, 0.8f);
    // With four channels only the first two are processed; channel 3 keeps its marker sample.
    EXPECT_EQ (four.getSample (3, 5), 0.5f); // channels beyond the second are not touched
    SUCCEED();
}

TEST (FxWeb, InputGainBelowAThousandthReturnsAtOnce)
{
    FxWeb web;
    web.prepare (sr, 256);
    makeProbe (web);
    web.setEffectMix (FxWeb::stereoWidth, 1.0f);
    web.settleSmoothers();
    const auto x = noise (256);
    auto buf = bufferOf (x, x);
    // An input gain of 0.0005 is below the 0.001 cutoff, so process returns without touching the
    // buffer.
    web.process (buf, 0.0005f);
    EXPECT_TRUE (sameBuffers (buf, bufferOf (x, x)));
}

// ---------------------------------------------------------------- settings, tempo, snapshot

TEST (FxWeb, TempoReachesDelayAndStutter)
{
    FxWeb web;
    web.prepare (sr, 256);
    web.setTempo (140.0f);
    EXPECT_FLOAT_EQ (web.getTempo(), 140.0f);
    EXPECT_FLOAT_EQ (web.getDelay().getTempo(), 140.0f);
    EXPECT_FLOAT_EQ (web.getStutter().getTempo(), 140.0f);
    // The slice is half a beat: at 140 bpm a beat is 428.57 ms, so the slice is 214.29 ms, 10285
    // samples.
    EXPECT_EQ (web.getStutter().getSliceLength(), (int) (0.5 * (60000.0 / 140.0) * sr / 1000.0));
    web.setTempo (0.0f);
    // Zero and negative tempos fall back to 120; others clamp to 20..300.
    EXPECT_FLOAT_EQ (web.getTempo(), 120.0f);
    web.setTempo (-5.0f);
    EXPECT_FLOAT_EQ (web.getTempo(), 120.0f);
    web.setTempo (1000.0f);
    EXPECT_FLOAT_EQ (web.getTempo(), 300.0f);
    web.setTempo (5.0f);
    EXPECT_FLOAT_EQ (web.getTempo(), 20.0f);
    // At the 20 bpm floor a beat is 3000 ms, so the slice is 1500 ms, 72000 samples.
    EXPECT_EQ (web.getStutter().getSliceLength(), (int) (0.5 * 3000.0 * sr / 1000.0));
}

TEST (FxWeb, SettersLimitAndIgnoreBadIndices)
{
    FxWeb web;
    // The setters clamp without prepare: mix to 0..1, pan to -1..1, pitch to -24..24, master mix
    // to 0..1 and master pan to -1..1.
    web.setEffectMix (0, 3.0f);
    EXPECT_EQ (web.getEffectMix (0), 1.0f);
    web.setEffectMix (1, -1.0f);
    EXPECT_EQ (web.getEffectMix (1), 0.0f);
    web.setEffectPan (2, -7.0f);
    EXPECT_EQ (web.getEffectPan (2), -1.0f);
    web.setEffectPitch (3, 30.0f);
    EXPECT_EQ (web.getEffectPitch (3), 24.0f);
    web.setMasterMix (2.0f);
    EXPECT_EQ (web.getMasterMix(), 1.0f);
    web.setMasterPan (-2.0f);
    EXPECT_EQ (web.getMasterPan(), -1.0f);
    // Effect index 12 or -1 and control index 4 or -1 fall outside 0..11 and 0..3 and are ignored
    // rather than stored.
    web.setEffectMix (12, 1.0f);
    web.setEffectMix (-1, 1.0f);
    web.setEffectEnabled (12, true);
    web.setConnection (0, 12, true);
    web.setEffectParam (12, 0, 1.0f);
    web.setEffectParam (0, 4, 1.0f);
    web.setEffectParam (0, -1, 1.0f);
    EXPECT_EQ (web.getEffect (12), nullptr);
    EXPECT_FALSE (web.getConnection (0, 12));
    // CC 91 / 93 / 94 arrive as setEffectMix (index, value / 127).
    web.setEffectMix (7, 64.0f / 127.0f);
    // A controller value divided by 127 is stored as given, not quantised.
    EXPECT_FLOAT_EQ (web.getEffectMix (7), 64.0f / 127.0f);
}

TEST (FxWeb, SnapshotRoundTripsAndLimitsWhenApplied)
{
    FxWeb web;
    FxSnapshot s;
    s.effects[0] = { true, 3.0f, 0.5f, 7.0f };
    s.effects[11] = { true, 0.25f, -2.0f, -30.0f };
    s.masterMix = 0.5f;
    s.masterPan = -0.25f;
    s.distortionOversample4x = true;
    // Applying a snapshot clamps like the setters: mix 3 becomes 1, pan -2 becomes -1, pitch -30
    // becomes -24; values in range pass unchanged.
    web.applySnapshot (s);
    EXPECT_TRUE (web.getDistortionOversample4x());
    const auto back = web.captureSnapshot();
    EXPECT_TRUE (back.effects[0].enabled);
    EXPECT_EQ (back.effects[0].mix, 1.0f);
    EXPECT_EQ (back.effects[0].pan, 0.5f);
    EXPECT_EQ (back.effects[0].pitch, 7.0f);
    EXPECT_EQ (back.effects[11].pan, -1.0f);
    EXPECT_EQ (back.effects[11].pitch, -24.0f);
    // Effects not set in the snapshot keep its default of disabled.
    EXPECT_FALSE (back.effects[5].enabled);
    EXPECT_EQ (back.masterMix, 0.5f);
    EXPECT_EQ (back.masterPan, -0.25f);
    EXPECT_TRUE (back.distortionOversample4x);
    web.setDistortionOversample4x (false);
    EXPECT_FALSE (web.captureSnapshot().distortionOversample4x);
}

TEST (FxWeb, AFreshWebHasItsDocumentedInitialState)
{
    FxWeb web;
    const auto s = web.captureSnapshot();
    // A fresh web starts with every effect disabled at mix, pan and pitch 0, master mix 1, master
    // pan 0, 4x oversampling off, tempo 120 and no connections.
    for (const auto& e : s.effects)
    {
        EXPECT_FALSE (e.enabled);
        EXPECT_EQ (e.mix, 0.0f);
        EXPECT_EQ (e.pan, 0.0f);
        EXPECT_EQ (e.pitch, 0.0f);
    }
    EXPECT_EQ (s.masterMix, 1.0f);
    EXPECT_EQ (s.masterPan, 0.0f);
    EXPECT_FALSE (s.distortionOversample4x);
    EXPECT_FLOAT_EQ (web.getTempo(), 120.0f);
    for (int a = 0; a < 12; ++a)
        for (int b = 0; b < 12; ++b)
            EXPECT_FALSE (web.getConnection (a, b));
}

TEST (FxWeb, ReEnablingAfterAFullFadeStartsWithoutAStaleTail)
{
    FxWeb web;
    web.prepare (sr, 256);
    web.setEffectEnabled (FxWeb::delay, true);
    web.setEffectMix (FxWeb::delay, 1.0f);
    web.setEffectParam (FxWeb::delay, 0, 0.9f);
    web.setEffectParam (FxWeb::delay, 1, 3.0f);
    web.settleSmoothers();
    // Half a second of noise with feedback 0.9 and a 250 ms delay leaves the delay line full of
    // signal.
    runWeb (web, noise (24000), noise (24000), 256); // fill the delay line
    web.setEffectEnabled (FxWeb::delay, false);
    // 4800 samples (100 ms) of silence let the disable fade run out completely.
    runWeb (web, std::vector<float> (4800, 0.0f), std::vector<float> (4800, 0.0f), 256);
    web.setEffectEnabled (FxWeb::delay, true);
    const auto out = runWeb (web, std::vector<float> (24000, 0.0f), std::vector<float> (24000, 0.0f), 256);
    // After re-enabling, the output stays silent, so the old delay line content is not heard.
    EXPECT_LT (testsupport::peak (out), 1.0e-6f);
}

TEST (FxWeb, MessageThreadWritesWhileAudioRuns)
{
    FxWeb web;
    web.prepare (sr, 128);
    std::atomic<bool> stop { false };
    // The writer hammers every setter with random values, including indices and out-of-range
    // parameters, while the audio loop runs; only finite output is checked.
    std::thread writer ([&]
    {
        juce::Random rnd (3);
        while (! stop.load())
        {
            const int e = rnd.nextInt (12);
            web.setEffectEnabled (e, rnd.nextBool());
            web.setEffectMix (e, rnd.nextFloat());
            web.setEffectPan (e, rnd.nextFloat() * 2 - 1);
            web.setEffectPitch (e, rnd.nextFloat() * 48 - 24);
            web.setConnection (e, rnd.nextInt (12), rnd.nextBool());
            web.setEffectParam (e, rnd.nextInt (4), rnd.nextFloat() * 100);
            web.setMasterMix (rnd.nextFloat());
            web.setMasterPan (rnd.nextFloat() * 2 - 1);
            web.setDistortionOversample4x (rnd.nextBool());
            // settleSmoothers is also called now and then, about one loop in fifty, from the
            // writer thread.
            if (rnd.nextInt (50) == 0)
                web.settleSmoothers();
        }
    });
    juce::AudioBuffer<float> buf (2, 128);
    const auto x = sine (100.0, 128, 0.7f);
    for (int b = 0; b < 3000; ++b)
    {
        buf.copyFrom (0, 0, x.data(), 128);
        buf.copyFrom (1, 0, x.data(), 128);
        web.process (buf, 0.8f);
        ASSERT_TRUE (testsupport::allFinite (buf));
    }
    stop = true;
    writer.join();
}
