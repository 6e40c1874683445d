/*
 * Renders one note of the pool. Each block, computeBlockValues turns the parameters into derived
 * values, redoing the work only when the parameters or the note's inputs change. renderSpan then
 * runs either the full per-sample chain or, when idleShortcut is set and the amp envelope is idle,
 * a silent path. The full chain covers modulators, glide, envelopes and followers in chunks, then
 * oscillators, drive, filter, shaper and pan. The silent path adds nothing to the output but
 * carries phases and followers forward in closed form from an anchor, over cells aligned to
 * voiceClock. A stop without tail becomes a short linear fade; a note arriving during the fade
 * waits in the pending fields until finishStealFade starts it. prepareVoice must run whenever the
 * rate changes.
 */
#include "voice/Voice.h"
#include "voice/VoiceStages.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "voice/VoiceMath.h"

namespace
{
// Wheel value 8192 gives no bend. 0 gives minus the full bend range, and 16383 gives just under
// plus the full range.
constexpr float pitchWheelCentre = 8192.0f;
// Velocities strictly above this count as accented; exactly 0.8 does not.
constexpr float accentVelocity = 0.8f;
// At or below this level, decibelsToGain returns exactly 0 rather than a tiny gain.
constexpr float gainFloorDb = -100.0f;
constexpr float pi = 3.1415927f;

// At 48 kHz this gives a follower coefficient of 1 − exp(−1/240), about 0.00416 per sample.
constexpr double followerSeconds = 0.005;
constexpr double pulseWidthSeconds = 0.01;
constexpr float minGlideSeconds = 0.0001f;
// Glide times are clamped into this range before the coefficient is derived, so a 5 s setting
// glides like 1 s.
constexpr float maxGlideSeconds = 1.0f;

enum LfoTarget { lfoOff = 0, lfoPitch = 1, lfoCutoff = 2, lfoPulseWidth = 3 };
enum ModDestination { modAmp = 0, modPan = 1, modPitch = 2, modCutoff = 3, numModDestinations = 4 };

constexpr float vibratoSemitonesPerDepth = 2.0f;
constexpr float lfoCutoffOctavesPerDepth = 1.5f;
constexpr float lfoPulseWidthPerDepth = 0.3f;
constexpr float minLfoPulseWidth = 0.1f;
constexpr float maxLfoPulseWidth = 0.9f;
constexpr float modPitchCentsPerDepth = 50.0f;
constexpr float modCutoffOctavesPerDepth = 2.0f;
constexpr float modDepthThreshold = 0.0001f;

// The second mod destination: its choice list starts with "Off".
enum ModDestinationB { destBOff = 0, destBAmp = 1, destBPan = 2, destBPitch = 3, destBCutoff = 4, numDestB = 5 };

constexpr float shapeOctaves = 3.0f;        // modShape 1 raises |wave| to the power 1/8
constexpr float shapeSettled = 1.0e-4f;
constexpr float maxSlewSeconds = 0.2f;
constexpr float keyFollowCentre = 60.0f;
constexpr float maxRateBoost = 3.0f;        // modRateCurve 1: four times Speed at note start
// Boost multiplier per sample is exp(−1/(rate × 0.5)). At 48 kHz the boost falls to about 37%
// after 24000 samples.
constexpr double rateCurveSeconds = 0.5;    // time constant of the settle to Speed
constexpr float rateBoostFloor = 1.0e-5f;
// Clamps applied only after key follow or sync has changed the rate; a plain Speed setting
// bypasses them.
constexpr float minFollowedRate = 0.001f;   // Hz, once key follow or sync has moved it
constexpr float maxFollowedRate = 80.0f;
constexpr float degreesPerCycle = 360.0f;

// Tempo divisions for Sync, in beats per mod cycle: 8 bars down to 1/64.
constexpr float syncBeats[] = { 32.0f, 16.0f, 8.0f, 4.0f, 2.0f, 1.0f, 0.5f, 0.25f, 0.125f, 0.0625f };

// The division of the tempo nearest (in octaves) to the free-running rate.
float syncedRate (float freeHz, float bpm) noexcept
{
    // Starts from the slowest division and replaces it only with one strictly nearer in octaves,
    // so a tie keeps the slower division. At 120 bpm and a free rate of 3 Hz, 2 Hz lies 0.585
    // octaves away and 4 Hz lies 0.415, so 4 Hz is returned.
    const float beatsPerSecond = bpm / 60.0f;
    float best = beatsPerSecond / syncBeats[0];
    float bestDistance = std::abs (std::log2 (best / freeHz));
    for (float beats : syncBeats)
    {
        const float hz = beatsPerSecond / beats;
        const float distance = std::abs (std::log2 (hz / freeHz));
        if (distance < bestDistance)
        {
            best = hz;
            bestDistance = distance;
        }
    }
    return best;
}

constexpr float minCutoff = 20.0f;
constexpr float maxCutoff = 20000.0f;
// Caps the cutoff fed to the tangent, so tan(π × hz / rate) stays finite: at 0.45 of the rate it
// is about 6.3.
constexpr float maxCutoffShareOfRate = 0.45f;
constexpr float minQ = 0.1f;
constexpr float maxQ = 10.0f;
// Keeps the damping, 1/Q, finite when the smoothed Q is still near its reset value of 0.
constexpr float minDampingQ = 0.001f;
constexpr float focusReference = 440.0f;
constexpr float focusMinFrequency = 40.0f;
// harmonicFocus at 0.5 leaves the cutoff unscaled. Values above it lower the cutoff for notes
// above 440 Hz; values below raise it.
constexpr float neutralFocus = 0.5f;

// At 48 kHz the fade lasts lround(144) = 144 samples.
constexpr double stealFadeSeconds = 0.003;
constexpr float shaperDrive = 0.3f * 2.0f;

float decibelsToGain (float db) noexcept
{
    // Example: 0 dB gives 1, and −6 dB gives about 0.501.
    return db <= gainFloorDb ? 0.0f : std::pow (10.0f, db * 0.05f);
}

float finiteOr (float value, float fallback) noexcept
{
    return std::isfinite (value) ? value : fallback;
}

// A parameter block with every value the voice reads made finite, so that no NaN can
// settle in a filter or follower state.
constexpr VoiceParams defaultParams {};

// Only the float fields listed are checked: a NaN or infinity takes the default's value. Integer
// and boolean fields are copied as they stand and are clamped where they are used.
VoiceParams sanitised (const VoiceParams& p) noexcept
{
    VoiceParams s = p;
    for (float VoiceParams::*field : { &VoiceParams::gain, &VoiceParams::pulseWidth, &VoiceParams::oscMix,
                                       &VoiceParams::unisonDetune, &VoiceParams::unisonSpread, &VoiceParams::detuneCents,
                                       &VoiceParams::cutoff, &VoiceParams::resonance, &VoiceParams::drive,
                                       &VoiceParams::filtEnvAmt, &VoiceParams::ampAttack, &VoiceParams::ampDecay,
                                       &VoiceParams::ampSustain, &VoiceParams::ampRelease, &VoiceParams::filtAttack,
                                       &VoiceParams::filtDecay, &VoiceParams::filtSustain, &VoiceParams::filtRelease,
                                       &VoiceParams::glideMs, &VoiceParams::bendRange, &VoiceParams::lfoRate,
                                       &VoiceParams::lfoDepth, &VoiceParams::accentAmt, &VoiceParams::transientGravity,
                                       &VoiceParams::harmonicFocus, &VoiceParams::phaseMemory, &VoiceParams::resComp,
                                       &VoiceParams::modDepth, &VoiceParams::modSpeed, &VoiceParams::modDecayMs,
                                       &VoiceParams::modPan, &VoiceParams::modLevel, &VoiceParams::PitchShift,
                                       &VoiceParams::modShape, &VoiceParams::modAmtB, &VoiceParams::modSlew,
                                       &VoiceParams::modKeyFollow, &VoiceParams::modPhase, &VoiceParams::modRateCurve,
                                       &VoiceParams::bpm })
        s.*field = finiteOr (p.*field, defaultParams.*field);
    return s;
}

// Where a one-pole follower stands after n steps toward a fixed target.
float followFor (float value, float target, float coeff, int n) noexcept
{
    // Settled, or as close as float steps get: stepping would leave it where it is.
    if (value + (target - value) * coeff == value)
        return value;
    // Closed form of n follower steps, worked in double. From 0 toward 1 with a coefficient of 0.5
    // and n = 3, it gives 0.875, as the steps 0.5, 0.75 and 0.875 would.
    const double keep = std::pow (1.0 - (double) coeff, (double) n);
    return (float) (target + ((double) value - target) * keep);
}

bool sameSettings (const OscillatorBank::Settings& a, const OscillatorBank::Settings& b) noexcept
{
    // Equality on these seven fields decides whether computeBlockValues reconfigures the
    // oscillators and whether renderSilent must re-anchor.
    return a.unisonCount == b.unisonCount && a.wave1 == b.wave1 && a.wave2 == b.wave2
        && a.detuneCents == b.detuneCents && a.unisonDetune == b.unisonDetune
        && a.unisonSpread == b.unisonSpread && a.sync == b.sync;
}
} // namespace

SynthVoice::SynthVoice()
{
    // The oscillators are configured with the default settings before the first prepare, so they
    // are usable before any block has been computed.
    oscillators.configure (oscillatorSettings);
    prepareVoice (voiceSampleRate);
}

void SynthVoice::prepareVoice (double rate)
{
    voiceSampleRate = rate;
    // Clearing the memos makes every cached transcendental recompute at the new rate.
    memos = {}; // their values depend on the rate
    // Forces computeBlockValues to rebuild the block values on the next block, even if nothing
    // else changed.
    blockInputsKnown = false;
    oscillators.setSampleRate (rate);
    oscillators.resetAntiAlias();
    ampEnv.setSampleRate (rate);
    filterEnv.setSampleRate (rate);

    filter.resetFilter();
    filterRight.resetFilter();
    // The doubled drive and shaper stages run only below a set rate, and only when stagesAllowed
    // is set.
    stagesDoubled = stagesAllowed && rate < stagesDoubledBelow;
    stages = stagesRight = {};
    smoothedCutoff = smoothedQ = 0.0f;
    // −2 lies outside every value these caches are compared with (pan −1..1, cutoff and Q at least
    // 0), so the first use always recomputes.
    tunedCutoff = dampedQ = focusFrequency = gainTuning = pannedAt = -2.0f;

    lfo.reset();
    modOsc.reset();
    // At a rate of 0 the coefficients keep their old values. renderNextBlock renders nothing at
    // that rate anyway.
    if (rate > 0.0)
    {
        lfo.setRate (lfo.rate, rate);
        modOsc.setRate (modOsc.rate, rate);
        followerCoeff = (float) (1.0 - std::exp (-1.0 / (rate * followerSeconds)));
        rateBoostKeep = (float) std::exp (-1.0 / (rate * rateCurveSeconds));
        pulseWidthCoeff = (float) (1.0 - std::exp (-1.0 / (rate * pulseWidthSeconds)));
    }
    gainFollower = panFollower = oscMixFollower = pulseWidthFollower = 0.0f;
    voiceClock = 0;
    silentCellRunning = false;

    // A new rate ends any fade at once: the pool stops its notes before re-rating.
    if (stealFadeRemaining > 0 || pendingStart)
    {
        stealFadeRemaining = 0;
        pendingStart = pendingRelease = false;
        ampEnv.reset();
        filterEnv.reset();
    }
}

void SynthVoice::startNote (int midiNoteNumber, float newVelocity, juce::SynthesiserSound*, int)
{
    // The step shape and note tag are taken even when the start is deferred, so they are in place
    // when the pending note begins.
    takeStepShape (midiNoteNumber);
    takeNoteTag();
    if (stealFadeRemaining > 0)
    {
        // A second start during the same fade overwrites the pending note. Any earlier release
        // request is dropped with it.
        pendingStart = true;
        pendingRelease = false;
        pendingNote = midiNoteNumber;
        pendingVelocity = newVelocity;
        return;
    }
    beginNote (midiNoteNumber, newVelocity);
}

void SynthVoice::beginNote (int midiNoteNumber, float newVelocity) noexcept
{
    silentCellRunning = false;
    // Works on a sanitised copy, so no NaN parameter reaches the followers or the envelopes.
    const VoiceParams p = sanitised (params);

    // Equal temperament from note 69: note 81 gives 880 Hz and note 60 about 261.63 Hz.
    noteFrequency = (float) (440.0 * std::pow (2.0, (midiNoteNumber - 69) / 12.0));
    currentFrequency = noteFrequency;

    // Phase memory: 0 starts the primary pair anywhere, 0.99 and above continues it.
    const float memory = std::clamp (p.phaseMemory, 0.0f, 1.0f);
    if (memory < 0.99f)
        for (int group = 0; group < OscillatorBank::numGroups; ++group)
        {
            const float r = phaseRandom.nextFloat();
            // Blends a fresh random phase with the running one. With memory 0.5, r 0.3 and an old
            // phase of 0.8, the result is 0.55.
            const double mixed = (double) r * (1.0 - memory) + (double) memory * oscillators.getPhase (group, 0);
            const float f = (float) (mixed - std::floor (mixed));
            // Wrapping can round to exactly 1.0 in float; such a value becomes 0 so the phase
            // stays in [0, 1).
            oscillators.setPhase (group, 0, f < 1.0f ? f : 0.0f);
        }

    ampEnv.noteOn();
    filterEnv.noteOn();
    modDecay.start();
    filter.resetFilter();
    filter.resetDcBlocker();
    filterRight.resetFilter();
    filterRight.resetDcBlocker();
    stages = stagesRight = {};
    // Makes the first rendered chunk seed the doubled stages from its first sample instead of from
    // zero.
    stagesStartPending = true;

    // Gain, pan and mix start at their targets instead of gliding from the previous note's values.
    seedNoteFollowers (p);
    noteUnrendered = true;

    velocity = newVelocity;
    accent = newVelocity > accentVelocity;
    if (voiceSampleRate > 0.0)
        lfo.setRate (p.lfoRate, voiceSampleRate);

    noteNumber = midiNoteNumber;
    if (p.modPoly)
    {
        const float start = std::fmod (p.modPhase, degreesPerCycle) / degreesPerCycle;
        // A start phase of −90 degrees gives fmod = −0.25, which is wrapped to 0.75.
        modOsc.restartAt (start < 0.0f ? start + 1.0f : start);
    }
    // Slew starts from the mod oscillator's current value, so a new note does not slide in from
    // the old one.
    modSlewed = modOsc.value();
    modAmtBFollower = std::clamp (p.modAmtB, 0.0f, 1.0f);
    // Seeded so that the shape needs no glide at note start: modShape 1 gives an exponent of 2^−3
    // = 0.125.
    shapeExponentFollower = std::exp2 (-shapeOctaves * std::clamp (p.modShape, 0.0f, 1.0f));
    // The boost then decays each sample by rateBoostKeep in stepModulators.
    rateBoost = std::clamp (p.modRateCurve, 0.0f, 1.0f) * maxRateBoost;
}

void SynthVoice::seedNoteFollowers (const VoiceParams& p) noexcept
{
    gainFollower = decibelsToGain (p.gain);
    panFollower = std::clamp (p.modPan, -1.0f, 1.0f);
    oscMixFollower = std::clamp (p.oscMix, 0.0f, 1.0f);
}

void SynthVoice::stopNote (float, bool allowTailOff)
{
    if (allowTailOff)
    {
        // A release that arrives while the start is still waiting on a fade is applied right after
        // finishStealFade begins the note.
        if (pendingStart)
        {
            pendingRelease = true;
            return;
        }
        ampEnv.noteOff();
        filterEnv.noteOff();
        return;
    }

    // A stop without tail (a stolen voice, all notes off) leaves at once as far as the pool
    // is concerned, but fades over a few milliseconds instead of cutting the wave in one
    // sample. A release is never left running: the fade is short and then silent.
    pendingStart = pendingRelease = false;
    // An idle envelope or a zero rate has nothing to fade, so the envelopes are reset at once
    // instead.
    const bool sounding = ! ampEnv.isIdle() && voiceSampleRate > 0.0;
    if (sounding)
    {
        const int length = std::max (1, (int) std::lround (voiceSampleRate * stealFadeSeconds));
        // A fade already under way keeps its current gain. The step is recomputed so that the gain
        // reaches 0 after length more samples: from 0.5 over 144 samples, 0.5/144 per sample.
        if (stealFadeRemaining <= 0)
            stealFadeGain = 1.0f;
        stealFadeRemaining = length;
        stealFadeStep = stealFadeGain / (float) length;
    }
    else
    {
        ampEnv.reset();
        filterEnv.reset();
    }
    // The pool sees the voice as free at once and may start a new note on it while the fade is
    // still running.
    endNoteTag();
    clearCurrentNote();
}

void SynthVoice::finishStealFade() noexcept
{
    stealFadeRemaining = 0;
    stealFadeGain = 0.0f;
    ampEnv.reset();
    filterEnv.reset();
    if (pendingStart)
    {
        pendingStart = false;
        beginNote (pendingNote, pendingVelocity);
        // The pending note changed the velocity, note number and followers, so the block values
        // are rebuilt before the rest of the block renders with them.
        computeBlockValues();
        if (pendingRelease)
        {
            pendingRelease = false;
            ampEnv.noteOff();
            filterEnv.noteOff();
        }
    }
}

void SynthVoice::reseedNoteFollowers() noexcept
{
    seedNoteFollowers (sanitised (params));
}

void SynthVoice::pitchWheelMoved (int value)
{
    // With a bend range of 2, wheel value 12288 gives (4096/8192) × 2 = 1 semitone. A non-finite
    // range gives no bend.
    bend = ((float) value - pitchWheelCentre) * (1.0f / pitchWheelCentre) * finiteOr (params.bendRange, 0.0f);
}

void SynthVoice::computeBlockValues() noexcept
{
    // Built field by field into zeroed storage, so that padding compares equal too.
    BlockInputs inputs {};
    inputs.rate = voiceSampleRate;
    inputs.velocity = velocity;
    inputs.noteFrequency = noteFrequency;
    inputs.bend = bend;
    inputs.modAmtB = modAmtBFollower;
    inputs.shapeExponent = shapeExponentFollower;
    inputs.rateBoost = rateBoost;
    inputs.noteNumber = noteNumber;
    inputs.accent = accent;
    // Both structs are zero-filled before their fields are set, so memcmp cannot differ on padding
    // alone.
    const bool sameInputs = blockInputsKnown && std::memcmp (&inputs, &blockInputs, sizeof (inputs)) == 0;
    // The parameters are copied to blockParams even when unchanged, so the next comparison is
    // against what was last seen. A block returns early only when both the inputs and the
    // parameters match.
    if (paramsTouched)
    {
        // Copied and compared byte for byte: equal bytes are equal fields.
        paramsTouched = false;
        const bool sameParams = blockInputsKnown && std::memcmp (&params, &blockParams, sizeof (params)) == 0;
        std::memcpy (&blockParams, &params, sizeof (params));
        if (sameInputs && sameParams)
            return;
    }
    else if (sameInputs)
    {
        return;
    }
    std::memcpy (&blockInputs, &inputs, sizeof (inputs));
    blockInputsKnown = true;

    const VoiceParams p = sanitised (params);
    const double rate = voiceSampleRate;
    auto& b = block;

    // With accentAmt 0.5, an accented note multiplies drive and filter envelope amount by 1.5.
    b.accentFactor = accent ? 1.0f + p.accentAmt : 1.0f;
    const float driveDb = b.accentFactor * p.drive;
    // Eight voices run this every block; the transcendental ones are recomputed only when
    // their input moves.
    b.driveGain = memos.driveGain (driveDb, decibelsToGain);
    // Velocity scales the filter envelope amount from half, at velocity 0, to full, at velocity 1.
    b.envAmount = (velocity * 0.5f + 0.5f) * p.filtEnvAmt * b.accentFactor;
    b.gainTarget = memos.gainTarget (p.gain, decibelsToGain);
    b.level = std::max (p.modLevel, 0.0f);
    // With resonance 4 and resComp 1, the gain is 1/(0.4 + 1), about 0.714. A resComp of 0 or
    // below leaves the gain at 1.
    b.resCompGain = p.resComp > 0.0f ? 1.0f / (std::max (p.resonance, 0.0f) * p.resComp * 0.1f + 1.0f) : 1.0f;

    // A glide of 0 ms gives a coefficient of 1, which jumps in one sample. 50 ms at 48 kHz gives 1
    // − exp(−1/2400), about 0.000417.
    b.glideCoeff = memos.glideCoeff (p.glideMs, [rate] (float ms) {
        return ms > 0.0f ? (float) (1.0 - std::exp (-1.0 / (rate * std::min (std::max (ms / 1000.0f, minGlideSeconds), maxGlideSeconds))))
                         : 1.0f;
    });
    const auto semitones = [] (float st) { return std::exp2 (st / 12.0f); };
    // A PitchShift of 12 with no bend doubles the note frequency. Bend and shift multiply.
    b.pitchBase = memos.shiftRatio (p.PitchShift, semitones) * noteFrequency * memos.bendRatio (bend, semitones);

    // Targets outside 1..3 are treated as off.
    b.lfoTarget = p.lfoTarget >= lfoPitch && p.lfoTarget <= lfoPulseWidth ? p.lfoTarget : lfoOff;
    b.lfoDepth = p.lfoDepth;
    b.pulseWidth = p.pulseWidth;
    b.oscMix = std::clamp (p.oscMix, 0.0f, 1.0f);

    b.cutoff = p.cutoff;
    b.focusExponent = p.harmonicFocus - neutralFocus;
    b.focusActive = p.harmonicFocus != neutralFocus;
    b.targetQ = std::clamp (p.resonance, minQ, maxQ);
    b.filterMode = std::clamp (p.filterType, 0, VoiceFilter::numModes - 1);

    b.modDepth = std::clamp (p.modDepth, 0.0f, 1.0f);
    b.modDestination = std::clamp (p.modDestination, 0, numModDestinations - 1);
    b.panBase = std::clamp (p.modPan, -1.0f, 1.0f);
    b.modActive = b.modDepth > modDepthThreshold;
    // The two sides are filtered separately only with at least two unison voices and a non-zero
    // spread.
    b.stereoImage = p.unisonCount >= 2 && p.unisonSpread != 0.0f;

    modOsc.setShape (p.modWaveform);
    lfo.setShape (p.lfoWave);
    modOsc.setRate (p.modSpeed, rate);
    const float keyFollow = std::clamp (p.modKeyFollow, 0.0f, 1.0f);
    const bool synced = p.modSync && p.bpm > 0.0f;
    // Sync first picks the nearest tempo division, then key follow scales it: note 72 with full
    // key follow doubles the rate. The increment is recomputed from the clamped rate, because it
    // replaces what setRate derived.
    if (synced || keyFollow > 0.0f)
    {
        float hz = synced ? syncedRate (modOsc.rate, p.bpm) : modOsc.rate;
        if (keyFollow > 0.0f)
            hz *= std::exp2 (((float) noteNumber - keyFollowCentre) / 12.0f * keyFollow);
        modOsc.rate = std::clamp (hz, minFollowedRate, maxFollowedRate);
        modOsc.increment = (float) (modOsc.rate / rate);
    }
    b.modIncrement = modOsc.increment;
    b.rateCurveActive = rateBoost > 0.0f;

    b.modAmtB = std::clamp (p.modAmtB, 0.0f, 1.0f);
    b.modDestB = std::clamp (p.modDestB, 0, numDestB - 1);
    // B stays active while its follower is still above the threshold, so turning its amount to 0
    // fades B out instead of cutting it.
    b.modBActive = b.modDestB != destBOff && (b.modAmtB > modDepthThreshold || modAmtBFollower > modDepthThreshold);
    b.modRuns = b.modActive || b.modBActive;
    const float shape = std::clamp (p.modShape, 0.0f, 1.0f);
    b.shapeExponent = memos.shapeExponent (shape, [] (float s) { return s > 0.0f ? std::exp2 (-shapeOctaves * s) : 1.0f; });
    // Shaping keeps running until the follower settles back near an exponent of 1, even after the
    // setting returns to 0.
    b.shapeActive = shape > 0.0f || std::abs (shapeExponentFollower - 1.0f) > shapeSettled;
    const float slewSeconds = std::clamp (p.modSlew, 0.0f, 1.0f) * maxSlewSeconds;
    b.slewActive = slewSeconds > 0.0f;
    b.slewCoeff = memos.slewCoeff (slewSeconds, [rate] (float s) { return s > 0.0f ? (float) (1.0 - std::exp (-1.0 / (rate * s))) : 1.0f; });
    // setTime runs only when the decay time changes, so a running decay is not disturbed every
    // block.
    if (! (p.modDecayMs == memos.modDecayMs))
    {
        memos.modDecayMs = p.modDecayMs;
        modDecay.setTime (p.modDecayMs, rate);
    }

    // Envelope times are given in ms and passed on in seconds.
    ampEnv.setParameters (p.ampAttack * 0.001f, p.ampDecay * 0.001f, p.ampSustain, p.ampRelease * 0.001f);
    ampEnv.setCurve (true, p.transientGravity);
    filterEnv.setParameters (p.filtAttack * 0.001f, p.filtDecay * 0.001f, p.filtSustain, p.filtRelease * 0.001f);
    filterEnv.setCurve (false, 1.0f);

    OscillatorBank::Settings s;
    s.unisonCount = p.unisonCount;
    s.wave1 = p.osc1Wave;
    s.wave2 = p.osc2Wave;
    s.detuneCents = p.detuneCents;
    s.unisonDetune = p.unisonDetune;
    s.unisonSpread = p.unisonSpread;
    s.sync = p.oscSync;
    // Reconfiguring only on a real change keeps the oscillators from being rebuilt every block.
    if (! sameSettings (s, oscillatorSettings))
    {
        oscillatorSettings = s;
        oscillators.configure (s);
    }

    if (focusExponentCached != b.focusExponent)
    {
        focusExponentCached = b.focusExponent;
        // −1 never equals a playing frequency, so cutoffTarget recomputes the focus factor on its
        // next call.
        focusFrequency = -1.0f;
    }
}

//==============================================================================
forcedinline SynthVoice::Modulation SynthVoice::stepModulators() noexcept
{
    Modulation m;
    // The LFO advances even when it has no target, so its phase keeps running for when one is
    // chosen.
    lfo.advance();
    if (block.lfoTarget != lfoOff)
        m.lfo = lfo.value();
    if (block.modBActive)
        modAmtBFollower += (block.modAmtB - modAmtBFollower) * followerCoeff;
    if (block.rateCurveActive)
    {
        // A boost of 3 runs the mod oscillator at four times its increment. The boost snaps to 0
        // below the floor, and computeBlockValues then turns the curve off.
        modOsc.increment = block.modIncrement * (1.0f + rateBoost);
        rateBoost = rateBoost > rateBoostFloor ? rateBoost * rateBoostKeep : 0.0f;
    }
    modOsc.advance();
    if (block.modRuns)
    {
        float v = modOsc.value();
        if (block.shapeActive)
        {
            shapeExponentFollower += (block.shapeExponent - shapeExponentFollower) * followerCoeff;
            // Shaping keeps the sign: an exponent of 0.5 maps 0.25 to 0.5 and −0.25 to −0.5.
            v = std::copysign (std::pow (std::abs (v), shapeExponentFollower), v);
        }
        if (block.slewActive)
            v = modSlewed += (v - modSlewed) * block.slewCoeff;
        else
            modSlewed = v;
        m.mod = v;
    }
    m.decayNow = modDecay.next();
    return m;
}

forcedinline void SynthVoice::stepPitch (const Modulation& m) noexcept
{
    float octaves = 0.0f;
    if (block.lfoTarget == lfoPitch)
        octaves += block.lfoDepth * vibratoSemitonesPerDepth * m.lfo / 12.0f;
    if (block.modActive && block.modDestination == modPitch)
        octaves += block.modDepth * modPitchCentsPerDepth * m.mod / 1200.0f;
    if (block.modBActive && block.modDestB == destBPitch)
        octaves += modAmtBFollower * modPitchCentsPerDepth * m.mod / 1200.0f;
    const float target = octaves != 0.0f ? block.pitchBase * std::exp2 (octaves) : block.pitchBase;
    // Glides toward the modulated target with the block's coefficient; a coefficient of 1 lands on
    // the target in one sample.
    currentFrequency += (target - currentFrequency) * block.glideCoeff;
}

forcedinline void SynthVoice::stepPulseWidth (float lfoValue) noexcept
{
    float target = block.pulseWidth;
    if (block.lfoTarget == lfoPulseWidth)
        target = std::clamp (lfoValue * block.lfoDepth * lfoPulseWidthPerDepth + block.pulseWidth, minLfoPulseWidth, maxLfoPulseWidth);
    pulseWidthFollower += (target - pulseWidthFollower) * pulseWidthCoeff;
}

forcedinline float SynthVoice::cutoffTarget (const Modulation& m, float filterEnvLevel) noexcept
{
    // A cutoff that is NaN or not above 0 fails this test and gives the 20 Hz floor.
    if (! (block.cutoff > 0.0f))
        return minCutoff;

    float c = block.cutoff;
    if (block.focusActive)
    {
        // Inverse key tracking; only recomputed while the pitch moves.
        if (currentFrequency != focusFrequency)
        {
            focusFrequency = currentFrequency;
            // With focus 1 (exponent 0.5) at 880 Hz, the factor is 0.5^0.5, about 0.707. Notes
            // below 40 Hz are treated as 40 Hz.
            focusFactor = std::pow (focusReference / std::max (currentFrequency, focusMinFrequency), block.focusExponent);
        }
        c *= focusFactor;
    }

    float octaves = 0.0f;
    if (block.lfoTarget == lfoCutoff)
        octaves += m.lfo * block.lfoDepth * lfoCutoffOctavesPerDepth;
    if (block.modActive && block.modDestination == modCutoff)
        octaves += modCutoffOctavesPerDepth * block.modDepth * m.mod;
    if (block.modBActive && block.modDestB == destBCutoff)
        octaves += modCutoffOctavesPerDepth * modAmtBFollower * m.mod;
    if (block.envAmount != 0.0f)
        octaves += filterEnvLevel * block.envAmount / 12.0f;
    if (octaves != 0.0f)
        c *= std::exp2 (octaves);

    return std::clamp (c, minCutoff, maxCutoff);
}

forcedinline void SynthVoice::stepFilterFollowers (float cutoffTargetHz) noexcept
{
    targetCutoff = cutoffTargetHz;
    targetQ = block.targetQ;
    smoothedCutoff += (targetCutoff - smoothedCutoff) * followerCoeff;
    smoothedQ += (targetQ - smoothedQ) * followerCoeff;
}

forcedinline float SynthVoice::filterTuning() noexcept
{
    // The cached tangent is recomputed only when the capped cutoff changes, so a settled follower
    // costs no tan per sample.
    const float hz = std::min (smoothedCutoff, maxCutoffShareOfRate * (float) voiceSampleRate);
    if (hz != tunedCutoff)
    {
        tunedCutoff = hz;
        tuning = std::tan (pi * hz / (float) voiceSampleRate);
    }
    return tuning;
}

forcedinline float SynthVoice::filterDamping() noexcept
{
    if (smoothedQ != dampedQ)
    {
        dampedQ = smoothedQ;
        // Damping is 1/Q, cached the same way as the tuning.
        damping = 1.0f / std::max (smoothedQ, minDampingQ);
    }
    return damping;
}

//==============================================================================
void SynthVoice::renderNextBlock (juce::AudioBuffer<float>& out, int startSample, int numSamples)
{
    // A zero rate or an empty span leaves the output untouched and advances no state.
    if (voiceSampleRate <= 0.0 || numSamples <= 0)
        return;

    computeBlockValues();

    int done = 0;
    if (stealFadeRemaining > 0)
    {
        // Each fade sample decrements stealFadeRemaining inside renderFullChain, so the fade ends
        // within this span exactly when its count runs out.
        done = std::min (stealFadeRemaining, numSamples);
        renderFullChain (out, startSample, done);
        voiceClock += done;
        if (stealFadeRemaining <= 0)
        {
            // The next note resets the filter: what the fade left for it goes through first.
            filterDeferred();
            finishStealFade();
        }
    }
    if (done < numSamples)
        renderSpan (out, startSample + done, numSamples - done);

    noteUnrendered = false;
    // Once the amp envelope is idle with no note waiting, the voice gives its note back to the
    // pool. A pending start keeps it held.
    if (ampEnv.isIdle() && isVoiceActive() && ! pendingStart)
    {
        endNoteTag();
        clearCurrentNote();
        // The note is over: its values go with it, and the silent voice follows the shared ones.
        dropNoteValues();
    }
}

void SynthVoice::renderSpan (juce::AudioBuffer<float>& out, int startSample, int numSamples) noexcept
{
    if (! idleShortcut)
    {
        renderFullChain (out, startSample, numSamples);
        voiceClock += numSamples;
        return;
    }
    for (int done = 0; done < numSamples;)
    {
        // Cells are aligned to multiples of silentCell on voiceClock, so the silent or audible
        // choice is made only at cell boundaries. A cell that starts audible renders the full
        // chain to its end, even if the envelope goes idle inside it.
        const int intoCell = (int) (voiceClock % silentCell);
        if (intoCell == 0)
        {
            silentCellRunning = ampEnv.isIdle();
            if (silentCellRunning)
            {
                const bool steady = silentControlIsSteady();
                // The one-call shortcut needs the whole cell inside this span; otherwise an anchor
                // is taken and the cell is worked off piece by piece.
                if (steady && numSamples - done >= silentCell)
                {
                    renderSilentCell();
                    voiceClock += silentCell;
                    done += silentCell;
                    continue;
                }
                anchorSilentState (steady);
            }
        }
        const int n = std::min (numSamples - done, silentCell - intoCell);
        if (silentCellRunning)
            renderSilent (n);
        else
            renderFullChain (out, startSample + done, n);
        voiceClock += n;
        done += n;
    }
}

// Each chunk first runs everything that moves with time alone (modulators, pitch,
// envelopes, followers: nothing in them hears the audio), then the audio itself. Every
// state still steps once per sample in the order of the chain.
void SynthVoice::renderFullChain (juce::AudioBuffer<float>& out, int startSample, int numSamples) noexcept
{
    // Stops denormal values from slowing the follower and filter decays.
    const juce::ScopedNoDenormals noDenormals;

    const int channels = out.getNumChannels();
    // Missing output channels become null, and the final add stage receives null for them.
    float* left = channels > 0 ? out.getWritePointer (0, startSample) : nullptr;
    float* right = channels > 1 ? out.getWritePointer (1, startSample) : nullptr;
    const BlockValues& b = block;
    const bool fading = stealFadeRemaining > 0;

    constexpr int chunk = OscillatorBank::maxChunk;
    alignas (32) float frequency[chunk], pulseWidth[chunk], oscMix[chunk];
    alignas (32) float tuning[chunk], damping[chunk], filterGain[chunk];
    alignas (32) float amplitude[chunk], shaperGain[chunk], panLeft[chunk], panRight[chunk];
    alignas (32) float sumLeft[chunk], sumRight[chunk];

    for (int done = 0; done < numSamples; done += chunk)
    {
        const int n = std::min (chunk, numSamples - done);

        // Never during a fade, whose gain must step down every sample.
        if (! fading && steadyShortcut && controlHoldsStill())
        {
            // A held note that nothing modulates: every control value is the same for the
            // whole chunk, as the per-sample steps below would leave it; only the free-running
            // phases move on.
            lfo.advanceBy (n);
            modOsc.advanceBy (n);
            const float decayNow = modDecay.nextBy (n);
            const float tune = filterTuning(), damp = filterDamping();
            panGainsFor (panFollower);
            std::fill_n (frequency, n, currentFrequency);
            std::fill_n (pulseWidth, n, pulseWidthFollower);
            std::fill_n (oscMix, n, oscMixFollower);
            std::fill_n (tuning, n, tune);
            std::fill_n (damping, n, damp);
            std::fill_n (filterGain, n, filterGainFor (tune, damp));
            // ampEnv.level was set to the sustain by controlHoldsStill, so this matches what
            // stepping would give.
            std::fill_n (amplitude, n, ampEnv.level * velocity * b.level * b.resCompGain);
            // No mod runs on this path, so the only amplitude modulation left is the mod decay.
            std::fill_n (shaperGain, n, decayNow * gainFollower * shaperDrive);
            std::fill_n (panLeft, n, panGainLeft);
            std::fill_n (panRight, n, panGainRight);
        }
        else
        {
            for (int i = 0; i < n; ++i)
            {
                const Modulation m = stepModulators();
                stepPitch (m);
                stepPulseWidth (m.lfo);
                oscMixFollower += (b.oscMix - oscMixFollower) * followerCoeff;
                frequency[i] = currentFrequency;
                pulseWidth[i] = pulseWidthFollower;
                oscMix[i] = oscMixFollower;

                stepFilterFollowers (cutoffTarget (m, filterEnv.next()));
                tuning[i] = filterTuning();
                damping[i] = filterDamping();
                filterGain[i] = filterGainFor (tuning[i], damping[i]);

                amplitude[i] = ampEnv.next() * velocity * b.level * b.resCompGain;

                float amplitudeMod = 1.0f;
                float panTarget = b.panBase;
                if (b.modActive)
                {
                    if (b.modDestination == modAmp)
                        amplitudeMod = (m.mod + 1.0f) * 0.5f * b.modDepth + (1.0f - b.modDepth);
                    else if (b.modDestination == modPan)
                        panTarget = std::clamp (b.modDepth * m.mod + b.panBase, -1.0f, 1.0f);
                }
                if (b.modBActive)
                {
                    if (b.modDestB == destBAmp)
                        amplitudeMod *= (m.mod + 1.0f) * 0.5f * modAmtBFollower + (1.0f - modAmtBFollower);
                    else if (b.modDestB == destBPan)
                        panTarget = std::clamp (panTarget + modAmtBFollower * m.mod, -1.0f, 1.0f);
                }
                amplitudeMod *= m.decayNow;
                gainFollower += (b.gainTarget - gainFollower) * followerCoeff;
                if (fading)
                {
                    // The fade is linear and never goes below 0.
                    stealFadeGain = std::max (0.0f, stealFadeGain - stealFadeStep);
                    --stealFadeRemaining;
                    amplitudeMod *= stealFadeGain;
                }
                shaperGain[i] = amplitudeMod * gainFollower * shaperDrive;

                panFollower += (panTarget - panFollower) * followerCoeff;
                panGainsFor (panFollower);
                panLeft[i] = panGainLeft;
                panRight[i] = panGainRight;
            }
        }

        // Oscillators and unison: a stereo pair, one side per filter when the image is wide.
        oscillators.process (frequency, pulseWidth, oscMix, sumLeft, sumRight, n);

        // Drive, filter, then the shaper and pan. A wide image takes each side through its own
        // drive and filter, so the filter acts on the whole image. At twice the rate the drive
        // and shaper run with the filter, sample by sample; plain, they hold no state and run
        // over the whole chunk at once.
        if (stagesDoubled)
        {
            if (! b.stereoImage)
                voicestages::mixToMono (sumLeft, sumRight, n);
            // Seeds the doubled stages with the chunk's first sample at half the drive gain.
            // Without a wide image, the right stage is seeded from the left input.
            if (stagesStartPending)
            {
                stages.start (sumLeft[0], b.driveGain * 0.5f);
                stagesRight.start (b.stereoImage ? sumRight[0] : sumLeft[0], b.driveGain * 0.5f);
            }
        }
        else if (b.stereoImage)
            voicestages::driveStereo (sumLeft, sumRight, b.driveGain, n);
        else
            voicestages::driveMono (sumLeft, sumRight, b.driveGain, n);
        // Cleared on both paths, so the seed happens only once per note.
        stagesStartPending = false;

        // When deferChunk takes the chunk, it is neither filtered nor added to the output here.
        if (deferred.active
            && deferChunk (startSample + done, n, sumLeft, sumRight, tuning, damping, filterGain, amplitude, shaperGain, panLeft, panRight))
            continue;

        filterChunk (sumLeft, sumRight, tuning, damping, filterGain, amplitude, shaperGain, b.driveGain, n, b.filterMode,
                     b.stereoImage);
        // The output pointers move with the chunk. A missing channel stays null.
        float* outLeft = left != nullptr ? left + done : nullptr;
        float* outRight = right != nullptr ? right + done : nullptr;
        if (stagesDoubled)
            voicestages::panAndAdd (sumLeft, sumRight, panLeft, panRight, n, b.stereoImage, outLeft, outRight);
        else
            voicestages::shapeAndAdd (sumLeft, sumRight, amplitude, shaperGain, panLeft, panRight, n, b.stereoImage,
                                      outLeft, outRight);
    }
}

void SynthVoice::filterChunk (float* left, float* right, const float* tuning, const float* damping, const float* gain,
                              const float* amplitude, const float* shaperGain, float driveGain, int numSamples, int mode,
                              bool stereo) noexcept
{
    const FilterLane lanes[2] = { { &filter, left, tuning, damping, gain, &stages, amplitude, shaperGain, driveGain },
                                  { &filterRight, right, tuning, damping, gain, &stagesRight, amplitude, shaperGain, driveGain } };
    // Each side alone, as the pool's lanes run them.
    runFilterLanes (&lanes[0], 1, numSamples, mode, stagesDoubled);
    if (stereo)
    {
        runFilterLanes (&lanes[1], 1, numSamples, mode, stagesDoubled);
        return;
    }
    // Ready for the spread to open without a jump.
    filterRight = filter;
    stagesRight = stages;
}

forcedinline float SynthVoice::filterGainFor (float g, float k) noexcept
{
    // VoiceFilter::gainFor is called only when tuning or damping changed since the last call.
    if (g != gainTuning || k != gainDamping)
    {
        gainTuning = g;
        gainDamping = k;
        gainValue = VoiceFilter::gainFor (g, k);
    }
    return gainValue;
}

forcedinline void SynthVoice::panGainsFor (float pan) noexcept
{
    if (pan != pannedAt)
    {
        pannedAt = pan;
        // Equal-power pan: centre gives about 0.707 on each side, +1 gives left 0 and right 1, and
        // the squares always sum to 1.
        panGainLeft = std::sqrt ((1.0f - pan) * 0.5f);
        panGainRight = std::sqrt ((1.0f + pan) * 0.5f);
    }
}

//==============================================================================
// True when one more per-sample step would leave every control value where it is: the
// envelopes hold their sustain (or the filter envelope is idle), no LFO or mod target is
// engaged, the mod decay is off or over, and every follower is as close to its target as
// float steps get. Puts the envelope levels where their next step would.
bool SynthVoice::controlHoldsStill() noexcept
{
    const BlockValues& b = block;
    // Any running LFO target, mod, rate curve or live mod decay moves a control every sample.
    if (b.lfoTarget != lfoOff || b.modRuns || b.rateCurveActive || (modDecay.active && modDecay.enabled))
        return false;
    if (ampEnv.stage != VoiceEnvelope::sustainStage)
        return false;
    const bool filterHeld = filterEnv.stage == VoiceEnvelope::sustainStage;
    if (! filterHeld && ! filterEnv.isIdle())
        return false;

    const auto still = [] (float value, float target, float coeff) { return value + (target - value) * coeff == value; };
    const float envLevel = filterHeld ? filterEnv.sustain : 0.0f;
    // The cutoff target is computed with zero modulation and the held filter-envelope level, as a
    // per-sample step with nothing modulating would compute it.
    const float cutoff = cutoffTarget (Modulation {}, envLevel);
    if (! (still (currentFrequency, b.pitchBase, b.glideCoeff) && still (pulseWidthFollower, b.pulseWidth, pulseWidthCoeff)
           && still (oscMixFollower, b.oscMix, followerCoeff) && still (gainFollower, b.gainTarget, followerCoeff)
           && still (panFollower, b.panBase, followerCoeff) && still (smoothedCutoff, cutoff, followerCoeff)
           && still (smoothedQ, b.targetQ, followerCoeff)))
        return false;

    // Snaps the envelope levels to the sustain, where their next step would leave them.
    ampEnv.level = ampEnv.sustain;
    if (filterHeld)
        filterEnv.level = filterEnv.sustain;
    targetCutoff = cutoff;
    targetQ = b.targetQ;
    return true;
}

bool SynthVoice::silentControlIsSteady() const noexcept
{
    // Only motion that changes pitch or cutoff matters here: a silent voice has no amplitude or
    // pan to keep exact.
    const bool lfoMoves = block.lfoTarget != lfoOff && block.lfoDepth != 0.0f;
    const bool modMoves = (block.modActive && (block.modDestination == modPitch || block.modDestination == modCutoff))
                       || (block.modBActive && (block.modDestB == destBPitch || block.modDestB == destBCutoff))
                       || block.rateCurveActive;
    const bool envelopeMoves = ! filterEnv.isIdle() && block.envAmount != 0.0f;
    // The focus factor follows the gliding pitch, so it moves until the glide reaches the base
    // pitch.
    const bool focusMoves = block.focusActive && currentFrequency != block.pitchBase;
    return ! (lfoMoves || modMoves || envelopeMoves || focusMoves);
}

SynthVoice::SilentInputs SynthVoice::silentInputs() noexcept
{
    const BlockValues& b = block;
    SilentInputs in;
    in.pitchBase = b.pitchBase;
    in.glideCoeff = b.glideCoeff;
    // With the LFO on pulse width but not moving, the stepped path's target is the width clamped
    // into 0.1..0.9; this mirrors it.
    in.pulseWidthTarget = b.lfoTarget == lfoPulseWidth ? std::clamp (b.pulseWidth, minLfoPulseWidth, maxLfoPulseWidth) : b.pulseWidth;
    in.oscMix = b.oscMix;
    in.cutoffTarget = cutoffTarget (Modulation {}, filterEnv.level);
    in.q = b.targetQ;
    in.gain = b.gainTarget;
    in.pan = b.panBase;
    in.lfoIncrement = lfo.increment;
    in.modIncrement = modOsc.increment;
    // The setting, not whether the decay still runs: it may run out inside a cell.
    in.decayMultiplier = modDecay.enabled ? modDecay.multiplier : 0.0f;
    return in;
}

void SynthVoice::anchorSilentState (bool steady) noexcept
{
    auto& a = silentAnchor;
    a.elapsed = 0;
    a.frequencySum = 0.0;
    a.steady = steady;
    // Records everything the silent path later recomputes from: phases, settings, inputs,
    // modulators and follower values.
    oscillators.getPhases (a.phases);
    a.settings = oscillatorSettings;
    a.inputs = silentInputs();
    a.lfo = lfo;
    a.modOsc = modOsc;
    a.modDecay = modDecay;
    a.frequency = currentFrequency;
    a.pulseWidth = pulseWidthFollower;
    a.oscMix = oscMixFollower;
    a.cutoff = smoothedCutoff;
    a.q = smoothedQ;
    a.gain = gainFollower;
    a.pan = panFollower;
}

// A whole silent cell in one call with nothing moving (an idle instrument's every block): what
// renderSilent computes from an anchor taken at the cell's start, worked on the state itself,
// since the anchor would only be copied out and back.
void SynthVoice::renderSilentCell() noexcept
{
    const BlockValues& b = block;
    constexpr int n = silentCell;
    const float pulseWidthTarget = b.lfoTarget == lfoPulseWidth ? std::clamp (b.pulseWidth, minLfoPulseWidth, maxLfoPulseWidth)
                                                                : b.pulseWidth;
    const float cutoffAtStart = cutoffTarget (Modulation {}, filterEnv.level);

    lfo.skip (n);
    modOsc.skip (n);
    modDecay.skip (n);
    // The filter envelope has no closed form here, so it is stepped once per sample.
    if (! filterEnv.isIdle())
        for (int i = 0; i < n; ++i)
            filterEnv.next();

    // Sets the frequency at the cell's end and returns the frequency sum, whose mean advances the
    // oscillators.
    const double frequencySum = glideFor (currentFrequency, n);
    pulseWidthFollower = followFor (pulseWidthFollower, pulseWidthTarget, pulseWidthCoeff, n);
    oscMixFollower = followFor (oscMixFollower, b.oscMix, followerCoeff, n);
    targetCutoff = cutoffAtStart;
    targetQ = b.targetQ;
    smoothedCutoff = followFor (smoothedCutoff, targetCutoff, followerCoeff, n);
    smoothedQ = followFor (smoothedQ, targetQ, followerCoeff, n);
    gainFollower = followFor (gainFollower, b.gainTarget, followerCoeff, n);
    panFollower = followFor (panFollower, b.panBase, followerCoeff, n);
    oscillators.advance (n, frequencySum / n);
}

// The glide toward a fixed target over n samples from `start`: where it ends, and the sum of the
// frequencies it passed through (geometric).
double SynthVoice::glideFor (double start, int n) noexcept
{
    const double target = block.pitchBase;
    const double keep = 1.0 - (double) block.glideCoeff;
    if (keep > 0.0 && start != target)
    {
        const double keepN = std::pow (keep, (double) n);
        currentFrequency = (float) (target + (start - target) * keepN);
        // With start 100, target 200, keep 0.5 and n 2, the steps pass through 150 and 175, sum
        // 325. The formula gives 400 − 100 × 0.5 × 0.75 / 0.5 = 325.
        return n * target + (start - target) * keep * (1.0 - keepN) / (1.0 - keep);
    }
    // A coefficient of 1, or a start already on target, holds the target for all n samples.
    currentFrequency = (float) target;
    return n * target;
}

// A silent voice adds nothing to the output; only what a later note can hear of its
// state is carried forward: oscillator, LFO and mod phases, the filter's cutoff and Q
// followers, the pulse-width follower and the glide. The filter integrators, the DC
// blocker and the other followers are reset by the next note. Everything here is computed
// from the anchor, over all the samples since it, so it does not matter how they were cut up.
void SynthVoice::renderSilent (int numSamples) noexcept
{
    const BlockValues& b = block;
    auto& a = silentAnchor;

    // A setting moved (a block boundary under automation): carry on from where things stand.
    // The stepped path only takes the oscillator phases, gain and pan from the anchor.
    const bool steadyNow = silentControlIsSteady();
    // A steady anchor compares all its inputs; a stepped anchor only uses gain and pan in closed
    // form, so only those are compared.
    const bool moved = a.steady ? ! (silentInputs() == a.inputs)
                                : b.gainTarget != a.inputs.gain || b.panBase != a.inputs.pan;
    if ((a.steady && ! steadyNow) || moved || ! sameSettings (a.settings, oscillatorSettings))
        anchorSilentState (a.steady && steadyNow);

    // Elapsed counts every sample since the anchor, so each piece recomputes the totals over the
    // whole run.
    a.elapsed += numSamples;
    const int n = a.elapsed;
    double frequencySum = 0.0;

    if (a.steady)
    {
        lfo = a.lfo;
        lfo.skip (n);
        modOsc = a.modOsc;
        modOsc.skip (n);
        modDecay = a.modDecay;
        modDecay.skip (n);
        if (! filterEnv.isIdle())
            for (int i = 0; i < numSamples; ++i)
                filterEnv.next();

        frequencySum = glideFor (a.frequency, n);

        pulseWidthFollower = followFor (a.pulseWidth, a.inputs.pulseWidthTarget, pulseWidthCoeff, n);
        oscMixFollower = followFor (a.oscMix, b.oscMix, followerCoeff, n);
        targetCutoff = a.inputs.cutoffTarget;
        targetQ = b.targetQ;
        smoothedCutoff = followFor (a.cutoff, targetCutoff, followerCoeff, n);
        smoothedQ = followFor (a.q, targetQ, followerCoeff, n);
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const Modulation m = stepModulators();
            stepPitch (m);
            // The frequency sum lives in the anchor, so it accumulates across the pieces of a
            // cell.
            a.frequencySum += currentFrequency;
            stepPulseWidth (m.lfo);
            oscMixFollower += (b.oscMix - oscMixFollower) * followerCoeff;
            stepFilterFollowers (cutoffTarget (m, filterEnv.next()));
        }
        frequencySum = a.frequencySum;
    }

    gainFollower = followFor (a.gain, b.gainTarget, followerCoeff, n);
    panFollower = followFor (a.pan, b.panBase, followerCoeff, n);
    // The phases are restored to the anchor's and advanced over all elapsed samples at the mean
    // frequency, so the split of a cell into pieces changes nothing.
    oscillators.setPhases (a.phases);
    oscillators.advance (n, frequencySum / n);
}
