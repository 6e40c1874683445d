/*
 * Runs the global effects in place. prepare sizes a stereo chorus, a mono chorus, the delay and
 * the crusher for the rate and the block size. process then calls the delay, crusher and chorus
 * stages in that order. The chorus stage keeps its own running state across blocks: it restarts
 * from a reset when its mix rises above the skip level and primes with the mix held at zero before
 * taking the set mix. After the mix drops it runs on for a tail of samples. Every stage checks
 * maxBlock through canProcess, so nothing runs before prepare.
 */
#include "master/GlobalFxChain.h"
#include "master/MasterMath.h"

namespace
{
constexpr float minChorusRate = 0.05f, maxChorusRate = 5.0f;
constexpr float minChorusDepthMs = 0.1f, maxChorusDepthMs = 15.0f;

// Depth and mix start at zero, so a chorus that is prepared but not yet configured passes the
// signal dry.
void prepareChorus (juce::dsp::Chorus<float>& chorus, double sampleRate, int maxBlock, int channels)
{
    chorus.prepare ({ sampleRate, (juce::uint32) maxBlock, (juce::uint32) channels });
    chorus.setCentreDelay (GlobalFxChain::chorusCentreDelayMs);
    chorus.setDepth (0.0f);
    chorus.setMix (0.0f);
    chorus.setFeedback (0.0f);
}
}

GlobalFxChain::GlobalFxChain() = default;

void GlobalFxChain::prepare (double sampleRate, int maxBlockSize, int numChannels)
{
    const double sr = sampleRate > 0.0 ? sampleRate : 44100.0;
    maxBlock = std::max (1, maxBlockSize);
    prepareChorus (stereoChorus, sr, maxBlock, 2);
    prepareChorus (monoChorus, sr, maxBlock, 1);
    // At 48 kHz the 60 ms tail is 2880 samples and the 20 ms priming is 960 samples.
    chorusTailSamples = (int) std::ceil (chorusTailMs * 0.001 * sr);
    chorusTailLeft = 0;
    chorusPrimeSamples = (int) std::ceil (chorusPrimeMs * 0.001 * sr);
    chorusPrimeLeft = 0;
    chorusRunning = false;
    delay.prepare (sr);
    crusher.prepare (sr, maxBlock, numChannels);
}

void GlobalFxChain::applyChorusSettings (const GlobalFxSettings& s) noexcept
{
    const float rate = master::clampFinite (s.chorusRate, minChorusRate, maxChorusRate);
    // Depth in ms is scaled to the chorus's 0..1 range by the 15 ms full scale: 7.5 ms gives 0.5.
    const float depth = master::clampFinite (s.chorusDepth, minChorusDepthMs, maxChorusDepthMs) / chorusDepthFullScaleMs;
    const float mix = master::clampFinite (s.chorusMix, 0.0f, 1.0f);
    // Both instances get the same settings, so whichever one the bus uses is already current.
    for (auto* chorus : { &stereoChorus, &monoChorus })
    {
        chorus->setRate (rate);
        chorus->setDepth (depth);
        chorus->setMix (mix);
    }
}

void GlobalFxChain::runChorus (juce::AudioBuffer<float>& buffer, int start, int count) noexcept
{
    if (count <= 0)
        return;
    const int numChannels = buffer.getNumChannels();
    // Buffers with three or more channels use the stereo chorus on their first two channels only.
    auto& chorus = numChannels >= 2 ? stereoChorus : monoChorus;
    juce::dsp::AudioBlock<float> whole (buffer);
    auto block = whole.getSubsetChannelBlock (0, (size_t) std::min (numChannels, 2)).getSubBlock ((size_t) start, (size_t) count);

    // The chorus's scratch buffers hold one prepared block; feed it in pieces of that size.
    const auto total = block.getNumSamples();
    // A 1000-sample range with maxBlock 256 runs as pieces of 256, 256, 256 and 232.
    for (size_t start = 0; start < total; start += (size_t) maxBlock)
    {
        auto piece = block.getSubBlock (start, std::min ((size_t) maxBlock, total - start));
        chorus.process (juce::dsp::ProcessContextReplacing<float> (piece));
    }
}

bool GlobalFxChain::canProcess (const juce::AudioBuffer<float>& buffer) const noexcept
{
    return maxBlock > 0 && buffer.getNumChannels() > 0 && buffer.getNumSamples() > 0;
}

void GlobalFxChain::processDelay (juce::AudioBuffer<float>& buffer, const GlobalFxSettings& s) noexcept
{
    if (canProcess (buffer))
        delay.process (buffer, s.bpm, s.delayTime, s.delayFeedback, s.delayMix);
}

void GlobalFxChain::processCrusher (juce::AudioBuffer<float>& buffer, const GlobalFxSettings& s) noexcept
{
    if (canProcess (buffer) && s.fxEnabled)
        crusher.process (buffer, s);
}

void GlobalFxChain::processChorus (juce::AudioBuffer<float>& buffer, const GlobalFxSettings& s) noexcept
{
    if (! canProcess (buffer))
        return;
    // The chorus is wanted only while the clamped mix is above 0.001.
    const bool wanted = master::clampFinite (s.chorusMix, 0.0f, 1.0f) > chorusSkipMix;
    if (wanted)
    {
        // A restart after the chorus stopped: reset, then prime for chorusPrimeSamples.
        if (! chorusRunning)
        {
            // An empty delay line instead of stale audio; the reset leaves the mix where the
            // skipped chorus had it (near zero).
            stereoChorus.reset();
            monoChorus.reset();
            chorusRunning = true;
            chorusPrimeLeft = chorusPrimeSamples;
        }
        // Every wanted block refills the tail, so the countdown runs only over blocks below the
        // skip mix.
        chorusTailLeft = chorusTailSamples;
    }

    // Settings follow the parameters every block, even while the chorus is skipped.
    applyChorusSettings (s);
    // A stopped chorus leaves the buffer untouched.
    if (! chorusRunning)
        return;
    int start = 0;
    if (chorusPrimeLeft > 0)
    {
        // Primed with its mix at zero, to the sample, so the mix glide starts at the same
        // moment whatever the host's block size.
        const int primed = std::min (chorusPrimeLeft, buffer.getNumSamples());
        for (auto* chorus : { &stereoChorus, &monoChorus })
            chorus->setMix (0.0f);
        runChorus (buffer, 0, primed);
        chorusPrimeLeft -= primed;
        start = primed;
        // When priming ends inside this block, the real mix is set before the rest of the block
        // runs.
        if (chorusPrimeLeft <= 0)
            for (auto* chorus : { &stereoChorus, &monoChorus })
                chorus->setMix (master::clampFinite (s.chorusMix, 0.0f, 1.0f));
    }
    // With 512-sample blocks and 960 priming samples, the first block is all priming (count 0
    // here, which runChorus skips). The second block primes 448 samples and then runs 64 with the
    // mix.
    runChorus (buffer, start, buffer.getNumSamples() - start);
    if (! wanted)
    {
        // Counts down by whole blocks: 2880 samples at 512 per block keep the chorus running
        // through six blocks after the mix drops, and it stops after the sixth.
        chorusTailLeft -= buffer.getNumSamples();
        chorusRunning = chorusTailLeft > 0;
    }
}

void GlobalFxChain::process (juce::AudioBuffer<float>& buffer, const GlobalFxSettings& s) noexcept
{
    // The order is fixed: the crusher sees the delay's output, and the chorus sees both.
    processDelay (buffer, s);
    processCrusher (buffer, s);
    processChorus (buffer, s);
}
