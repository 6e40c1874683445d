/*
 * A feedback delay on a circular line per channel. prepare sizes each line for two seconds at the
 * sample rate and sets one low-pass and one high-pass filter per line. process then reads the echo
 * a fixed number of samples behind the write position for each sample, filters it, mixes it into
 * the output and writes the input plus the fed-back echo at the write position. The write position
 * and the quiet counter carry over from block to block. process does nothing until prepare has
 * made the line at least two samples long.
 */
#include "master/GlobalDelay.h"
#include "master/MasterMath.h"

#include <juce_dsp/juce_dsp.h>

namespace
{
constexpr float maxDelayTimeMs = 2000.0f;
constexpr float maxBpm = 400.0f;
}

void GlobalDelay::prepare (double newSampleRate)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    // One slot beyond the longest delay: at 48 kHz this is 96001 samples, so the maximum delay of
    // lineLength - 1 reads the oldest sample still in the line.
    lineLength = (int) std::ceil (maxDelaySeconds * sampleRate) + 1;
    line.setSize (numLines, lineLength);
    line.clear();
    writePosition = 0;
    // Starting at the full length makes holdsOnlyQuiet true for the freshly cleared line.
    samplesSinceLoud = lineLength;

    // Cutoffs are capped at 0.49 of the rate to keep the filter design below Nyquist; at an 8 kHz
    // rate the 8 kHz low-pass becomes 3920 Hz.
    const auto nyquistSafe = (float) (0.49 * sampleRate);
    const auto lp = juce::dsp::IIR::ArrayCoefficients<float>::makeLowPass (sampleRate, std::min (toneLowPassHz, nyquistSafe));
    const auto hp = juce::dsp::IIR::ArrayCoefficients<float>::makeHighPass (sampleRate, std::min (toneHighPassHz, nyquistSafe));
    for (int i = 0; i < numLines; ++i)
    {
        lowPass[i].setCoefficients (lp);
        highPass[i].setCoefficients (hp);
        lowPass[i].reset();
        highPass[i].reset();
    }
}

float GlobalDelay::delayTimeMs (float bpm, float delayTime) noexcept
{
    // bpm is limited to 0..400, and only a positive result selects the tempo: 120 bpm gives 60000
    // / 120 = 500 ms.
    const float b = master::clampFinite (bpm, 0.0f, maxBpm);
    if (b > 0.0f)
        return 60000.0f / b;
    return master::clampFinite (delayTime, 0.0f, maxDelayTimeMs);
}

int GlobalDelay::delaySamples (float bpm, float delayTime) const noexcept
{
    if (lineLength < 2)
        return 0;
    // Kept to 1..lineLength - 1 samples, so the read never lands on the sample being written; 500
    // ms at 48 kHz is 24000 samples.
    const double d = juce::jlimit (1.0, (double) (lineLength - 1),
                                   (double) delayTimeMs (bpm, delayTime) * sampleRate * 0.001);
    // Reading at int(w - D + length) truncates, which is a delay of ceil(D) samples.
    return (int) std::ceil (d);
}

void GlobalDelay::process (juce::AudioBuffer<float>& buffer, float bpm, float delayTime,
                           float feedback, float mix) noexcept
{
    const int numSamples = buffer.getNumSamples();
    if (lineLength < 2 || numSamples <= 0)
        return;

    // Fixed for the whole block, so a tempo or time change takes effect at the next block's start.
    const int delay = delaySamples (bpm, delayTime);
    const float fb = master::clampFinite (feedback, 0.0f, maxFeedback);
    const float wet = master::clampFinite (mix, 0.0f, 1.0f);
    const float dry = 1.0f - wet;

    // One sample of one side: the echo read through its tone filters, mixed, and written back.
    const auto echo = [fb, dry, wet] (Biquad& lp, Biquad& hp, float* lineData, int r, int w, float& x, float& peak) {
        // The echo passes both filters before it is fed back, so each repeat is filtered once
        // more. The output becomes the dry/wet mix, while the line receives input plus fb times
        // the echo. The peak follows what was written, not what was heard.
        const float y = hp.process (lp.process (lineData[r]));
        const float written = x + fb * y;
        x = x * dry + y * wet;
        lineData[w] = written;
        peak = std::max (peak, std::abs (written));
    };
    const auto advance = [this] (int& i) {
        if (++i == lineLength)
            i = 0;
    };
    // The read position starts delay samples behind the write position, wrapped into the line.
    int start = writePosition - delay;
    if (start < 0)
        start += lineLength;

    int endPosition = writePosition;
    float writtenPeak = 0.0f;
    if (buffer.getNumChannels() == 2 && numLines == 2)
    {
        // Both sides in one pass, so their tone filters' recursions overlap.
        float* left = buffer.getWritePointer (0);
        float* right = buffer.getWritePointer (1);
        float* lineLeft = line.getWritePointer (0);
        float* lineRight = line.getWritePointer (1);
        // Filters are copied to locals for the loop and stored back afterwards, so their state
        // carries into the next block.
        Biquad lowLeft = lowPass[0], lowRight = lowPass[1], highLeft = highPass[0], highRight = highPass[1];
        int w = writePosition, r = start;
        for (int i = 0; i < numSamples; ++i)
        {
            echo (lowLeft, highLeft, lineLeft, r, w, left[i], writtenPeak);
            echo (lowRight, highRight, lineRight, r, w, right[i], writtenPeak);
            advance (w);
            advance (r);
        }
        lowPass[0] = lowLeft;
        lowPass[1] = lowRight;
        highPass[0] = highLeft;
        highPass[1] = highRight;
        endPosition = w;
    }
    else
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
        {
            const int lc = std::min (c, numLines - 1);
            float* data = buffer.getWritePointer (c);
            float* lineData = line.getWritePointer (lc);
            int w = writePosition, r = start;
            for (int i = 0; i < numSamples; ++i)
            {
                echo (lowPass[lc], highPass[lc], lineData, r, w, data[i], writtenPeak);
                advance (w);
                advance (r);
            }
            endPosition = w;
        }
    }
    writePosition = endPosition;
    // Any written sample at or above quietLevel resets the count to 0, so holdsOnlyQuiet needs a
    // full line length of quiet writes.
    samplesSinceLoud = writtenPeak < quietLevel ? samplesSinceLoud + numSamples : 0;
}
