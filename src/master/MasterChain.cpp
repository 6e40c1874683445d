/*
 * Runs the master tone and volume stages on an audio buffer in place. processTone applies the
 * three-band EQ, then a low-pass and high-pass per side with optional narrowing after each.
 * processVolume scales by the volume percentage and soft-clips above unity. prepare resets the
 * filters and clears primed, so the next block seeds the smoothed EQ and volume values from its
 * settings instead of gliding from stale ones.
 */
#include "master/MasterChain.h"
#include "master/MasterMath.h"

#include <juce_dsp/juce_dsp.h>

namespace
{
constexpr float maxEqDb = 12.0f;
constexpr float maxVolume = 200.0f;
constexpr float unityVolume = 100.0f;
constexpr float kneeThresholdAtUnity = 0.9f, kneeThresholdSlope = 0.3f;
constexpr float kneeWidthAtUnity = 0.1f, kneeWidthSlope = 0.1f;
}

// Maps 0..100 % linearly down from the open 20 kHz to 200 Hz; 50 % gives 20000 - 50 * 19800 / 100
// = 10100 Hz.
float MasterChain::lowPassCutoff (float percent) noexcept
{
    const float p = master::clampFinite (percent, 0.0f, 100.0f);
    return std::clamp (lowPassOpenHz - p * (lowPassOpenHz - lowPassClosedHz) / 100.0f, 20.0f, 20000.0f);
}

// Maps 0..100 % linearly up from 20 Hz to 2 kHz; 50 % gives 50 * 1980 / 100 + 20 = 1010 Hz.
float MasterChain::highPassCutoff (float percent) noexcept
{
    const float p = master::clampFinite (percent, 0.0f, 100.0f);
    return std::clamp (p * (highPassClosedHz - highPassOpenHz) / 100.0f + highPassOpenHz, 20.0f, 20000.0f);
}

void MasterChain::prepare (double newSampleRate)
{
    // A non-positive rate falls back to 44.1 kHz, so the filter formulas always get a usable rate.
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    eq.prepare (sampleRate);
    lowPassHz = lowPassOpenHz;
    highPassHz = highPassOpenHz;
    updateFilters (lowPassHz, highPassHz);
    for (int c = 0; c < numFilterChannels; ++c)
    {
        lowPass[c].reset();
        highPass[c].reset();
    }
    primed = false;
}

void MasterChain::updateFilters (float lp, float hp) noexcept
{
    // Below about 41 kHz the 20 kHz low-pass would pass Nyquist.
    const float nyquistSafe = (float) (0.49 * sampleRate);
    // Both sides share one set of coefficients; at 32 kHz the cap is 0.49 * 32000 = 15680 Hz, so a
    // fully open low-pass sits there.
    const auto lpc = juce::dsp::IIR::ArrayCoefficients<float>::makeLowPass (sampleRate, std::min (lp, nyquistSafe));
    const auto hpc = juce::dsp::IIR::ArrayCoefficients<float>::makeHighPass (sampleRate, std::min (hp, nyquistSafe));
    for (int c = 0; c < numFilterChannels; ++c)
    {
        lowPass[c].setCoefficients (lpc);
        highPass[c].setCoefficients (hpc);
    }
}

void MasterChain::applyVolume (juce::AudioBuffer<float>& buffer, float v) noexcept
{
    // The gain is linear in percent: 200 doubles the signal and 50 halves it. Volumes below 100
    // skip the knee, while exactly 100 still gets it.
    buffer.applyGain (v / unityVolume);
    if (v < unityVolume)
        return;

    // Over unity the peaks bend into a tanh knee that starts lower as the volume rises.
    const float m = (v - unityVolume) / unityVolume;
    // At 200 % m is 1, so the knee starts at 0.6 with width 0.2. A sample of 0.5 becomes 1.0 after
    // the gain, then 0.6 + 0.2 * tanh(2) ≈ 0.79. Output never exceeds threshold plus knee, which
    // is 1.0 at unity and 0.8 at 200 %.
    const float threshold = kneeThresholdAtUnity - kneeThresholdSlope * m;
    const float knee = kneeWidthAtUnity + kneeWidthSlope * m;
    const float invKnee = 1.0f / knee;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        float* data = buffer.getWritePointer (c);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const float x = data[i];
            const float a = std::abs (x);
            if (a > threshold)
                data[i] = std::copysign (threshold + knee * std::tanh ((a - threshold) * invKnee), x);
        }
    }
}

void MasterChain::primeIfNeeded (const MasterSettings& s) noexcept
{
    if (primed)
        return;
    smoothedVolume = master::clampFinite (s.masterVolume, 0.0f, maxVolume);
    smoothedLow = master::clampFinite (s.eqLow, -maxEqDb, maxEqDb);
    smoothedMid = master::clampFinite (s.eqMid, -maxEqDb, maxEqDb);
    smoothedHigh = master::clampFinite (s.eqHigh, -maxEqDb, maxEqDb);
    primed = true;
}

void MasterChain::processTone (juce::AudioBuffer<float>& buffer, const MasterSettings& s) noexcept
{
    const int numSamples = buffer.getNumSamples();
    if (buffer.getNumChannels() <= 0 || numSamples <= 0)
        return;

    primeIfNeeded (s);
    // Targets are read fresh each block. With de-zip on, each gain moves a block-sized fraction of
    // the way from its smoothed value toward the target; otherwise the raw value is used.
    float low = master::clampFinite (s.eqLow, -maxEqDb, maxEqDb);
    float mid = master::clampFinite (s.eqMid, -maxEqDb, maxEqDb);
    float high = master::clampFinite (s.eqHigh, -maxEqDb, maxEqDb);
    if (isDeZipOn())
    {
        const float c = master::blockCoefficient (numSamples, sampleRate, dezipSeconds);
        smoothedLow += c * (low - smoothedLow);
        smoothedMid += c * (mid - smoothedMid);
        smoothedHigh += c * (high - smoothedHigh);
        low = smoothedLow;
        mid = smoothedMid;
        high = smoothedHigh;
    }

    eq.process (buffer, low, mid, high);

    const float lp = lowPassCutoff (s.eqLowPass);
    const float hp = highPassCutoff (s.eqHighPass);
    // A cutoff that moved by no more than 0.5 Hz keeps its stored value, so slow sweeps do not
    // rebuild coefficients every block. When either one moves, both filters are rebuilt from the
    // stored pair.
    const bool lpMoved = std::abs (lp - lowPassHz) > filterRebuildStepHz;
    const bool hpMoved = std::abs (hp - highPassHz) > filterRebuildStepHz;
    if (lpMoved || hpMoved)
    {
        if (lpMoved)
            lowPassHz = lp;
        if (hpMoved)
            highPassHz = hp;
        updateFilters (lowPassHz, highPassHz);
    }

    // Only the first two channels are filtered. With one channel the second filter pair is unused,
    // and channels past two pass unfiltered.
    const int channels = std::min (buffer.getNumChannels(), numFilterChannels);
    if (channels == 2)
    {
        processStereoFilters (buffer, s);
        return;
    }
    if (channels == 1)
    {
        // One side has no width to narrow.
        float* data = buffer.getWritePointer (0);
        for (int i = 0; i < numSamples; ++i)
            data[i] = highPass[0].process (lowPass[0].process (data[i]));
    }
}

// The low pass, the low band's width, the high pass and the high band's width, both sides in
// one pass: the four filters' recursions then overlap instead of running one after another.
void MasterChain::processStereoFilters (juce::AudioBuffer<float>& buffer, const MasterSettings& s) noexcept
{
    // A band's width below 100 % mixes part of the mid into both sides.
    struct Width
    {
        float k, toMono;
        // With 50 %, k is 0.5, so l = 1, r = 0 become 0.75 and 0.25; 0 % sets both sides to their
        // average.
        explicit Width (float percent) : k (master::clampFinite (percent, 0.0f, 100.0f) / 100.0f), toMono (1.0f - k) {}
        bool narrows() const noexcept { return k < 1.0f; }
        void apply (float& l, float& r) const noexcept
        {
            const float m = toMono * 0.5f * (l + r);
            l = k * l + m;
            r = k * r + m;
        }
    };
    const Width low (s.monoLowBand), high (s.monoHighBand);
    const bool narrowLow = low.narrows(), narrowHigh = high.narrows();
    // The filters run on local copies that are written back after the loop, so their state carries
    // into the next block.
    Biquad lowLeft = lowPass[0], lowRight = lowPass[1], highLeft = highPass[0], highRight = highPass[1];
    float* left = buffer.getWritePointer (0);
    float* right = buffer.getWritePointer (1);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        float l = lowLeft.process (left[i]);
        float r = lowRight.process (right[i]);
        if (narrowLow)
            low.apply (l, r);
        l = highLeft.process (l);
        r = highRight.process (r);
        if (narrowHigh)
            high.apply (l, r);
        left[i] = l;
        right[i] = r;
    }
    lowPass[0] = lowLeft;
    lowPass[1] = lowRight;
    highPass[0] = highLeft;
    highPass[1] = highRight;
}

void MasterChain::processVolume (juce::AudioBuffer<float>& buffer, const MasterSettings& s) noexcept
{
    const int numSamples = buffer.getNumSamples();
    if (buffer.getNumChannels() <= 0 || numSamples <= 0)
        return;

    primeIfNeeded (s);
    float v = master::clampFinite (s.masterVolume, 0.0f, maxVolume);
    if (isDeZipOn())
    {
        smoothedVolume += master::blockCoefficient (numSamples, sampleRate, dezipSeconds) * (v - smoothedVolume);
        v = smoothedVolume;
    }
    applyVolume (buffer, v);
}

// Tone always runs before volume, so the over-unity knee acts on the filtered and narrowed signal.
void MasterChain::process (juce::AudioBuffer<float>& buffer, const MasterSettings& s) noexcept
{
    processTone (buffer, s);
    processVolume (buffer, s);
}
