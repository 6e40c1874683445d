/*
 * Implements a look-ahead limiter for the first two channels. Each input sample enters a delay
 * line, and its detector value feeds window: either the larger sample magnitude or, in truePeak
 * mode, an interpolated estimate between samples. The gain for the sample lookAhead positions back
 * is smoothed toward the knee's target with separate attack and release coefficients. Adaptive
 * mode retunes the release from the crest factor, and switching to or from off crossfades to unity
 * gain. prepare leaves the mode at basic; the constructor then sets off.
 */
#include "master/MasterLimiter.h"
#include "master/MasterMath.h"

#include <cmath>

namespace
{
constexpr float silentPeak = 0.0001f;
constexpr float minCurvature = 0.0001f;
constexpr float timeConstantScale = 2.2f; // 10 % to 90 % in the given time
constexpr double defaultSampleRate = 44100.0;
constexpr int defaultBlockSize = 512;

constexpr float highCrest = 10.0f, mediumCrest = 6.0f;
constexpr float fastReleaseMs = 50.0f, mediumReleaseMs = 100.0f, slowReleaseMs = 200.0f;
constexpr float quietRms = 0.0001f;
constexpr double kaiserBeta = 6.0;

// Sums 29 terms of the power series of the zeroth-order modified Bessel function, which builds the
// Kaiser window below.
double besselI0 (double x)
{
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 30; ++k)
    {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}
}

MasterLimiter::MasterLimiter()
{
    prepare (defaultSampleRate, defaultBlockSize);
    mode.store (off);
}

// Gives lookAheadMs at the rate in samples, rounded up, with a 44.1 kHz fallback for a
// non-positive rate.
int MasterLimiter::latencyForSampleRate (double sr) noexcept
{
    // At very low rates the look-ahead still covers the true-peak interpolator's delay.
    return std::max ((int) std::ceil (lookAheadMs * (sr > 0.0 ? sr : defaultSampleRate) / 1000.0), truePeakTaps / 2 + 2);
}

// At 44.1 kHz and 100 ms this is exp(-2.2 / 4410) ≈ 0.9995. Since ln 9 ≈ 2.2, the one-pole step
// response goes from 10 % to 90 % in about the given time.
float MasterLimiter::coefficientFor (float ms) const noexcept
{
    return (float) std::exp (-timeConstantScale / (sampleRate * ms / 1000.0));
}

void MasterLimiter::prepare (double newSampleRate, int maxBlockSize)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : defaultSampleRate;
    lookAhead = latencyForSampleRate (sampleRate);
    // The ring is always longer than the look-ahead, which process checks before it runs.
    delayLength = lookAhead + std::max (1, maxBlockSize);
    delayLeft.assign ((size_t) delayLength, 0.0f);
    delayRight.assign ((size_t) delayLength, 0.0f);
    writeIndex = 0;
    window.prepare (lookAhead);

    threshold = std::pow (10.0f, thresholdDb / 20.0f);
    kneeStartLevel = std::pow (10.0f, (thresholdDb - 0.5f * kneeDb) / 20.0f);
    attackCoefficient = coefficientFor (attackMs);
    releaseCoefficient = coefficientFor (releaseMs);
    // -1 never equals a magnitude, so the first targetGain call computes instead of returning the
    // cached 1.
    lastPeak = -1.0f;
    lastTarget = 1.0f;

    adaptivePeak = adaptiveEnergy = 0.0f;
    adaptiveCount = 0;

    // Kaiser-windowed sinc for the points a quarter, a half and three quarters of a sample
    // after the input truePeakTaps / 2 samples back.
    const double halfWidth = truePeakTaps / 2;
    for (int p = 1; p < truePeakOversampling; ++p)
    {
        const double fraction = (double) p / truePeakOversampling;
        double sum = 0.0;
        for (int j = 0; j < truePeakTaps; ++j)
        {
            const double back = truePeakTaps - 1 - j; // input n - back
            const double t = back - halfWidth + fraction;
            const double sinc = t == 0.0 ? 1.0 : std::sin (juce::MathConstants<double>::pi * t) / (juce::MathConstants<double>::pi * t);
            const double r = t / (halfWidth + 1.0);
            const double window = besselI0 (kaiserBeta * std::sqrt (std::max (0.0, 1.0 - r * r))) / besselI0 (kaiserBeta);
            phaseCoefficients[p - 1][j] = (float) (sinc * window);
            sum += sinc * window;
        }
        // Each phase is normalised to sum to 1, so a constant input interpolates to the same
        // constant.
        for (auto& c : phaseCoefficients[p - 1])
            c = (float) (c / sum);
    }
    for (auto& channel : truePeakHistory)
        for (auto& v : channel)
            v = 0.0f;
    truePeakPosition = 0;
    lastMode = -1;
    // rampStep is the per-sample change that crosses the whole 0..1 crossfade in switchRampMs; it
    // is never more than 1.
    rampStep = (float) (1.0 / std::max (1.0, switchRampMs * 0.001 * sampleRate));
    offMix = 0.0f;
    started = false;

    gain.store (1.0f);
    mode.store (basic);
}

void MasterLimiter::setMode (int newMode) noexcept
{
    if (newMode >= off && newMode <= adaptive)
        mode.store (newMode, std::memory_order_relaxed);
}

void MasterLimiter::refillTruePeakHistory() noexcept
{
    // The interpolator picks up from the delay line, which holds the latest input in every mode.
    truePeakPosition = 0;
    // Pushes the last truePeakTaps delay-line samples oldest first, wrapping negative indices back
    // into the ring.
    for (int k = truePeakTaps; k > 0; --k)
    {
        int index = writeIndex - k;
        while (index < 0)
            index += delayLength;
        pushTruePeakHistory (delayLeft[(size_t) index], delayRight[(size_t) index]);
    }
}

void MasterLimiter::pushTruePeakHistory (float left, float right) noexcept
{
    const int p = truePeakPosition;
    // Each value is written twice, truePeakTaps apart, so the newest truePeakTaps samples always
    // form one contiguous run from truePeakPosition, with no wrap inside the filter loop.
    truePeakHistory[0][p] = truePeakHistory[0][p + truePeakTaps] = left;
    truePeakHistory[1][p] = truePeakHistory[1][p + truePeakTaps] = right;
    truePeakPosition = p + 1 == truePeakTaps ? 0 : p + 1;
}

float MasterLimiter::detectTruePeak() const noexcept
{
    // The history was just pushed; its newest truePeakTaps samples start one after the write slot.
    float estimate = 0.0f;
    for (const auto& channel : truePeakHistory)
    {
        const float* x = channel + truePeakPosition;
        // The sample at the interpolation centre stands for the whole-sample phase. Each
        // coefficient set adds one fractional position, and the largest magnitude over both
        // channels wins.
        estimate = std::max (estimate, std::abs (x[truePeakTaps - 1 - truePeakTaps / 2]));
        for (const auto& phase : phaseCoefficients)
        {
            // Eight running sums the compiler can keep in vector registers.
            float sums[8] = {};
            for (int j = 0; j < truePeakTaps; j += 8)
                for (int k = 0; k < 8; ++k)
                    sums[k] += phase[j + k] * x[j + k];
            const float v = ((sums[0] + sums[1]) + (sums[2] + sums[3])) + ((sums[4] + sums[5]) + (sums[6] + sums[7]));
            estimate = std::max (estimate, std::abs (v));
        }
    }
    return estimate;
}

float MasterLimiter::targetGain (float peak) noexcept
{
    // A repeated peak reuses the previous result and skips the dB and pow work.
    if (peak == lastPeak)
        return lastTarget;
    lastPeak = peak;

    float g = 1.0f;
    if (peak > silentPeak && peak > kneeStartLevel)
    {
        const float lv = master::toDbFloored (peak);
        const float th = std::max (master::dbFloor, thresholdDb);
        const float halfKnee = 0.5f * kneeDb;
        float db;
        // The knee is a parabola in dB: it gives 0 dB at th - halfKnee and -halfKnee / 4 at the
        // threshold, where u is 0.5. At th + halfKnee it reaches -halfKnee, which joins the
        // straight th - lv section without a step. Past the knee, a peak is brought exactly to the
        // threshold.
        if (lv >= th + halfKnee)
            db = th - lv;
        else
        {
            const float u = (lv - (th - halfKnee)) / kneeDb;
            db = -halfKnee * u * u;
        }
        g = db > master::dbFloor ? std::pow (10.0f, db / 20.0f) : 0.0f;
    }
    lastTarget = g;
    return g;
}

void MasterLimiter::updateAdaptiveRelease (float d) noexcept
{
    adaptiveEnergy += d * d;
    if (++adaptiveCount >= adaptiveWindow)
    {
        // Every adaptiveWindow samples the release is chosen from crest = peak / RMS. RMS 0.1 with
        // peak 0.8 gives crest 8, which picks 100 ms; a crest above 10 picks 50 ms, and a
        // near-silent window keeps 200 ms.
        const float rms = std::sqrt (adaptiveEnergy / (float) adaptiveCount);
        float ms = slowReleaseMs;
        if (rms > quietRms)
        {
            const float crest = adaptivePeak / rms;
            ms = crest > highCrest ? fastReleaseMs : (crest > mediumCrest ? mediumReleaseMs : slowReleaseMs);
        }
        releaseCoefficient = coefficientFor (ms);
        adaptiveEnergy = 0.0f;
        adaptiveCount = 0;
        adaptivePeak = 0.0f;
    }
    adaptivePeak = std::max (adaptivePeak, d);
}

void MasterLimiter::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();
    if (numChannels <= 0 || numSamples <= 0 || delayLength <= lookAhead)
        return;

    const int m = getMode();
    if (! started)
    {
        // Nothing has played since prepare: the mode applies at once.
        offMix = m == off ? 1.0f : 0.0f;
        started = true;
    }
    const float offTarget = m == off ? 1.0f : 0.0f;
    // Entering truePeak refills the interpolator history, so its first estimates use the recent
    // input rather than old samples.
    if (m == truePeak && lastMode != truePeak)
        refillTruePeakHistory();
    lastMode = m;
    float* left = buffer.getWritePointer (0);
    float* right = numChannels > 1 ? buffer.getWritePointer (1) : nullptr;
    float g = gain.load (std::memory_order_relaxed);
    float ramp = offMix;
    int w = writeIndex;

    for (int j = 0; j < numSamples; ++j)
    {
        const float l = left[j];
        // A mono buffer feeds its one channel to both delay lines, and only channel 0 is written
        // back.
        const float r = right != nullptr ? right[j] : l;
        delayLeft[(size_t) w] = l;
        delayRight[(size_t) w] = r;

        // The detector runs in every mode so the window matches the delay line after a switch.
        float d;
        if (m == truePeak)
        {
            pushTruePeakHistory (l, r);
            d = detectTruePeak();
        }
        else
        {
            d = std::max (std::abs (l), std::abs (r));
        }
        const float peak = window.push (d);

        int readIndex = w - lookAhead;
        if (readIndex < 0)
            readIndex += delayLength;

        if (m != off)
        {
            const float target = targetGain (peak);
            if (m == adaptive)
                updateAdaptiveRelease (d);
            // Falling targets use the attack coefficient and rising ones the release; in off mode
            // g keeps its last value.
            const float coefficient = target < g ? attackCoefficient : releaseCoefficient;
            g = target + (g - target) * coefficient;
        }

        if (ramp != offTarget)
            ramp = offTarget > ramp ? std::min (offTarget, ramp + rampStep) : std::max (offTarget, ramp - rampStep);

        // Fully off, the output is still the delayed input, hard-clipped to ±1, so the latency is
        // the same in every mode.
        if (ramp >= 1.0f)
        {
            left[j] = juce::jlimit (-1.0f, 1.0f, delayLeft[(size_t) readIndex]);
            if (right != nullptr)
                right[j] = juce::jlimit (-1.0f, 1.0f, delayRight[(size_t) readIndex]);
        }
        else
        {
            // Toward "Off" the applied gain glides to unity (and back) instead of jumping.
            const float applied = g + ramp * (1.0f - g);
            left[j] = juce::jlimit (-ceiling, ceiling, applied * delayLeft[(size_t) readIndex]);
            if (right != nullptr)
                right[j] = juce::jlimit (-ceiling, ceiling, applied * delayRight[(size_t) readIndex]);
        }

        if (++w == delayLength)
            w = 0;
    }

    offMix = ramp;
    writeIndex = w;
    gain.store (g, std::memory_order_relaxed);

    // Channels beyond a stereo pair are only kept in range.
    for (int c = 2; c < numChannels; ++c)
    {
        // These channels are not delayed, so they run lookAhead samples ahead of the first two.
        float* data = buffer.getWritePointer (c);
        for (int j = 0; j < numSamples; ++j)
            data[j] = juce::jlimit (-1.0f, 1.0f, data[j]);
    }
}
