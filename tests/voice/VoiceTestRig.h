#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "support/TestSupport.h"
#include "voice/OversampledSynth.h"
#include "voice/Voice.h"

namespace voicetest
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

// A plain, linear-sounding patch: one sine, open filter, flat envelopes, no modulation,
// and a low level so the output shaper stays in its near-linear range.
inline VoiceParams cleanPatch()
{
    VoiceParams p;
    p.gain = 0.0f;
    p.osc1Wave = p.osc2Wave = 0;
    p.oscMix = 0.0f;
    p.pulseWidth = 0.5f;
    p.unisonCount = 1;
    p.unisonDetune = 0.0f;
    p.unisonSpread = 0.0f;
    p.detuneCents = 0.0f;
    p.cutoff = 20000.0f;
    p.resonance = 0.707f;
    p.drive = 0.0f;
    p.filtEnvAmt = 0.0f;
    p.ampAttack = 1.0f;
    p.ampDecay = 1.0f;
    p.ampSustain = 1.0f;
    p.ampRelease = 5.0f;
    p.filtAttack = 1.0f;
    p.filtDecay = 1.0f;
    p.filtSustain = 1.0f;
    p.filtRelease = 5.0f;
    p.glideMs = 0.0f;
    p.lfoDepth = 0.0f;
    p.lfoTarget = 0;
    p.accentAmt = 0.0f;
    p.transientGravity = 1.0f;
    p.harmonicFocus = 0.5f;
    p.phaseMemory = 0.0f;
    p.resComp = 0.0f;
    p.modDepth = 0.0f;
    p.modDecayMs = 1.0f;
    p.modPan = 0.0f;
    p.modLevel = 0.05f;
    p.PitchShift = 0.0f;
    return p;
}

struct Stereo
{
    std::vector<float> left, right;
    int size() const { return (int) left.size(); }
};

// One voice (or a few) in a juce::Synthesiser, played by MIDI as the pool plays them.
class Rig
{
public:
    explicit Rig (int voices = 1, double rate = sampleRate) : rate (rate)
    {
        for (int i = 0; i < voices; ++i)
            synth.addVoice (new SynthVoice());
        synth.addSound (new BasicSound());
        synth.setNoteStealingEnabled (true);
        synth.setCurrentPlaybackSampleRate (rate);
        for (int i = 0; i < voices; ++i)
            voice (i).prepareVoice (rate);
        setParams (cleanPatch());
    }

    SynthVoice& voice (int i = 0) { return *static_cast<SynthVoice*> (synth.getVoice (i)); }

    void setParams (const VoiceParams& p)
    {
        params = p;
        for (int i = 0; i < synth.getNumVoices(); ++i)
            voice (i).setParams (p);
    }

    void noteOn (int note, int velocity = 64) { pending.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity), 0); }
    void noteOff (int note) { pending.addEvent (juce::MidiMessage::noteOff (1, note), 0); }
    void wheel (int value) { pending.addEvent (juce::MidiMessage::pitchWheel (1, value), 0); }

    // Renders numSamples in blocks, sending the pending MIDI at the start of the first.
    Stereo render (int numSamples)
    {
        Stereo out;
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int done = 0; done < numSamples; done += blockSize)
        {
            const int n = std::min (blockSize, numSamples - done);
            buffer.clear();
            synth.renderNextBlock (buffer, pending, 0, n);
            pending.clear();
            out.left.insert (out.left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
            out.right.insert (out.right.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + n);
        }
        return out;
    }

    // Plays and releases a note so the cutoff and pulse-width followers have settled
    // on the current patch before the note under test.
    void warmUp (int note = 69)
    {
        noteOn (note);
        render (samples (60.0));
        noteOff (note);
        for (int i = 0; i < 2000 && ! voice().getAmpEnvelope().isIdle(); ++i)
            render (blockSize);
        render (samples (20.0));
    }

    double seconds (int numSamples) const { return numSamples / rate; }
    int samples (double ms) const { return (int) std::lround (ms * 0.001 * rate); }

    juce::Synthesiser synth;
    VoiceParams params;
    juce::MidiBuffer pending;
    double rate;
};

// Magnitude of one frequency through a Hann window; a unit sine reads 0.5.
inline double windowedTone (const float* data, int n, double rate, double frequency)
{
    const double w = 2.0 * juce::MathConstants<double>::pi * frequency / rate;
    double re = 0.0, im = 0.0, windowSum = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double hann = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / (n - 1));
        re += data[i] * hann * std::cos (w * i);
        im -= data[i] * hann * std::sin (w * i);
        windowSum += hann;
    }
    return std::sqrt (re * re + im * im) / windowSum;
}

inline double frequencyOf (const std::vector<float>& x, int from, int to, double rate = sampleRate)
{
    return testsupport::zeroCrossingFrequency (x.data() + from, to - from, rate);
}

inline float rmsOf (const std::vector<float>& x, int from, int to)
{
    return testsupport::rms (x.data() + from, to - from);
}

inline float peakOf (const std::vector<float>& x, int from, int to)
{
    float p = 0.0f;
    for (int i = from; i < to; ++i)
        p = std::max (p, std::abs (x[(size_t) i]));
    return p;
}

// Largest magnitude within the window of `width` samples centred on `at`.
inline float levelAt (const std::vector<float>& x, int at, int width)
{
    const int from = std::max (0, at - width / 2);
    return peakOf (x, from, std::min ((int) x.size(), from + width));
}

inline double toDb (double ratio) { return 20.0 * std::log10 (std::max (ratio, 1.0e-12)); }
} // namespace voicetest
