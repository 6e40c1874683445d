#pragma once

#include "FxSnapshot.h"
#include "WebEffect.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class DelayEffect;
class StutterEffect;
class DistortionEffect;

// The twelve-effect engine. Every effect gets its own copy of the dry signal
// (times the input gain, soft-clipped above 0.9), runs, passes a DC blocker and an optional
// block-resampling pitch shift, and is summed with its mix, pan and enable fade into a wet
// signal that is added to the buffer with the master mix and pan. Mix, pan, enable fade and
// the master mix and pan follow their targets sample by sample inside the block (one-pole,
// 25 ms, and 8 ms for the fade), so no switch or move steps at a block edge; settled, they
// cost nothing per sample.
//
// Audio thread, every block:
//     web.setTempo (bpm);                              // web, Delay and Stutter tempo, Stutter slice
//     web.setEffectParam (effect, control, value);     // 48 calls, plain parameter values
//     web.process (buffer, 0.8f);
// prepare (sampleRate, maxBlockSize) from prepareToPlay. process() never allocates; blocks
// longer than the prepared size are processed in chunks of the prepared size.
//
// Message thread (editor, state loading): every setter below writes relaxed atomics and may
// run while audio runs. settleSmoothers() is a request the next process() carries out.
class FxWeb
{
public:
    static constexpr int numEffects = 12;

    enum EffectIndex
    {
        reverb = 0, delay, distortion, halfTime, stereoWidth, timeStretch,
        stutter, flanger, bitcrush, freqShift, ringMod, tapeStop
    };

    FxWeb();
    ~FxWeb();

    void prepare (double sampleRate, int maxBlockSize);

    // Adds the wet signal to the buffer's first two channels (mono: one channel).
    // The third argument is unused (the processor passes 1.0).
    void process (juce::AudioBuffer<float>& buffer, float inputGain, float unused = 1.0f);

    // Web tempo: bpm limited to 20..300, or 120 when not positive. Also sets the Delay's
    // tempo, the Stutter's tempo and its slice, int (0.5 x 60000 / t x sampleRate / 1000).
    void setTempo (float bpm);
    float getTempo() const { return tempo.load (std::memory_order_relaxed); }

    void setEffectEnabled (int index, bool enabled);
    void setConnection (int source, int target, bool connected);
    void setEffectMix (int index, float value);      // 0..1 (CC 91, 93, 94 land here)
    void setEffectPan (int index, float value);      // -1..1
    void setEffectPitch (int index, float semitones); // -24..24
    void setMasterMix (float value);                 // 0..1
    void setMasterPan (float value);                 // -1..1
    void setEffectParam (int index, int param, float value); // plain value of fxN_pM
    void setDistortionOversample4x (bool on);

    // Moves every mix, pan, pitch and master follower to its target at the start of the
    // next process() (the audio thread owns the followers). Returns the master pan the
    // follower will then hold.
    float settleSmoothers();

    bool isEffectEnabled (int index) const;
    bool getConnection (int source, int target) const;
    float getEffectMix (int index) const;
    float getEffectPan (int index) const;
    float getEffectPitch (int index) const;
    float getMasterMix() const { return masterMix.load (std::memory_order_relaxed); }
    float getMasterPan() const { return masterPan.load (std::memory_order_relaxed); }
    bool getDistortionOversample4x() const;
    float getEffectParam (int index, int param) const;

    // The persistent settings as a plain record, and back (values limited when applied).
    FxSnapshot captureSnapshot() const;
    void applySnapshot (const FxSnapshot& snapshot);

    WebEffect* getEffect (int index) const;
    DelayEffect& getDelay() const;
    StutterEffect& getStutter() const;
    DistortionEffect& getDistortion() const;

    // Smoothed values as the audio thread last used them. Plain fields of the audio thread:
    // read them on that thread (or in tests), not from the editor.
    float getSmoothedMix (int index) const;
    float getSmoothedPan (int index) const;
    float getSmoothedPitch (int index) const;
    float getEnableFade (int index) const;
    float getSmoothedMasterMix() const { return masterMixS; }
    float getSmoothedMasterPan() const { return masterPanS; }

    // For the processor's idle gate. A number that changes whenever a setting that shapes the
    // web's sound does (enable flags, wiring, mixes, pans, pitches, master mix and pan, 4x).
    // Any thread; read it before the settings it vouches for.
    std::uint64_t settingsFingerprint() const noexcept;
    // The loudest sample any effect produced in the last process() before its mix and pan, so
    // a tail held back by a mix of 0 still counts. 0 when no effect ran. Audio thread.
    float getTailPeak() const noexcept { return tailPeak; }

    double getSampleRate() const { return sampleRate; }
    int getBlockSize() const { return blockSize; }

private:
    struct Slot
    {
        std::atomic<float> mix { 0.0f }, pan { 0.0f }, pitch { 0.0f };
        float mixS = 0.0f, panS = 0.0f, pitchS = 0.0f;
        float fade = 0.0f;
        bool running = false; // processed last block (enabled, or fading out)
        float dcX[2] {}, dcY[2] {};
        double pitchRead = 0.0;
        float lastSample[2] {};
    };

    static bool validIndex (int i) { return i >= 0 && i < numEffects; }
    void storeSetting (std::atomic<float>& setting, float value) noexcept;
    void settingsMoved() noexcept { settingsVersion.fetch_add (1, std::memory_order_release); }
    void processChunk (float* const* channels, int numChannels, int numSamples, float inputGain);
    void applyPitch (Slot& slot, float* const* io, int numChannels, int numSamples);
    void addToWet (Slot& slot, float* const* out, float* const* wet, int numChannels, int numSamples,
                   float fadeTarget, float mixTarget, float panTarget);
    void updateCoefficients (int numSamples);

    std::array<std::unique_ptr<WebEffect>, numEffects> effects;
    std::array<Slot, numEffects> slots;
    std::array<std::array<std::atomic<bool>, numEffects>, numEffects> connections;

    std::atomic<float> masterMix { 1.0f }, masterPan { 0.0f }, tempo { 120.0f };
    std::atomic<bool> settleRequested { false };
    std::atomic<std::uint32_t> settingsVersion { 0 }; // counts the setters' changes
    float masterMixS = 0.0f, masterPanS = 0.0f;

    double sampleRate = 44100.0;
    int blockSize = 0; // 0 until prepared: process() then leaves the buffer alone
    float dcCoefficient = 0.995f;

    // Block-rate coefficients for the current chunk length.
    int coeffLength = -1;
    float followerCoeff = 0.0f;
    // Per-sample steps of the same followers: mix, pan, enable fade and master gains ramp
    // inside the block while they move.
    double followerStep = 0.0, fadeStep = 0.0;

    float tailPeak = 0.0f;

    // Work buffers, 2 channels x blockSize each.
    std::vector<float> inputCopy, pitchWork, wetSum;
};
