#pragma once

#include <atomic>
#include <cmath>

// Base of the twelve FX-web effects.
//
// An effect processes a stereo pair of float arrays in place. For a mono bus both
// pointers are the same array: every effect reads both inputs of a sample before
// it writes, and writes left then right, so with aliased arrays the result is the
// effect's right output.
//
// Threads: `enabled` and the parameter fields are written by the message thread
// (editor) and by the audio thread (the processor's per-block parameter calls), so
// they are atomics, read with relaxed loads once per block. `webInput` is written
// by the FX web, `activity` by the effect; both are atomics so that a view may read
// them, and the per-sample loops work on local copies.
class WebEffect
{
public:
    static constexpr int numParams = 4;

    virtual ~WebEffect() = default;

    // Stores the rate and sizes the effect's buffers (allocates; never on the audio thread
    // while it runs).
    virtual void prepare (double newSampleRate, int maxBlockSize);

    // Processes both arrays in place; returns at once when the effect is disabled.
    void process (float* left, float* right, int numSamples)
    {
        if (! enabled.load (std::memory_order_relaxed))
            return;
        processSamples (left, right, numSamples);
    }

    // The effect's own processing, regardless of the enabled flag. The FX web calls it
    // while an effect fades out after being disabled, so the fade is of the effect's sound.
    virtual void processSamples (float* left, float* right, int numSamples) = 0;

    // Clears the effect's buffers and running state (not its parameters or activity).
    virtual void reset() = 0;

    // Stores control `index` (0..3) from its plug-in parameter's plain value; limits it.
    // Controls without a field are ignored.
    virtual void setParam (int index, float value) = 0;

    // The stored (limited) value of a control; 0 for controls without a field.
    virtual float getParam (int index) const = 0;

    void setEnabled (bool shouldBeEnabled) { enabled.store (shouldBeEnabled, std::memory_order_relaxed); }
    bool isEnabled() const { return enabled.load (std::memory_order_relaxed); }

    void setWebInput (float value) { webInput.store (value, std::memory_order_relaxed); }
    float getWebInput() const { return webInput.load (std::memory_order_relaxed); }
    float getActivity() const { return activity.load (std::memory_order_relaxed); }
    double getSampleRate() const { return sampleRate; }

    // Activity follower: rises slowly (0.001 per sample), falls quickly (0.05).
    static inline float followActivity (float act, float outL, float outR) noexcept
    {
        const float x = std::abs ((outL + outR) * 0.5f);
        return act + (x - act) * (x > act ? 0.001f : 0.05f);
    }

    // Four-point Catmull-Rom interpolation between h1 and h2 at t in 0..1.
    static inline float catmullRom (float h0, float h1, float h2, float h3, float t) noexcept
    {
        return ((h0 - 2.5f * h1 + 2.0f * h2 - 0.5f * h3 + (0.5f * (h3 - h0) + 1.5f * (h1 - h2)) * t) * t
                + 0.5f * (h2 - h0)) * t + h1;
    }

    static inline float limit (float v, float lo, float hi) noexcept { return v < lo ? lo : (v > hi ? hi : v); }

protected:
    float loadActivity() const noexcept { return activity.load (std::memory_order_relaxed); }
    void storeActivity (float a) noexcept { activity.store (a, std::memory_order_relaxed); }
    float loadWebInput() const noexcept { return limit (webInput.load (std::memory_order_relaxed), 0.0f, 1.0f); }

    std::atomic<bool> enabled { false };
    std::atomic<float> webInput { 0.0f };
    std::atomic<float> activity { 0.0f };
    double sampleRate = 44100.0;
};

// An atomic float with relaxed access, for the effects' parameter fields.
struct RelaxedFloat
{
    explicit RelaxedFloat (float v = 0.0f) : value (v) {}
    float get() const noexcept { return value.load (std::memory_order_relaxed); }
    void set (float v) noexcept { value.store (v, std::memory_order_relaxed); }
    std::atomic<float> value;
};

struct RelaxedInt
{
    explicit RelaxedInt (int v = 0) : value (v) {}
    int get() const noexcept { return value.load (std::memory_order_relaxed); }
    void set (int v) noexcept { value.store (v, std::memory_order_relaxed); }
    std::atomic<int> value;
};

// A control value that glides to its target sample by sample (one-pole), so a knob moved
// while sound plays never steps. After snapNext() (prepare, reset) the next block starts at
// the target. Audio thread only.
struct ControlGlide
{
    void setTime (double rate, double seconds) noexcept
    {
        coeff = 1.0 - std::exp (-1.0 / (seconds * (rate > 0.0 ? rate : 44100.0)));
    }
    void snapNext() noexcept { primed = false; }

    // Once per block, with the block's target. Close enough, it snaps: a settled glide costs
    // nothing per sample. (The value is a double so the one-pole keeps closing in.)
    void setTarget (float target) noexcept
    {
        if (! primed || std::abs ((double) target - value) < 1.0e-6)
            value = target;
        goal = target;
        primed = true;
    }
    bool isMoving() const noexcept { return value != (double) goal; }
    float current() const noexcept { return (float) value; }
    float next() noexcept
    {
        value += ((double) goal - value) * coeff;
        return (float) value;
    }

    double value = 0.0, coeff = 1.0;
    float goal = 0.0f;
    bool primed = false;
};

// A delay time that changes by crossfading from the old tap to a tap at the new time, so a
// moving delay control bends no pitch. Audio thread only.
struct TapCrossfade
{
    void setFadeLength (double rate, double seconds) noexcept
    {
        fadeLength = (int) (seconds * (rate > 0.0 ? rate : 44100.0));
        if (fadeLength < 1)
            fadeLength = 1;
    }
    void snapNext() noexcept { primed = false; }

    // Once per block, in whole samples.
    void setTarget (int delaySamples) noexcept
    {
        if (! primed)
        {
            from = to = delaySamples;
            pos = fadeLength;
            primed = true;
        }
        target = delaySamples;
    }

    // Once per sample, before reading: starts the next crossfade when one is due.
    void advance() noexcept
    {
        if (pos < fadeLength)
            ++pos;
        else if (target != to)
        {
            from = to;
            to = target;
            pos = 0;
        }
    }
    bool isFading() const noexcept { return pos < fadeLength; }
    // Weight of the new tap (`to`) while fading; raised cosine.
    float weight() const noexcept
    {
        return (float) (0.5 - 0.5 * std::cos (3.141592653589793 * (double) pos / (double) fadeLength));
    }

    int from = 0, to = 0, target = 0, pos = 0, fadeLength = 1;
    bool primed = false;
};
