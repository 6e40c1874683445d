#include "FxWeb.h"

#include "BitcrushEffect.h"
#include "DelayEffect.h"
#include "DistortionEffect.h"
#include "FlangerEffect.h"
#include "FreqShiftEffect.h"
#include "HalfTimeEffect.h"
#include "ReverbEffect.h"
#include "RingModEffect.h"
#include "StereoWidthEffect.h"
#include "StutterEffect.h"
#include "TapeStopEffect.h"
#include "TimeStretchEffect.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr double followerSeconds = 0.025; // mix, pan, pitch, master mix and pan
constexpr double fadeSeconds = 0.008;     // enable fades
constexpr double dcCornerHz = 20.0;       // DC blockers after each effect
constexpr float silentFade = 1.0e-4f;     // a disabled effect stops running below this fade
constexpr float pitchDeadZone = 0.1f;     // semitones
constexpr float settledDistance = 1.0e-5f; // a follower this close to its target snaps to it

inline float limit (float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float relaxed (const std::atomic<float>& a) { return a.load (std::memory_order_relaxed); }
}

FxWeb::FxWeb()
{
    effects[reverb] = std::make_unique<ReverbEffect>();
    effects[delay] = std::make_unique<DelayEffect>();
    effects[distortion] = std::make_unique<DistortionEffect>();
    effects[halfTime] = std::make_unique<HalfTimeEffect>();
    effects[stereoWidth] = std::make_unique<StereoWidthEffect>();
    effects[timeStretch] = std::make_unique<TimeStretchEffect>();
    effects[stutter] = std::make_unique<StutterEffect>();
    effects[flanger] = std::make_unique<FlangerEffect>();
    effects[bitcrush] = std::make_unique<BitcrushEffect>();
    effects[freqShift] = std::make_unique<FreqShiftEffect>();
    effects[ringMod] = std::make_unique<RingModEffect>();
    effects[tapeStop] = std::make_unique<TapeStopEffect>();

    for (auto& row : connections)
        for (auto& c : row)
            c.store (false, std::memory_order_relaxed);
}

FxWeb::~FxWeb() = default;

void FxWeb::prepare (double newSampleRate, int maxBlockSize)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    blockSize = std::max (1, maxBlockSize);

    for (auto& e : effects)
        e->prepare (sampleRate, blockSize);

    inputCopy.assign ((size_t) (2 * blockSize), 0.0f);
    pitchWork.assign ((size_t) (2 * blockSize), 0.0f);
    wetSum.assign ((size_t) (2 * blockSize), 0.0f);

    dcCoefficient = (float) std::exp (-2.0 * juce::MathConstants<double>::pi * dcCornerHz / sampleRate);

    for (auto& s : slots)
    {
        s.mixS = s.panS = s.pitchS = 0.0f;
        s.running = false;
        s.dcX[0] = s.dcX[1] = s.dcY[0] = s.dcY[1] = 0.0f;
        s.pitchRead = 0.0;
        s.lastSample[0] = s.lastSample[1] = 0.0f;
    }
    masterMixS = masterPanS = 0.0f;
    coeffLength = -1;

    setTempo (getTempo()); // the Stutter's slice for the new rate
}

void FxWeb::setTempo (float bpm)
{
    const float t = bpm > 0.0f ? limit (bpm, 20.0f, 300.0f) : 120.0f;
    tempo.store (t, std::memory_order_relaxed);
    getDelay().setTempo (t);
    getStutter().setTempo (t);
    getStutter().setSliceLength ((int) (0.5 * (60000.0 / t) * sampleRate / 1000.0));
}

void FxWeb::setEffectEnabled (int index, bool enabled)
{
    if (validIndex (index))
        effects[(size_t) index]->setEnabled (enabled);
}

void FxWeb::setConnection (int source, int target, bool connected)
{
    if (validIndex (source) && validIndex (target))
        if (connections[(size_t) source][(size_t) target].exchange (connected, std::memory_order_relaxed) != connected)
            settingsMoved();
}

void FxWeb::setEffectMix (int index, float value)
{
    if (validIndex (index))
        storeSetting (slots[(size_t) index].mix, limit (value, 0.0f, 1.0f));
}

void FxWeb::setEffectPan (int index, float value)
{
    if (validIndex (index))
        storeSetting (slots[(size_t) index].pan, limit (value, -1.0f, 1.0f));
}

void FxWeb::setEffectPitch (int index, float semitones)
{
    if (validIndex (index))
        storeSetting (slots[(size_t) index].pitch, limit (semitones, -24.0f, 24.0f));
}

void FxWeb::setMasterMix (float value) { storeSetting (masterMix, limit (value, 0.0f, 1.0f)); }
void FxWeb::setMasterPan (float value) { storeSetting (masterPan, limit (value, -1.0f, 1.0f)); }

void FxWeb::storeSetting (std::atomic<float>& setting, float value) noexcept
{
    // Bit patterns, so a value stored again unchanged (NaN included) moves nothing.
    const float old = setting.exchange (value, std::memory_order_relaxed);
    if (std::memcmp (&old, &value, sizeof (value)) != 0)
        settingsMoved();
}

void FxWeb::setEffectParam (int index, int param, float value)
{
    if (validIndex (index) && param >= 0 && param < WebEffect::numParams)
        effects[(size_t) index]->setParam (param, value);
}

void FxWeb::setDistortionOversample4x (bool on) { getDistortion().setOversample4x (on); }

std::uint64_t FxWeb::settingsFingerprint() const noexcept
{
    // The setters count what they move; the enable flags and 4x can also be set on the effects
    // themselves, so they are read as they stand. Exact, not a hash.
    std::uint64_t enabledBits = 0;
    for (int i = 0; i < numEffects; ++i)
        enabledBits |= (effects[(size_t) i]->isEnabled() ? 1u : 0u) << i;
    return ((std::uint64_t) settingsVersion.load (std::memory_order_acquire) << 32) | (enabledBits << 1)
         | (getDistortionOversample4x() ? 1u : 0u);
}
bool FxWeb::getDistortionOversample4x() const { return getDistortion().getOversample4x(); }

float FxWeb::settleSmoothers()
{
    settleRequested.store (true, std::memory_order_relaxed);
    return getMasterPan();
}

bool FxWeb::isEffectEnabled (int index) const { return validIndex (index) && effects[(size_t) index]->isEnabled(); }

bool FxWeb::getConnection (int source, int target) const
{
    return validIndex (source) && validIndex (target)
        && connections[(size_t) source][(size_t) target].load (std::memory_order_relaxed);
}

float FxWeb::getEffectMix (int index) const { return validIndex (index) ? relaxed (slots[(size_t) index].mix) : 0.0f; }
float FxWeb::getEffectPan (int index) const { return validIndex (index) ? relaxed (slots[(size_t) index].pan) : 0.0f; }
float FxWeb::getEffectPitch (int index) const { return validIndex (index) ? relaxed (slots[(size_t) index].pitch) : 0.0f; }
float FxWeb::getSmoothedMix (int index) const { return validIndex (index) ? slots[(size_t) index].mixS : 0.0f; }
float FxWeb::getSmoothedPan (int index) const { return validIndex (index) ? slots[(size_t) index].panS : 0.0f; }
float FxWeb::getSmoothedPitch (int index) const { return validIndex (index) ? slots[(size_t) index].pitchS : 0.0f; }
float FxWeb::getEnableFade (int index) const { return validIndex (index) ? slots[(size_t) index].fade : 0.0f; }

float FxWeb::getEffectParam (int index, int param) const
{
    return validIndex (index) ? effects[(size_t) index]->getParam (param) : 0.0f;
}

WebEffect* FxWeb::getEffect (int index) const { return validIndex (index) ? effects[(size_t) index].get() : nullptr; }
DelayEffect& FxWeb::getDelay() const { return static_cast<DelayEffect&> (*effects[delay]); }
StutterEffect& FxWeb::getStutter() const { return static_cast<StutterEffect&> (*effects[stutter]); }
DistortionEffect& FxWeb::getDistortion() const { return static_cast<DistortionEffect&> (*effects[distortion]); }

FxSnapshot FxWeb::captureSnapshot() const
{
    FxSnapshot s;
    for (int i = 0; i < numEffects; ++i)
    {
        auto& e = s.effects[(size_t) i];
        e.enabled = isEffectEnabled (i);
        e.mix = getEffectMix (i);
        e.pan = getEffectPan (i);
        e.pitch = getEffectPitch (i);
    }
    s.masterMix = getMasterMix();
    s.masterPan = getMasterPan();
    s.distortionOversample4x = getDistortionOversample4x();
    return s;
}

void FxWeb::applySnapshot (const FxSnapshot& s)
{
    for (int i = 0; i < numEffects; ++i)
    {
        const auto& e = s.effects[(size_t) i];
        setEffectEnabled (i, e.enabled);
        setEffectMix (i, e.mix);
        setEffectPan (i, e.pan);
        setEffectPitch (i, e.pitch);
    }
    setMasterMix (s.masterMix);
    setMasterPan (s.masterPan);
    setDistortionOversample4x (s.distortionOversample4x);
}

void FxWeb::updateCoefficients (int numSamples)
{
    if (numSamples == coeffLength)
        return;
    coeffLength = numSamples;
    followerCoeff = (float) (1.0 - std::exp (-numSamples / (followerSeconds * sampleRate)));
    followerStep = 1.0 - std::exp (-1.0 / (followerSeconds * sampleRate));
    fadeStep = 1.0 - std::exp (-1.0 / (fadeSeconds * sampleRate));
}

void FxWeb::process (juce::AudioBuffer<float>& buffer, float inputGain, float)
{
    const juce::ScopedNoDenormals noDenormals;

    const int numChannels = std::min (buffer.getNumChannels(), 2);
    const int numSamples = buffer.getNumSamples();
    if (blockSize <= 0 || numChannels <= 0 || numSamples <= 0)
        return;

    tailPeak = 0.0f;
    float* channels[2] = { buffer.getWritePointer (0), numChannels > 1 ? buffer.getWritePointer (1) : nullptr };

    for (int start = 0; start < numSamples; start += blockSize)
    {
        float* chunk[2] = { channels[0] + start, channels[1] != nullptr ? channels[1] + start : nullptr };
        processChunk (chunk, numChannels, std::min (blockSize, numSamples - start), inputGain);
    }
}

void FxWeb::processChunk (float* const* io, int numChannels, int n, float inputGain)
{
    if (settleRequested.exchange (false, std::memory_order_relaxed))
    {
        for (auto& s : slots)
        {
            s.mixS = relaxed (s.mix);
            s.panS = relaxed (s.pan);
            s.pitchS = relaxed (s.pitch);
        }
        masterMixS = relaxed (masterMix);
        masterPanS = relaxed (masterPan);
    }

    // 1. Nothing to do: no input, or the master mix is (and sounds) off.
    const float masterMixTarget = relaxed (masterMix);
    if (inputGain < 0.001f)
        return;
    if (masterMixTarget < 0.001f && masterMixS < 0.001f)
    {
        masterMixS = 0.0f;
        return;
    }

    updateCoefficients (n);
    const float cF = followerCoeff;

    // 3. Web inputs: the mean activity of the enabled effects wired into each effect;
    //    an effect with no enabled source keeps its previous web input.
    float activities[numEffects];
    bool enabledNow[numEffects];
    for (int k = 0; k < numEffects; ++k)
    {
        enabledNow[k] = effects[(size_t) k]->isEnabled();
        activities[k] = effects[(size_t) k]->getActivity();
    }
    for (int m = 0; m < numEffects; ++m)
    {
        int count = 0;
        float sum = 0.0f;
        for (int k = 0; k < numEffects; ++k)
            if (enabledNow[k] && connections[(size_t) k][(size_t) m].load (std::memory_order_relaxed))
            {
                ++count;
                sum += activities[k];
            }
        if (count > 0)
            effects[(size_t) m]->setWebInput (limit (sum / (float) count, 0.0f, 1.0f));
    }

    // 5. Master followers: ramped per sample when the wet sum is added (step 7).
    const float masterPanTarget = limit (relaxed (masterPan), -1.0f, 1.0f);

    float* wet[2] = { wetSum.data(), wetSum.data() + blockSize };
    for (int ch = 0; ch < numChannels; ++ch)
        std::fill (wet[ch], wet[ch] + n, 0.0f);

    float* copy[2] = { inputCopy.data(), inputCopy.data() + blockSize };

    // 6. Every effect on its own copy of the dry signal.
    for (int f = 0; f < numEffects; ++f)
    {
        auto& slot = slots[(size_t) f];
        auto& effect = *effects[(size_t) f];
        const bool on = enabledNow[f];
        const float fadeTarget = on ? 1.0f : 0.0f;
        const float mixTarget = relaxed (slot.mix);
        const float panTarget = limit (relaxed (slot.pan), -1.0f, 1.0f);

        slot.pitchS += (relaxed (slot.pitch) - slot.pitchS) * cF;

        if (! on && slot.fade < silentFade)
        {
            // Disabled and faded out: costs nothing; the followers move on by a whole block.
            slot.fade = 0.0f;
            slot.mixS += (mixTarget - slot.mixS) * cF;
            slot.panS += (panTarget - slot.panS) * cF;
            slot.running = false;
            continue;
        }

        if (! slot.running)
        {
            // Starting from silence: no stale tail from an earlier run.
            effect.reset();
            slot.dcX[0] = slot.dcX[1] = slot.dcY[0] = slot.dcY[1] = 0.0f;
            slot.pitchRead = 0.0;
            slot.lastSample[0] = slot.lastSample[1] = 0.0f;
            slot.running = true;
        }

        // While the enable fade moves, the effect's input fades too: an effect switched on
        // mid-note then hears the note fade in rather than start with a step, which its
        // delays and tails would repeat after the output fade is done.
        const bool fading = std::abs (fadeTarget - slot.fade) > settledDistance;
        for (int ch = 0; ch < numChannels; ++ch)
        {
            const float* src = io[ch];
            float* dst = copy[ch];
            for (int i = 0; i < n; ++i)
            {
                const float x = src[i] * inputGain;
                dst[i] = std::abs (x) > 0.9f ? std::tanh (x) : x;
            }
            if (fading)
            {
                double fd = slot.fade;
                for (int i = 0; i < n; ++i)
                {
                    fd += (fadeTarget - fd) * fadeStep;
                    dst[i] *= (float) fd;
                }
            }
        }

        // A disabled effect keeps running while its fade runs out, so the fade is of its sound.
        effect.processSamples (copy[0], numChannels > 1 ? copy[1] : copy[0], n);

        for (int ch = 0; ch < numChannels; ++ch)
        {
            float* d = copy[ch];
            float x1 = slot.dcX[ch], y1 = slot.dcY[ch];
            for (int i = 0; i < n; ++i)
            {
                const float y = d[i] - x1 + dcCoefficient * y1;
                x1 = d[i];
                y1 = y;
                d[i] = y;
            }
            slot.dcX[ch] = x1;
            slot.dcY[ch] = y1;
        }

        applyPitch (slot, copy, numChannels, n);
        for (int ch = 0; ch < numChannels; ++ch)
        {
            const auto range = juce::FloatVectorOperations::findMinAndMax (copy[ch], n);
            tailPeak = std::max ({ tailPeak, -range.getStart(), range.getEnd() });
        }
        addToWet (slot, copy, wet, numChannels, n, fadeTarget, mixTarget, panTarget);
    }

    // 7. Wet sum into the buffer with the master mix and pan.
    const bool masterMoving = std::abs (masterMixTarget - masterMixS) > settledDistance
                           || std::abs (masterPanTarget - masterPanS) > settledDistance;
    if (! masterMoving)
    {
        masterMixS = masterMixTarget;
        masterPanS = masterPanTarget;
        if (numChannels > 1)
        {
            const float ml = masterMixS * std::sqrt ((1.0f - masterPanS) * 0.5f);
            const float mr = masterMixS * std::sqrt ((1.0f + masterPanS) * 0.5f);
            for (int i = 0; i < n; ++i)
            {
                io[0][i] += ml * wet[0][i];
                io[1][i] += mr * wet[1][i];
            }
        }
        else
        {
            for (int i = 0; i < n; ++i)
                io[0][i] += masterMixS * wet[0][i];
        }
        return;
    }

    // Moving: the master gains ramp sample by sample, so a block never steps.
    double m = masterMixS, p = masterPanS;
    for (int i = 0; i < n; ++i)
    {
        m += (masterMixTarget - m) * followerStep;
        p += (masterPanTarget - p) * followerStep;
        const float mf = (float) m, pf = (float) p;
        if (numChannels > 1)
        {
            io[0][i] += mf * std::sqrt ((1.0f - pf) * 0.5f) * wet[0][i];
            io[1][i] += mf * std::sqrt ((1.0f + pf) * 0.5f) * wet[1][i];
        }
        else
        {
            io[0][i] += mf * wet[0][i];
        }
    }
    masterMixS = (float) m;
    masterPanS = (float) p;
}

// Adds one effect's output to the wet sum with its mix, enable fade and pan. While any of
// them moves, the gains follow their targets sample by sample (one-pole, the same time
// constants as a block-rate step over the whole block), so no block edge steps; once settled
// the gains are constant.
void FxWeb::addToWet (Slot& slot, float* const* out, float* const* wet, int numChannels, int n,
                      float fadeTarget, float mixTarget, float panTarget)
{
    const bool gainMoving = std::abs (mixTarget - slot.mixS) > settledDistance
                         || std::abs (fadeTarget - slot.fade) > settledDistance;
    const bool panMoving = std::abs (panTarget - slot.panS) > settledDistance;

    if (! gainMoving && ! panMoving)
    {
        slot.mixS = mixTarget;
        slot.fade = fadeTarget;
        slot.panS = panTarget;
        const float g = slot.mixS * slot.fade;
        if (g <= 0.0f)
            return;
        if (numChannels > 1)
        {
            const float gl = g * std::sqrt ((1.0f - slot.panS) * 0.5f);
            const float gr = g * std::sqrt ((1.0f + slot.panS) * 0.5f);
            for (int i = 0; i < n; ++i)
            {
                wet[0][i] += gl * out[0][i];
                wet[1][i] += gr * out[1][i];
            }
        }
        else
        {
            for (int i = 0; i < n; ++i)
                wet[0][i] += g * out[0][i];
        }
        return;
    }

    // Doubles, so the followers keep closing in on their targets until they snap.
    double mix = slot.mixS, fade = slot.fade, pan = slot.panS;
    float pl = std::sqrt ((1.0f - (float) pan) * 0.5f), pr = std::sqrt ((1.0f + (float) pan) * 0.5f);
    for (int i = 0; i < n; ++i)
    {
        mix += (mixTarget - mix) * followerStep;
        fade += (fadeTarget - fade) * fadeStep;
        const float g = (float) (mix * fade);
        if (numChannels > 1)
        {
            if (panMoving)
            {
                pan += (panTarget - pan) * followerStep;
                pl = std::sqrt ((1.0f - (float) pan) * 0.5f);
                pr = std::sqrt ((1.0f + (float) pan) * 0.5f);
            }
            wet[0][i] += g * pl * out[0][i];
            wet[1][i] += g * pr * out[1][i];
        }
        else
        {
            wet[0][i] += g * out[0][i];
        }
    }
    slot.mixS = (float) mix;
    slot.fade = (float) fade;
    slot.panS = panMoving ? (float) pan : panTarget;
}

// Per-effect pitch by block resampling: the block is read at
// 2^(pitch / 12) times the speed, wrapping inside the block; the read position carries over
// to the next block. Within 0.1 semitone of zero the signal is left alone.
void FxWeb::applyPitch (Slot& slot, float* const* io, int numChannels, int n)
{
    if (std::abs (slot.pitchS) <= pitchDeadZone)
    {
        slot.pitchRead = 0.0;
        for (int ch = 0; ch < numChannels; ++ch)
            slot.lastSample[ch] = io[ch][n - 1];
        return;
    }

    const double ratio = std::exp2 ((double) slot.pitchS / 12.0);
    double start = slot.pitchRead;
    while (start >= n)
        start -= n;

    double e = start;
    for (int ch = 0; ch < numChannels; ++ch)
    {
        float* work = pitchWork.data() + ch * blockSize;
        std::copy (io[ch], io[ch] + n, work);
        const float last = slot.lastSample[ch];
        float* out = io[ch];

        e = start;
        for (int j = 0; j < n; ++j)
        {
            const int i = (int) e;
            const float before = i < 1 ? last : work[i - 1];
            const float at = i >= n ? 0.0f : work[i];
            out[j] = before + (at - before) * (float) (e - i);
            e += ratio;
            while (e >= n)
                e -= n;
        }
        slot.lastSample[ch] = work[n - 1];
    }
    slot.pitchRead = e;
}
