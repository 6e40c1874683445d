#pragma once

#include "WebEffect.h"
#include <juce_core/juce_core.h>
#include <vector>

// Index 6: beat-repeat stutter.
//
// The input runs on a grid of slices of b samples. At each slice boundary a stutter starts
// with probability Chance: the next slice plays live while it is captured, then it is
// repeated Reps times, repeat k (1..Reps) at gain (1 - Decay)^k; then the input plays
// live again and the next boundary follows at once. Every edge between a slice and what
// follows it is a raised-cosine crossfade of a few milliseconds (at most half a slice)
// into the audio that continues after the captured slice, so repeats do not click.
//
// Slice length: S is the tempo-synced half beat the FX web sets every block; Rate 0..1
// picks S, S/2, S/4 or S/8 (2^round(Rate x 3)); the web input scales it,
// b = trunc(slice x (webInput + 0.5)), limited to 100 .. 0.5 s.
//
// Controls: Rate 0..1, Reps 1..16 (a count), Decay 0..1, Chance 0..1.
class StutterEffect : public WebEffect
{
public:
    StutterEffect();

    void prepare (double newSampleRate, int maxBlockSize) override;
    void processSamples (float* left, float* right, int numSamples) override;
    void reset() override;
    void setParam (int index, float value) override;
    float getParam (int index) const override;

    // Set by the FX web every block: tempo (BPM) and the half-beat slice S in samples.
    void setTempo (float newBpm) { bpm.set (newBpm); }
    float getTempo() const { return bpm.get(); }
    void setSliceLength (int samples) { sliceLength.set (samples); }
    int getSliceLength() const { return sliceLength.get(); }

    // The slice length b the next boundary would use, and the edge crossfade length.
    int currentSliceSamples() const;
    int crossfadeSamples (int sliceSamples) const;

    // True from the start of a stutter's captured slice to the end of its last repeat.
    bool isStuttering() const { return mode != Mode::idle; }

    void setRandomSeed (juce::int64 seed) { random.setSeed (seed); }

private:
    enum class Mode { idle, capturing, repeating };

    int bufferLength = 22050;   // trunc (sampleRate x 0.5)
    int maxCrossfade = 132;     // 3 ms
    std::vector<float> capL, capR;   // captured slice plus the audio that followed it
    std::vector<float> tailL, tailR; // end-of-stutter crossfade source

    Mode mode = Mode::idle;
    int sinceBoundary = 0;
    int pos = 0, repeat = 0, sliceA = 0, fadeA = 0;
    float gain = 1.0f, prevGain = 1.0f;
    int tailPos = 0, tailLen = 0;

    juce::Random random;

    RelaxedFloat bpm { 120.0f };
    RelaxedInt sliceLength { 4410 };
    RelaxedFloat rate { 0.5f }, decay { 0.5f }, chance { 0.5f };
    RelaxedInt reps { 4 };
};
