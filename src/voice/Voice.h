#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <limits>

#include "voice/ModOscillator.h"
#include "voice/NoteValues.h"
#include "voice/StepShape.h"
#include "voice/OscillatorBank.h"
#include "voice/VoiceEnvelope.h"
#include "voice/FilterBatch.h"
#include "voice/VoiceFilter.h"
#include "voice/VoiceParams.h"

// The one sound of the pool: every note on every channel.
class BasicSound : public juce::SynthesiserSound
{
public:
    bool appliesToNote (int) override { return true; }
    bool appliesToChannel (int) override { return true; }
};

// One voice of the pool: sixteen oscillators in up to eight unison pairs, drive, a
// resonant filter with its envelope, the amp envelope, glide, an LFO and a mod section,
// ending in a soft output shaper and the pan. A silent voice skips its per-sample work
// but keeps its oscillators, LFO, mod oscillator and followers moving as if it had run,
// so the next note starts from the same place.
class SynthVoice : public juce::SynthesiserVoice
{
public:
    SynthVoice();
    ~SynthVoice() override = default;

    bool canPlaySound (juce::SynthesiserSound* sound) override { return sound != nullptr; }
    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound*, int currentPitchWheelPosition) override;
    void stopNote (float velocity, bool allowTailOff) override;
    void pitchWheelMoved (int newPitchWheelValue) override;
    void controllerMoved (int, int) override {}
    void renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples) override;
    using juce::SynthesiserVoice::renderNextBlock;

    void prepareVoice (double rate);
    // Every writer of `params` marks them touched, so the block values compare them only then.
    void setParams (const VoiceParams& p) noexcept
    {
        userParams = p;
        params = p;
        if (hasStepShape)
            stepShape.applyTo (params);
        if (hasNoteValues())
            applyNoteValuesToParams();
        paramsTouched = true;
    }
    // A sequencer step's envelope and pan for the note this voice plays; cleared by a host note.
    void setStepShape (const StepShape& s) noexcept
    {
        stepShape = s;
        hasStepShape = true;
        rebuildParams();
    }
    void setStepShapeField (int field, float value) noexcept
    {
        if (! hasStepShape || field < 0 || field >= StepShape::numFields)
            return;
        stepShape.values[(size_t) field] = value;
        rebuildParams();
    }
    void clearStepShape() noexcept
    {
        if (! hasStepShape)
            return;
        hasStepShape = false;
        rebuildParams();
    }
    bool hasOwnStepShape() const noexcept { return hasStepShape; }
    // Where a starting sequencer note finds its step's shape (owned by the pool).
    void setStepShapeSource (const StepShapeTable* table) noexcept { stepShapeSource = table; }
    void takeStepShape (int note) noexcept
    {
        if (stepShapeSource == nullptr)
            return;
        if (isPlayingChannel (StepShapeEvents::channel) && note >= 0 && note < 128 && stepShapeSource->valid[(size_t) note])
            setStepShape (stepShapeSource->shapes[(size_t) note]);
        else
            clearStepShape();
    }
    const VoiceParams& getParams() const noexcept { return params; }

    // Values a host gives this voice's note alone (NoteValues), added to the shared parameters
    // and to the pool's values for every note; a new note starts from none. The pool owns the
    // context (ranges, values for every note, the tag of the starting note, the end log).
    void setNoteContext (VoiceNoteContext* context) noexcept { noteContext = context; }
    void setNoteValue (int field, float value) noexcept;
    float getNoteValue (int field) const noexcept { return ownNoteValues[(size_t) field]; }
    // The values for every note changed.
    void refreshNoteValues() noexcept { rebuildParams(); }
    // The host's name for the note this voice plays, or null (a note the host did not name, or none).
    const NoteTag* getNoteTag() const noexcept { return tagged ? &noteTag : nullptr; }

    // With the shortcut off a silent voice runs its whole chain, as a reference for it.
    void setIdleShortcut (bool enabled) noexcept { idleShortcut = enabled; }
    // With this shortcut off a held, unmodulated note steps its controls sample by sample, as
    // a reference for the shortcut that fills them at once.
    void setSteadyShortcut (bool enabled) noexcept { steadyShortcut = enabled; }
    // Every random draw of the voice (start phases, noise, sample-and-hold) from this seed on,
    // so that two renders can be compared sample for sample.
    void seedRandom (juce::int64 seed) noexcept
    {
        phaseRandom.setSeed (seed);
        lfo.random.setSeed (seed + 1);
        modOsc.random.setSeed (seed + 2);
        oscillators.seedRandom (seed + 3);
    }
    // Off: osc 1 and osc 2 never share a SIMD register (a reference for the shared layout).
    void setSharedRegisters (bool enabled) noexcept
    {
        oscillators.allowFolding (enabled);
        oscillators.configure (oscillatorSettings);
    }

    // Rendering in two halves, so that a pool can run its voices' filters side by side. The
    // first renders everything before the filter into the voice's own buffers; the pool may
    // then take the voice's filter lanes and run them; the second half filters what is left,
    // shapes it and adds it to the output. With the stages at twice the rate the lanes hold
    // the drive before the filter and the shaper after it as well. The same samples as
    // renderNextBlock, in the same order of addition as long as the pool ends its voices in order.
    static constexpr int maxDeferredSpan = 256;
    void renderUpToFilter (juce::AudioBuffer<float>& out, int startSample, int numSamples) noexcept;
    // The voice's filter lanes (none, one, or two for a wide image) when its span is one piece
    // that still waits for its filter; the caller must run them. numSamples, mode and stages
    // (the drive and shaper run with the filter, at twice the rate) are theirs.
    int takeFilterLanes (FilterLane* lanes, int& numSamples, int& mode, bool& stages) noexcept;
    // True when the drive and the output shaper run at twice the voice's rate (below 64 kHz).
    bool stagesAtTwiceTheRate() const noexcept { return stagesDoubled; }
    // Off: the drive and the shaper run plain at every rate, as a reference for the doubled ones.
    void setStagesAtTwiceTheRate (bool allowed) noexcept
    {
        stagesAllowed = allowed;
        stagesDoubled = allowed && voiceSampleRate < stagesDoubledBelow;
        stages = stagesRight = {};
    }
    void renderAfterFilter (juce::AudioBuffer<float>& out) noexcept;

    // Read-outs for tests and meters.
    float getBendSemitones() const noexcept { return bend; }
    float getCurrentFrequency() const noexcept { return currentFrequency; }
    double getVoiceSampleRate() const noexcept { return voiceSampleRate; }
    const VoiceEnvelope& getAmpEnvelope() const noexcept { return ampEnv; }
    const VoiceEnvelope& getFilterEnvelope() const noexcept { return filterEnv; }
    const OscillatorBank& getOscillators() const noexcept { return oscillators; }
    float getSmoothedCutoff() const noexcept { return smoothedCutoff; }
    float getSmoothedQ() const noexcept { return smoothedQ; }
    float getPulseWidth() const noexcept { return pulseWidthFollower; }
    float getLfoPhase() const noexcept { return lfo.phase; }
    float getLfoRate() const noexcept { return lfo.rate; }
    float getModPhase() const noexcept { return modOsc.phase; }
    float getModRate() const noexcept { return modOsc.rate; }
    bool isAccented() const noexcept { return accent; }
    bool isFadingOut() const noexcept { return stealFadeRemaining > 0; }

private:
    // Values fixed for one render call, taken from the parameters at its start.
    struct BlockValues
    {
        float accentFactor = 1.0f;
        float driveGain = 1.0f;
        float envAmount = 0.0f;  // semitones
        float gainTarget = 1.0f;
        float level = 1.0f;
        float resCompGain = 1.0f;
        float glideCoeff = 1.0f;
        float pitchBase = 440.0f; // note x bend x shift, before vibrato and mod
        int lfoTarget = 0;
        float lfoDepth = 0.0f;
        float pulseWidth = 0.5f;
        float oscMix = 0.5f;
        float cutoff = 2000.0f;
        float focusExponent = 0.0f;
        bool focusActive = false;
        float targetQ = 0.7f;
        int filterMode = 0;
        float modDepth = 0.0f;
        int modDestination = 0;
        float panBase = 0.0f;
        bool modActive = false;
        bool stereoImage = false; // unison lanes panned apart: filter each side
        float modAmtB = 0.0f;
        int modDestB = 0;         // 0 Off, 1 Amp, 2 Pan, 3 Pitch, 4 Cutoff
        bool modBActive = false;
        bool modRuns = false;     // either destination hears the mod oscillator
        float shapeExponent = 1.0f;
        bool shapeActive = false;
        float slewCoeff = 1.0f;
        bool slewActive = false;
        float modIncrement = 0.0f; // per sample, before the rate curve
        bool rateCurveActive = false;
    };

    // The last input and result of a block-rate function: the same input gives the same result.
    struct Memo
    {
        float input = std::numeric_limits<float>::quiet_NaN(), output = 0.0f;
        template <typename Function>
        float operator() (float x, Function&& f) noexcept
        {
            if (! (x == input))
            {
                input = x;
                output = f (x);
            }
            return output;
        }
    };
    struct Memos
    {
        Memo driveGain, gainTarget, glideCoeff, shiftRatio, bendRatio, shapeExponent, slewCoeff;
        float modDecayMs = std::numeric_limits<float>::quiet_NaN();
    };

    // Everything the block values are worked out from besides the parameters (kept apart: these
    // are compared every block, the parameters only after a writer touched them). A silent voice
    // under settings that do not move gets the same inputs block after block, and then the same
    // values.
    struct BlockInputs
    {
        double rate = 0.0;
        float velocity = 0.0f, noteFrequency = 0.0f, bend = 0.0f;
        float modAmtB = 0.0f, shapeExponent = 0.0f, rateBoost = 0.0f;
        int noteNumber = 0;
        bool accent = false;
    };

    struct Modulation
    {
        float lfo = 0.0f;
        float mod = 0.0f;
        float decayNow = 0.0f;
    };

    bool hasNoteValues() const noexcept
    {
        return ownNoteValuesActive || (noteContext != nullptr && noteContext->everyNoteActive);
    }
    void applyNoteValuesToParams() noexcept;
    void rebuildParams() noexcept
    {
        params = userParams;
        if (hasStepShape)
            stepShape.applyTo (params);
        if (hasNoteValues())
            applyNoteValuesToParams();
        paramsTouched = true;
    }
    void takeNoteTag() noexcept;
    void dropNoteValues() noexcept;
    void seedNoteFollowers (const VoiceParams& p) noexcept;
    void reseedNoteFollowers() noexcept;
    void endNoteTag() noexcept;

    void beginNote (int midiNoteNumber, float velocity) noexcept;
    void finishStealFade() noexcept;
    void renderSpan (juce::AudioBuffer<float>& out, int startSample, int numSamples) noexcept;
    void computeBlockValues() noexcept;
    void renderFullChain (juce::AudioBuffer<float>& out, int startSample, int numSamples) noexcept;
    void renderSilent (int numSamples) noexcept;
    void renderSilentCell() noexcept;
    double glideFor (double start, int n) noexcept;
    void filterChunk (float* left, float* right, const float* tuning, const float* damping, const float* gain,
                      const float* amplitude, const float* shaperGain, float driveGain, int numSamples, int mode,
                      bool stereo) noexcept;

    // What renderUpToFilter has rendered and not yet added to the output: pieces of the span,
    // each with its own filter mode and image, driven but not yet filtered (or filtered).
    struct DeferredPiece
    {
        int offset = 0, count = 0, mode = 0;
        bool stereo = false, filtered = false, filteredByPool = false;
        float driveGain = 1.0f;
    };
    struct DeferredSpan
    {
        static constexpr int maxPieces = 16;
        bool active = false;
        int start = 0, length = 0, numPieces = 0;
        DeferredPiece pieces[maxPieces];
        alignas (32) float left[maxDeferredSpan], right[maxDeferredSpan];
        alignas (32) float tuning[maxDeferredSpan], damping[maxDeferredSpan], gain[maxDeferredSpan];
        alignas (32) float amplitude[maxDeferredSpan], shaperGain[maxDeferredSpan];
        alignas (32) float panLeft[maxDeferredSpan], panRight[maxDeferredSpan];
    };
    bool deferChunk (int startSample, int numSamples, const float* left, const float* right, const float* tuning,
                     const float* damping, const float* gain, const float* amplitude, const float* shaperGain,
                     const float* panLeft, const float* panRight) noexcept;
    void filterDeferred() noexcept;
    DeferredSpan deferred;
    bool silentControlIsSteady() const noexcept;

    // A silent voice's closed forms depend on where they start: they start from the state at
    // a cell of the voice's own clock (or where a setting moved), so that how the host cuts
    // time into blocks changes no sample. A voice that is silent at a cell's start stays on the
    // silent path until the cell ends or a note comes; one that falls silent runs the full
    // chain to the cell's end.
    static constexpr int silentCell = 256;
    struct SilentInputs
    {
        float pitchBase = 0.0f, glideCoeff = 0.0f, pulseWidthTarget = 0.0f, oscMix = 0.0f, cutoffTarget = 0.0f;
        float q = 0.0f, gain = 0.0f, pan = 0.0f, lfoIncrement = 0.0f, modIncrement = 0.0f, decayMultiplier = 0.0f;
        bool operator== (const SilentInputs& o) const noexcept
        {
            return pitchBase == o.pitchBase && glideCoeff == o.glideCoeff && pulseWidthTarget == o.pulseWidthTarget
                && oscMix == o.oscMix && cutoffTarget == o.cutoffTarget && q == o.q && gain == o.gain && pan == o.pan
                && lfoIncrement == o.lfoIncrement && modIncrement == o.modIncrement && decayMultiplier == o.decayMultiplier;
        }
    };
    struct SilentAnchor
    {
        int elapsed = 0;            // samples since the anchor
        double frequencySum = 0.0;  // stepped path: the frequencies passed through since the anchor
        bool steady = false;
        OscillatorBank::Phases phases;
        OscillatorBank::Settings settings;
        SilentInputs inputs;
        ModOscillator lfo, modOsc;
        ModDecayEnvelope modDecay;
        float frequency = 0.0f, pulseWidth = 0.0f, oscMix = 0.0f, cutoff = 0.0f, q = 0.0f, gain = 0.0f, pan = 0.0f;
    };
    SilentInputs silentInputs() noexcept;
    void anchorSilentState (bool steady) noexcept;
    bool controlHoldsStill() noexcept;

    Modulation stepModulators() noexcept;
    void stepPitch (const Modulation& m) noexcept;
    void stepPulseWidth (float lfoValue) noexcept;
    float cutoffTarget (const Modulation& m, float filterEnvLevel) noexcept;
    void stepFilterFollowers (float cutoffTargetHz) noexcept;
    float filterTuning() noexcept;
    float filterDamping() noexcept;
    float filterGainFor (float g, float k) noexcept;
    void panGainsFor (float pan) noexcept;

    double voiceSampleRate = 44100.0;
    VoiceParams params;
    BlockValues block;
    Memos memos;
    BlockInputs blockInputs;
    VoiceParams blockParams;   // the parameters the block values were worked out from
    bool blockInputsKnown = false;
    bool paramsTouched = true;
    bool idleShortcut = true;
    bool steadyShortcut = true;

    OscillatorBank oscillators;
    VoiceParams userParams;
    StepShape stepShape;
    bool hasStepShape = false;
    const StepShapeTable* stepShapeSource = nullptr;
    VoiceNoteContext* noteContext = nullptr;
    NoteValues::Array ownNoteValues = NoteValues::neutral;
    bool ownNoteValuesActive = false;
    NoteTag noteTag;
    bool tagged = false;
    bool noteUnrendered = false;   // a note began and no sample of it has been rendered yet
    OscillatorBank::Settings oscillatorSettings;
    VoiceEnvelope ampEnv, filterEnv;
    VoiceFilter filter, filterRight;
    // The drive and the shaper at twice the rate (HalfBandStages.h): each side's state, reset
    // with the filter. At 64 kHz and above (the 2x HQ path, or a host that fast) they run plain:
    // what they add above half the rate then lies far above hearing or is filtered on the way down.
    static constexpr double stagesDoubledBelow = 64000.0;
    halfband::StageState stages, stagesRight;
    bool stagesDoubled = true, stagesAllowed = true;
    bool stagesStartPending = false; // a note started: the stages take its first input
    ModOscillator lfo, modOsc;
    ModDecayEnvelope modDecay;
    juce::Random phaseRandom;

    std::int64_t voiceClock = 0;     // samples rendered since prepared (every voice renders every block)
    bool silentCellRunning = false;  // this cell started silent and no note has come since
    SilentAnchor silentAnchor;

    float targetCutoff = 2000.0f, targetQ = 0.7f;
    float smoothedCutoff = 0.0f, smoothedQ = 0.0f;
    float followerCoeff = 0.0f;   // 5 ms: cutoff, Q, gain, pan, osc mix
    float pulseWidthCoeff = 0.0f; // 10 ms
    float gainFollower = 0.0f, panFollower = 0.0f, oscMixFollower = 0.0f, pulseWidthFollower = 0.0f;

    // Caches of per-sample values that only change when their input does.
    float tunedCutoff = -1.0f, tuning = 0.0f;
    float dampedQ = -1.0f, damping = 1.0f;
    float focusFrequency = -1.0f, focusFactor = 1.0f, focusExponentCached = 0.0f;
    float gainTuning = -2.0f, gainDamping = -2.0f, gainValue = 1.0f;
    float pannedAt = -2.0f, panGainLeft = 0.0f, panGainRight = 0.0f;

    // A voice stopped without tail while sounding fades out over a few milliseconds; a note
    // given to it meanwhile starts when the fade ends.
    int stealFadeRemaining = 0;
    float stealFadeGain = 0.0f, stealFadeStep = 0.0f;
    bool pendingStart = false, pendingRelease = false;
    int pendingNote = 0;
    float pendingVelocity = 0.0f;

    float modSlewed = 0.0f;   // the mod signal after the slew
    float modAmtBFollower = 0.0f; // Amt B, followed per sample so a moving knob never steps
    float shapeExponentFollower = 1.0f; // the same for Shape
    float rateBoost = 0.0f;   // extra mod rate (times Speed) that settles over the note
    float rateBoostKeep = 1.0f;
    int noteNumber = 60;

    float noteFrequency = 440.0f;
    float currentFrequency = 440.0f;
    float bend = 0.0f;
    float velocity = 1.0f;
    bool accent = false;
};
