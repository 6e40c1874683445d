/*
 * Names every automatable parameter, gives the counts that size loops over them, and lists the
 * groups hosts file them under. Each identifier string is used three ways: by the layout that
 * createParameterLayout builds, by lookups such as the processor's cached value pointers, and as a
 * key written to session and preset files, so a changed spelling leaves saved values unmatched.
 * effectControl and all() are indexed views of the same list. The first covers the 12 × 4 generic
 * effect controls and the second returns every key in host order. New parameters go after the
 * legacy 123, so hosts that address parameters by position keep their mapping.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Parameter identifiers. They double as the keys of the session and preset files.
namespace ParamIDs
{
    // Keys are matched as exact, case-sensitive strings. Renaming one means values stored under
    // the old name in existing files are no longer found.
    inline const juce::String gain { "gain" };
    inline const juce::String osc1Wave { "osc1Wave" };
    inline const juce::String osc2Wave { "osc2Wave" };
    inline const juce::String pulseWidth { "pulseWidth" };
    inline const juce::String oscMix { "oscMix" };
    inline const juce::String detuneCents { "detuneCents" };
    inline const juce::String cutoff { "cutoff" };
    inline const juce::String resonance { "resonance" };
    inline const juce::String drive { "drive" };
    inline const juce::String filtEnvAmt { "filtEnvAmt" };
    inline const juce::String ampAttack { "ampAttack" };
    inline const juce::String ampDecay { "ampDecay" };
    inline const juce::String ampSustain { "ampSustain" };
    inline const juce::String ampRelease { "ampRelease" };
    inline const juce::String ampDrive { "ampDrive" };
    inline const juce::String filtAttack { "filtAttack" };
    inline const juce::String filtDecay { "filtDecay" };
    inline const juce::String filtSustain { "filtSustain" };
    inline const juce::String filtRelease { "filtRelease" };
    inline const juce::String pitch { "pitch" };
    inline const juce::String glide { "glide" };
    inline const juce::String glideMs { "glideMs" };
    inline const juce::String bendRange { "bendRange" };
    inline const juce::String lfoWave { "lfoWave" };
    inline const juce::String lfoRate { "lfoRate" };
    inline const juce::String lfoSpeed { "lfoSpeed" };
    inline const juce::String lfoDepth { "lfoDepth" };
    inline const juce::String lfoDest { "lfoDest" };
    inline const juce::String lfoTarget { "lfoTarget" };
    inline const juce::String accentAmt { "accentAmt" };
    inline const juce::String chorusMix { "chorusMix" };
    inline const juce::String chorusRate { "chorusRate" };
    inline const juce::String chorusDepth { "chorusDepth" };
    inline const juce::String bpm { "bpm" };
    inline const juce::String delayTime { "delayTime" };
    inline const juce::String delayFeedback { "delayFeedback" };
    inline const juce::String delayMix { "delayMix" };
    inline const juce::String transientGravity { "transientGravity" };
    inline const juce::String harmonicFocus { "harmonicFocus" };
    inline const juce::String phaseMemory { "phaseMemory" };
    inline const juce::String resComp { "resComp" };
    inline const juce::String fxEnabled { "fxEnabled" };
    inline const juce::String distDrive { "distDrive" };
    inline const juce::String distMix { "distMix" };
    inline const juce::String bitDepth { "bitDepth" };
    inline const juce::String bitRateDivide { "bitRateDivide" };
    inline const juce::String fxLow { "fxLow" };
    inline const juce::String fxMid { "fxMid" };
    inline const juce::String fxHigh { "fxHigh" };
    inline const juce::String fxLowXover { "fxLowXover" };
    inline const juce::String fxHighXover { "fxHighXover" };
    inline const juce::String modWaveform { "modWaveform" };
    inline const juce::String modDestination { "modDestination" };
    inline const juce::String modDepth { "modDepth" };
    inline const juce::String modSpeed { "modSpeed" };
    inline const juce::String modDecayMs { "modDecayMs" };
    inline const juce::String modPan { "modPan" };
    inline const juce::String modLevel { "modLevel" };
    // This is the only key here that starts with a capital letter, and it must keep that spelling
    // for files already saved with it.
    inline const juce::String PitchShift { "PitchShift" };
    inline const juce::String masterVolume { "masterVolume" };
    inline const juce::String filterType { "filterType" };
    inline const juce::String oscSync { "oscSync" };
    inline const juce::String unisonCount { "unisonCount" };
    inline const juce::String unisonDetune { "unisonDetune" };
    inline const juce::String unisonSpread { "unisonSpread" };
    inline const juce::String eqLow { "eqLow" };
    inline const juce::String eqMid { "eqMid" };
    inline const juce::String eqHigh { "eqHigh" };
    inline const juce::String eqLowPass { "eqLowPass" };
    inline const juce::String eqHighPass { "eqHighPass" };
    inline const juce::String monoLowBand { "monoLowBand" };
    inline const juce::String monoHighBand { "monoHighBand" };
    inline const juce::String lpKnobMonoStereoMode { "lpKnobMonoStereoMode" };
    inline const juce::String hpKnobMonoStereoMode { "hpKnobMonoStereoMode" };
    inline const juce::String midiDelay { "midiDelay" };
    // Generic effect controls are named fx, then the effect type index, then _p, then the control
    // index. Effect indices follow ParamGroups::effects, so fx7_p2 is the third control of the
    // Flanger and fx0_p0 the first of the Reverb. Twelve effects of four controls give 48 keys.
    inline const juce::String fx0_p0 { "fx0_p0" };
    inline const juce::String fx0_p1 { "fx0_p1" };
    inline const juce::String fx0_p2 { "fx0_p2" };
    inline const juce::String fx0_p3 { "fx0_p3" };
    inline const juce::String fx1_p0 { "fx1_p0" };
    inline const juce::String fx1_p1 { "fx1_p1" };
    inline const juce::String fx1_p2 { "fx1_p2" };
    inline const juce::String fx1_p3 { "fx1_p3" };
    inline const juce::String fx2_p0 { "fx2_p0" };
    inline const juce::String fx2_p1 { "fx2_p1" };
    inline const juce::String fx2_p2 { "fx2_p2" };
    inline const juce::String fx2_p3 { "fx2_p3" };
    inline const juce::String fx3_p0 { "fx3_p0" };
    inline const juce::String fx3_p1 { "fx3_p1" };
    inline const juce::String fx3_p2 { "fx3_p2" };
    inline const juce::String fx3_p3 { "fx3_p3" };
    inline const juce::String fx4_p0 { "fx4_p0" };
    inline const juce::String fx4_p1 { "fx4_p1" };
    inline const juce::String fx4_p2 { "fx4_p2" };
    inline const juce::String fx4_p3 { "fx4_p3" };
    inline const juce::String fx5_p0 { "fx5_p0" };
    inline const juce::String fx5_p1 { "fx5_p1" };
    inline const juce::String fx5_p2 { "fx5_p2" };
    inline const juce::String fx5_p3 { "fx5_p3" };
    inline const juce::String fx6_p0 { "fx6_p0" };
    inline const juce::String fx6_p1 { "fx6_p1" };
    inline const juce::String fx6_p2 { "fx6_p2" };
    inline const juce::String fx6_p3 { "fx6_p3" };
    inline const juce::String fx7_p0 { "fx7_p0" };
    inline const juce::String fx7_p1 { "fx7_p1" };
    inline const juce::String fx7_p2 { "fx7_p2" };
    inline const juce::String fx7_p3 { "fx7_p3" };
    inline const juce::String fx8_p0 { "fx8_p0" };
    inline const juce::String fx8_p1 { "fx8_p1" };
    inline const juce::String fx8_p2 { "fx8_p2" };
    inline const juce::String fx8_p3 { "fx8_p3" };
    inline const juce::String fx9_p0 { "fx9_p0" };
    inline const juce::String fx9_p1 { "fx9_p1" };
    inline const juce::String fx9_p2 { "fx9_p2" };
    inline const juce::String fx9_p3 { "fx9_p3" };
    inline const juce::String fx10_p0 { "fx10_p0" };
    inline const juce::String fx10_p1 { "fx10_p1" };
    inline const juce::String fx10_p2 { "fx10_p2" };
    inline const juce::String fx10_p3 { "fx10_p3" };
    inline const juce::String fx11_p0 { "fx11_p0" };
    inline const juce::String fx11_p1 { "fx11_p1" };
    inline const juce::String fx11_p2 { "fx11_p2" };
    // This closes the legacy block. The keys from gain through fx11_p3 are the 123 whose host
    // order must not change.
    inline const juce::String fx11_p3 { "fx11_p3" };

    // The mod section's second destination, shape, slew, key follow, start phase, rate
    // curve, tempo sync and poly switch, appended after the effect controls so that the
    // first 123 keep their host order.
    inline const juce::String modShape { "modShape" };
    inline const juce::String modAmtB { "modAmtB" };
    inline const juce::String modDestB { "modDestB" };
    inline const juce::String modSlew { "modSlew" };
    inline const juce::String modKeyFollow { "modKeyFollow" };
    inline const juce::String modPhase { "modPhase" };
    inline const juce::String modRateCurve { "modRateCurve" };
    inline const juce::String modSync { "modSync" };
    // This is the ninth appended key, which takes numParameters from 123 to 132. A further
    // parameter goes after this line and raises numParameters as well.
    inline const juce::String modPoly { "modPoly" };

    // Name of the editor's Dest B box (its component ID); the parameter is modDestB.
    inline const juce::String modDestinationB { "modDestinationB" };

    // Only parameters are counted. modDestinationB above names an editor component, not a
    // parameter, so it is left out of 123 + 9 = 132.
    inline constexpr int numParameters = 132;
    // This is the position of the first appended key in host order. Positions below it are the
    // ones hosts may already have stored.
    inline constexpr int numLegacyParameters = 123; // host order before the mod section's nine
    // This must agree with the twelve entries of ParamGroups::effects and with the fx0 to fx11 key
    // prefixes. The processor sizes its control loops by FxWeb::numEffects over these same keys,
    // so the two counts must match.
    inline constexpr int numEffects = 12;
    // Four controls per effect give the flat index effect × 4 + control used by the processor's
    // control tables. Effect 2, control 3 sits at 11, and effect 11, control 3 sits at 47, the
    // last of 48.
    inline constexpr int numEffectControls = 4;

    // "fx" N "_p" M: control M of FX-web effect type N.
    juce::String effectControl (int effectIndex, int controlIndex);

    // All parameter identifiers in host order.
    const juce::StringArray& all();
}

// The groups hosts show the parameters in (VST3 units, LV2 groups). IDs are what hosts key
// a group by; names are what they show.
namespace ParamGroups
{
    // Both members point to string literals, which have static storage, so a Spec can be constexpr
    // and its strings stay valid for the whole run of the program.
    struct Spec
    {
        const char* id;
        const char* name;
    };

    // These are the top-level groups. fxWeb is the parent that the per-effect specs in effects sit
    // under.
    inline constexpr Spec oscillators { "oscillators", "Oscillators" };
    inline constexpr Spec filter { "filter", "Filter" };
    inline constexpr Spec ampEnvelope { "ampEnvelope", "Amp envelope" };
    inline constexpr Spec filterEnvelope { "filterEnvelope", "Filter envelope" };
    inline constexpr Spec mod { "mod", "Mod" };
    inline constexpr Spec lfo { "lfo", "LFO" };
    inline constexpr Spec voice { "voice", "Voice" };
    inline constexpr Spec fxWeb { "fxWeb", "FX web" };
    inline constexpr Spec globalFx { "globalFx", "Global FX" };
    inline constexpr Spec master { "master", "Master" };
    inline constexpr Spec sequencer { "sequencer", "Sequencer" };

    // One sub-group of the FX web per effect, in effect type order.
    inline constexpr Spec effects[] {
        { "fxReverb", "Reverb" }, { "fxDelay", "Delay" }, { "fxDistortion", "Distortion" },
        { "fxHalfTime", "HalfTime" }, { "fxStereoWidth", "StereoWidth" }, { "fxTimeStretch", "TimeStretch" },
        { "fxStutter", "Stutter" }, { "fxFlanger", "Flanger" }, { "fxBitcrush", "Bitcrush" },
        { "fxFreqShift", "FreqShift" }, { "fxRingMod", "RingMod" }, { "fxTapeStop", "TapeStop" },
    };
}

// Builds the complete parameter set. The processor calls it once, while constructing its value
// tree state, and looks ParamIDs keys up in that tree afterwards.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
