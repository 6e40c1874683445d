/*
 * Builds the processor's parameter list: ParamIDs::all names every ID in the same order
 * createParameterLayout adds them, and createParameterLayout walks the parameters in host order,
 * switching groups through GroupedLayout before each run of members. The add helpers differ only
 * in parameter class and attributes: plain floats, choices, ints, switches, stepped floats and
 * floats hidden from automation. GroupedLayout owns the open group and subgroup until the next
 * switch or finish() moves them into the layout, so the call order fixes both the host order and
 * the group tree.
 */
#include "core/Parameters.h"

#include "core/DiscreteFloatParameter.h"
#include "core/SwitchParameter.h"

namespace ParamIDs
{
// Gives "fx3_p2" for effect 3, control 2.
juce::String effectControl (int effectIndex, int controlIndex)
{
    return "fx" + juce::String (effectIndex) + "_p" + juce::String (controlIndex);
}

const juce::StringArray& all()
{
    // Built once on the first call (a function-local static, so concurrent first calls wait for
    // one initialisation) and kept for the life of the program; callers get a reference to it. Its
    // order matches the add calls in createParameterLayout, the four controls of each of the
    // twelve effects included.
    static const juce::StringArray ids {
        gain,
        osc1Wave,
        osc2Wave,
        pulseWidth,
        oscMix,
        detuneCents,
        cutoff,
        resonance,
        drive,
        filtEnvAmt,
        ampAttack,
        ampDecay,
        ampSustain,
        ampRelease,
        ampDrive,
        filtAttack,
        filtDecay,
        filtSustain,
        filtRelease,
        pitch,
        glide,
        glideMs,
        bendRange,
        lfoWave,
        lfoRate,
        lfoSpeed,
        lfoDepth,
        lfoDest,
        lfoTarget,
        accentAmt,
        chorusMix,
        chorusRate,
        chorusDepth,
        bpm,
        delayTime,
        delayFeedback,
        delayMix,
        transientGravity,
        harmonicFocus,
        phaseMemory,
        resComp,
        fxEnabled,
        distDrive,
        distMix,
        bitDepth,
        bitRateDivide,
        fxLow,
        fxMid,
        fxHigh,
        fxLowXover,
        fxHighXover,
        modWaveform,
        modDestination,
        modDepth,
        modSpeed,
        modDecayMs,
        modPan,
        modLevel,
        PitchShift,
        masterVolume,
        filterType,
        oscSync,
        unisonCount,
        unisonDetune,
        unisonSpread,
        eqLow,
        eqMid,
        eqHigh,
        eqLowPass,
        eqHighPass,
        monoLowBand,
        monoHighBand,
        lpKnobMonoStereoMode,
        hpKnobMonoStereoMode,
        midiDelay,
        fx0_p0,
        fx0_p1,
        fx0_p2,
        fx0_p3,
        fx1_p0,
        fx1_p1,
        fx1_p2,
        fx1_p3,
        fx2_p0,
        fx2_p1,
        fx2_p2,
        fx2_p3,
        fx3_p0,
        fx3_p1,
        fx3_p2,
        fx3_p3,
        fx4_p0,
        fx4_p1,
        fx4_p2,
        fx4_p3,
        fx5_p0,
        fx5_p1,
        fx5_p2,
        fx5_p3,
        fx6_p0,
        fx6_p1,
        fx6_p2,
        fx6_p3,
        fx7_p0,
        fx7_p1,
        fx7_p2,
        fx7_p3,
        fx8_p0,
        fx8_p1,
        fx8_p2,
        fx8_p3,
        fx9_p0,
        fx9_p1,
        fx9_p2,
        fx9_p3,
        fx10_p0,
        fx10_p1,
        fx10_p2,
        fx10_p3,
        fx11_p0,
        fx11_p1,
        fx11_p2,
        fx11_p3,
        modShape,
        modAmtB,
        modDestB,
        modSlew,
        modKeyFollow,
        modPhase,
        modRateCurve,
        modSync,
        modPoly
    };
    return ids;
}
} // namespace ParamIDs

namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;
using Group = juce::AudioProcessorParameterGroup;
// Passed to every group as its subgroup separator, which JUCE puts between group names when it
// forms a parameter's group path.
constexpr const char* groupSeparator = "|";

// Parameters arrive in host order, which never changes. Hosts group them by the group each one
// names, not by position, so a group whose members are spread over the order becomes several
// nodes with the same ID: hosts that key groups by ID (VST3 units, LV2 groups once the build has
// merged their symbols) show each group once.
class GroupedLayout
{
public:
    // Opens a new top group only when its ID differs from the open one, so consecutive runs in one
    // group share a node, while coming back after another group starts a second node with the same
    // ID (voice, filter, master and others below). The open subgroup is closed whenever the
    // requested one is absent or has another ID, so entering a group alone sends later parameters
    // straight to the top group.
    void enter (const ParamGroups::Spec& group, const ParamGroups::Spec* subgroup = nullptr)
    {
        if (current == nullptr || current->getID() != group.id)
        {
            // Flushing first moves the old subgroup and group into the layout before current is
            // replaced; replacing first would destroy them along with their parameters.
            flushTop();
            current = std::make_unique<Group> (group.id, group.name, groupSeparator);
        }
        // Both must exist and match; after flushTop sub is null, so a new top group always gets a
        // fresh subgroup.
        const bool sameSub = (sub != nullptr && subgroup != nullptr && sub->getID() == subgroup->id);
        if (! sameSub)
        {
            flushSub();
            if (subgroup != nullptr)
                sub = std::make_unique<Group> (subgroup->id, subgroup->name, groupSeparator);
        }
    }

    void add (std::unique_ptr<juce::RangedAudioParameter> parameter)
    {
        // enter must have run first so every parameter has a group to land in.
        jassert (current != nullptr);
        // An open subgroup takes the parameter, as with each effect's controls under fxWeb.
        if (sub != nullptr)
            sub->addChild (std::move (parameter));
        else
            current->addChild (std::move (parameter));
    }

    Layout finish()
    {
        // Closes the last open subgroup and group before handing the layout out by move, so the
        // builder is spent afterwards.
        flushTop();
        return std::move (layout);
    }

private:
    void flushSub()
    {
        // Moving leaves sub null, so each subgroup is added to its parent once; sub is only opened
        // after current, so current is set here.
        if (sub != nullptr)
            current->addChild (std::move (sub));
    }

    void flushTop()
    {
        flushSub();
        // Null before the first enter, so finishing an untouched builder adds no group.
        if (current != nullptr)
            layout.add (std::move (current));
    }

    Layout layout;
    // The open top group and subgroup, owned here until flushed; sub is null while parameters go
    // straight to current.
    std::unique_ptr<Group> current, sub;
};

// Every ID uses version hint 0. Interval 0 makes the value continuous, and a skew below 1 gives
// the low end more travel, as traced for cutoff below.
void addFloat (GroupedLayout& layout, const juce::String& id, const juce::String& name,
               float start, float end, float interval, float skew, float defaultValue)
{
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 0 }, name,
                                                             juce::NormalisableRange<float> (start, end, interval, skew),
                                                             defaultValue));
}

// A control no audio stage reads, whose heard twin sits elsewhere (pitch / PitchShift,
// glide / glideMs, lfoSpeed / lfoRate, lfoDest / lfoTarget, ampDrive / the drives): it keeps
// its place, range and stored values for old sessions and presets, but like the reserved
// placeholders it is hidden from automation and has no control in the window.
void addUnheardFloat (GroupedLayout& layout, const juce::String& id, const juce::String& name,
                      float start, float end, float skew, float defaultValue)
{
    // The interval is fixed at 0; only the non-automatable attribute sets it apart from addFloat.
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 0 }, name,
                                                             juce::NormalisableRange<float> (start, end, 0.0f, skew),
                                                             defaultValue,
                                                             juce::AudioParameterFloatAttributes().withAutomatable (false)));
}

void addUnheardChoice (GroupedLayout& layout, const juce::String& id, const juce::String& name,
                       const juce::StringArray& choices, int defaultIndex)
{
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, 0 }, name, choices, defaultIndex,
                                                              juce::AudioParameterChoiceAttributes().withAutomatable (false)));
}

// A placeholder control: kept for the host order and old sessions, hidden from automation.
void addReserved (GroupedLayout& layout, const juce::String& id, const juce::String& name)
{
    // Range 0 to 1, default 0; placeholders differ only in ID and name.
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 0 }, name,
                                                             juce::NormalisableRange<float> (0.0f, 1.0f), 0.0f,
                                                             juce::AudioParameterFloatAttributes().withAutomatable (false)));
}

// A float over whole values 0 .. labels - 1, one label per value.
void addSteps (GroupedLayout& layout, const juce::String& id, const juce::String& name,
               const juce::StringArray& labels, float defaultValue)
{
    // Labels count from 0, so the default names a label by position: 2 with the seven delay
    // divisions below starts at "1/4".
    layout.add (std::make_unique<DiscreteFloatParameter> (juce::ParameterID { id, 0 }, name, 0.0f, labels, defaultValue));
}

void addChoice (GroupedLayout& layout, const juce::String& id, const juce::String& name,
                const juce::StringArray& choices, int defaultIndex)
{
    // defaultIndex counts from 0 into choices.
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, 0 }, name, choices, defaultIndex));
}

void addBool (GroupedLayout& layout, const juce::String& id, const juce::String& name, bool defaultValue)
{
    layout.add (std::make_unique<SwitchParameter> (juce::ParameterID { id, 0 }, name, defaultValue));
}

void addInt (GroupedLayout& layout, const juce::String& id, const juce::String& name, int lo, int hi, int defaultValue)
{
    // lo and hi are both reachable whole values.
    layout.add (std::make_unique<juce::AudioParameterInt> (juce::ParameterID { id, 0 }, name, lo, hi, defaultValue));
}
} // namespace

// The order of the add calls is the host order: a parameter placed earlier would shift every later
// one, so additions go after the last call, re-entering groups already used as the mod extras at
// the end do.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    using namespace ParamGroups;
    GroupedLayout layout;
    // First of two oscillator runs; the second opens much later and becomes its own node.
    layout.enter (oscillators);
    addFloat (layout, ParamIDs::gain, "Gain", -24.0f, 12.0f, 0.0f, 1.0f, 0.0f);
    addChoice (layout, ParamIDs::osc1Wave, "Osc1 Wave", { "Sine", "Saw", "Square", "Triangle", "Noise", "Sub", "PWM" }, 0);
    addChoice (layout, ParamIDs::osc2Wave, "Osc2 Wave", { "Sine", "Saw", "Square", "Triangle", "Noise", "Sub", "PWM" }, 0);
    addFloat (layout, ParamIDs::pulseWidth, "Pulse Width", 0.1f, 0.9f, 0.0f, 1.0f, 0.5f);
    addFloat (layout, ParamIDs::oscMix, "Osc Mix", 0.0f, 1.0f, 0.0f, 1.0f, 0.0f);
    addFloat (layout, ParamIDs::detuneCents, "Detune (cents)", 0.0f, 25.0f, 0.0f, 0.45f, 0.0f);
    layout.enter (filter);
    // Skew 0.25 maps the knob's midpoint to 20 + 19980 × 0.5^4 = 1268.75; the default sits at the
    // bottom of the range.
    addFloat (layout, ParamIDs::cutoff, "Cutoff", 20.0f, 20000.0f, 0.0f, 0.25f, 20.0f);
    addFloat (layout, ParamIDs::resonance, "Resonance", 0.1f, 12.0f, 0.0f, 0.4f, 0.1f);
    addFloat (layout, ParamIDs::drive, "Drive", 0.0f, 24.0f, 0.0f, 0.45f, 0.0f);
    addFloat (layout, ParamIDs::filtEnvAmt, "Filter Env Amt (st)", -24.0f, 48.0f, 0.0f, 0.35f, 0.0f);
    layout.enter (ampEnvelope);
    addFloat (layout, ParamIDs::ampAttack, "Amp Attack", 1.0f, 5000.0f, 0.0f, 0.35f, 1.0f);
    addFloat (layout, ParamIDs::ampDecay, "Amp Decay", 1.0f, 6000.0f, 0.0f, 0.35f, 1.0f);
    addFloat (layout, ParamIDs::ampSustain, "Amp Sustain", 0.0f, 1.0f, 0.0f, 1.0f, 0.0f);
    addFloat (layout, ParamIDs::ampRelease, "Amp Release", 1.0f, 10000.0f, 0.0f, 0.35f, 1.0f);
    // Unheard, yet kept in place between the envelopes so every position after it stays put.
    addUnheardFloat (layout, ParamIDs::ampDrive, "Amp Drive", 0.0f, 24.0f, 0.45f, 0.0f);
    layout.enter (filterEnvelope);
    addFloat (layout, ParamIDs::filtAttack, "Filt Attack", 1.0f, 2000.0f, 0.0f, 0.35f, 1.0f);
    addFloat (layout, ParamIDs::filtDecay, "Filt Decay", 1.0f, 4000.0f, 0.0f, 0.35f, 1.0f);
    addFloat (layout, ParamIDs::filtSustain, "Filt Sustain", 0.0f, 1.0f, 0.0f, 1.0f, 0.0f);
    addFloat (layout, ParamIDs::filtRelease, "Filt Release", 1.0f, 4000.0f, 0.0f, 0.35f, 1.0f);
    layout.enter (voice);
    // pitch and glide are the unheard twins; glideMs repeats glide's 0 to 500 range and 0.35 skew.
    addUnheardFloat (layout, ParamIDs::pitch, "Pitch", -24.0f, 24.0f, 0.5f, 0.0f);
    addUnheardFloat (layout, ParamIDs::glide, "Glide", 0.0f, 500.0f, 0.35f, 0.0f);
    addFloat (layout, ParamIDs::glideMs, "Glide (ms)", 0.0f, 500.0f, 0.0f, 0.35f, 0.0f);
    addFloat (layout, ParamIDs::bendRange, "Pitch Bend Range", 1.0f, 12.0f, 0.0f, 0.25f, 2.0f);
    layout.enter (lfo);
    addChoice (layout, ParamIDs::lfoWave, "LFO Wave", { "Sine", "Triangle", "Saw", "Square", "S&H" }, 0);
    addFloat (layout, ParamIDs::lfoRate, "LFO Rate", 0.01f, 100.0f, 0.0f, 0.3f, 0.01f);
    // Same range, skew and default as lfoRate just above.
    addUnheardFloat (layout, ParamIDs::lfoSpeed, "LFO Speed", 0.01f, 100.0f, 0.3f, 0.01f);
    addFloat (layout, ParamIDs::lfoDepth, "LFO Depth", 0.0f, 1.0f, 0.0f, 1.0f, 0.0f);
    // Same four choices as lfoTarget, which follows it.
    addUnheardChoice (layout, ParamIDs::lfoDest, "LFO Dest", { "Off", "Pitch", "Cutoff", "PWM" }, 0);
    addChoice (layout, ParamIDs::lfoTarget, "LFO Target", { "Off", "Pitch", "Cutoff", "PWM" }, 0);
    // Voice again after lfo, so accentAmt lands in a second voice node with the same ID.
    layout.enter (voice);
    addFloat (layout, ParamIDs::accentAmt, "Accent Amt", 0.0f, 1.5f, 0.0f, 0.4f, 0.0f);
    layout.enter (globalFx);
    addFloat (layout, ParamIDs::chorusMix, "Chorus Mix", 0.0f, 1.0f, 0.0f, 1.0f, 0.0f);
    addFloat (layout, ParamIDs::chorusRate, "Chorus Rate", 0.05f, 5.0f, 0.0f, 0.3f, 0.05f);
    addFloat (layout, ParamIDs::chorusDepth, "Chorus Depth (ms)", 0.1f, 15.0f, 0.0f, 0.35f, 0.1f);
    // The 0.5 skew puts the default 120 at normalised (120 / 400)^0.5, about 0.548.
    addFloat (layout, ParamIDs::bpm, "BPM", 0.0f, 400.0f, 0.0f, 0.5f, 120.0f);
    addFloat (layout, ParamIDs::delayTime, "Delay Time (ms)", 1.0f, 1500.0f, 0.0f, 0.4f, 1.0f);
    addFloat (layout, ParamIDs::delayFeedback, "Delay Feedback", 0.0f, 0.95f, 0.0f, 0.6f, 0.0f);
    addFloat (layout, ParamIDs::delayMix, "Delay Mix", 0.0f, 1.0f, 0.0f, 1.0f, 0.0f);
    // Filter is re-entered here and again before filterType, giving three filter nodes.
    layout.enter (filter);
    addFloat (layout, ParamIDs::transientGravity, "Transient Gravity", 0.5f, 2.0f, 0.0f, 0.6f, 0.5f);
    addFloat (layout, ParamIDs::harmonicFocus, "Harmonic Focus", 0.0f, 1.0f, 0.0f, 0.5f, 0.0f);
    addFloat (layout, ParamIDs::phaseMemory, "Phase Memory", 0.0f, 1.0f, 0.0f, 1.0f, 0.0f);
    addFloat (layout, ParamIDs::resComp, "Res Comp", 0.0f, 1.0f, 0.0f, 0.5f, 0.0f);
    layout.enter (globalFx);
    addBool (layout, ParamIDs::fxEnabled, "FX Enable", false);
    addFloat (layout, ParamIDs::distDrive, "Dist Drive", 0.0f, 36.0f, 0.0f, 0.5f, 0.0f);
    addFloat (layout, ParamIDs::distMix, "Dist Mix", 0.0f, 1.0f, 0.0f, 1.0f, 0.0f);
    // Interval 1 snaps the depth to whole bits, 2 to 16, starting at 16.
    addFloat (layout, ParamIDs::bitDepth, "Bit Depth", 2.0f, 16.0f, 1.0f, 1.0f, 16.0f);
    // An int rather than a stepped float: 1 to 16, starting at 1.
    addInt (layout, ParamIDs::bitRateDivide, "Bit Div", 1, 16, 1);
    addFloat (layout, ParamIDs::fxLow, "FX Low", 0.0f, 1.0f, 0.0f, 1.0f, 0.0f);
    addFloat (layout, ParamIDs::fxMid, "FX Mid", 0.0f, 1.0f, 0.0f, 1.0f, 0.0f);
    addFloat (layout, ParamIDs::fxHigh, "FX High", 0.0f, 1.0f, 0.0f, 1.0f, 0.0f);
    addFloat (layout, ParamIDs::fxLowXover, "FX Low Xover", 60.0f, 500.0f, 0.0f, 0.5f, 60.0f);
    addFloat (layout, ParamIDs::fxHighXover, "FX High Xover", 1000.0f, 8000.0f, 0.0f, 0.5f, 1000.0f);
    layout.enter (mod);
    addChoice (layout, ParamIDs::modWaveform, "Mod Wave", { "Sine", "Triangle", "Saw", "Square", "S&H" }, 0);
    addChoice (layout, ParamIDs::modDestination, "Mod Dest", { "Amp", "Pan", "Pitch", "Cutoff" }, 0);
    addFloat (layout, ParamIDs::modDepth, "Mod Depth", 0.0f, 2.0f, 0.0f, 1.0f, 0.0f);
    // Skew 0.3 puts the knob's midpoint near 0.01 + 499.99 × 0.5^(1/0.3), about 49.6.
    addFloat (layout, ParamIDs::modSpeed, "Mod Speed", 0.01f, 500.0f, 0.0f, 0.3f, 0.01f);
    addFloat (layout, ParamIDs::modDecayMs, "Mod Decay", 1.0f, 4000.0f, 0.0f, 0.4f, 1.0f);
    addFloat (layout, ParamIDs::modPan, "Pan", -1.0f, 1.0f, 0.0f, 1.0f, 0.0f);
    addFloat (layout, ParamIDs::modLevel, "Level", 0.0f, 2.0f, 0.0f, 0.5f, 0.0f);
    // PitchShift is the heard twin of pitch and shares its -24 to 24 range and 0.5 skew.
    layout.enter (voice);
    addFloat (layout, ParamIDs::PitchShift, "PitchShift", -24.0f, 24.0f, 0.0f, 0.5f, 0.0f);
    layout.enter (master);
    // Steps of 0.1 over 0 to 200 give 2001 values; the default is 0.
    addFloat (layout, ParamIDs::masterVolume, "Master Volume", 0.0f, 200.0f, 0.1f, 1.0f, 0.0f);
    layout.enter (filter);
    addChoice (layout, ParamIDs::filterType, "Filter Type", { "LowPass", "HighPass", "BandPass", "Notch" }, 0);
    layout.enter (oscillators);
    addBool (layout, ParamIDs::oscSync, "Osc Sync", false);
    addInt (layout, ParamIDs::unisonCount, "Unison Voices", 1, 8, 1);
    addFloat (layout, ParamIDs::unisonDetune, "Unison Detune", 0.0f, 50.0f, 0.1f, 1.0f, 0.0f);
    addFloat (layout, ParamIDs::unisonSpread, "Unison Spread", 0.0f, 1.0f, 0.01f, 1.0f, 0.0f);
    layout.enter (master);
    addFloat (layout, ParamIDs::eqLow, "EQ Low", -12.0f, 12.0f, 0.1f, 1.0f, 0.0f);
    addFloat (layout, ParamIDs::eqMid, "EQ Mid", -12.0f, 12.0f, 0.1f, 1.0f, 0.0f);
    addFloat (layout, ParamIDs::eqHigh, "EQ High", -12.0f, 12.0f, 0.1f, 1.0f, 0.0f);
    // The pass and mono band controls share 0 to 100 in half steps; the two mono bands start at
    // 100, the two pass controls at 0.
    addFloat (layout, ParamIDs::eqLowPass, "EQ Low Pass", 0.0f, 100.0f, 0.5f, 1.0f, 0.0f);
    addFloat (layout, ParamIDs::eqHighPass, "EQ High Pass", 0.0f, 100.0f, 0.5f, 1.0f, 0.0f);
    addFloat (layout, ParamIDs::monoLowBand, "Mono low band", 0.0f, 100.0f, 0.5f, 1.0f, 100.0f);
    addFloat (layout, ParamIDs::monoHighBand, "Mono high band", 0.0f, 100.0f, 0.5f, 1.0f, 100.0f);
    // Two labels make a two-state stepped float; default 0 picks the first label.
    addSteps (layout, ParamIDs::lpKnobMonoStereoMode, "LP knob mode", { "Low Pass", "Mono Low Band" }, 0.0f);
    addSteps (layout, ParamIDs::hpKnobMonoStereoMode, "HP knob mode", { "High Pass", "Mono High Band" }, 0.0f);
    layout.enter (sequencer);
    addFloat (layout, ParamIDs::midiDelay, "MIDI Delay", 0.0f, 100.0f, 0.1f, 1.0f, 0.0f);
    // The effect controls start where each effect is clearly heard when it is switched on
    // (shift 100 Hz and width 1.5, since 0 Hz and 1.0 would pass the sound unchanged).
    layout.enter (fxWeb, &effects[0]);
    // The first effect subgroup opens under fxWeb; each following enter names the next effect,
    // closing the previous subgroup into the same fxWeb node.
    addFloat (layout, ParamIDs::fx0_p0, "FX Reverb Room", 0.0f, 1.0f, 0.0f, 1.0f, 0.5f);
    addFloat (layout, ParamIDs::fx0_p1, "FX Reverb Damp", 0.0f, 1.0f, 0.0f, 1.0f, 0.3f);
    addFloat (layout, ParamIDs::fx0_p2, "FX Reverb PreDelay", 0.0f, 100.0f, 0.0f, 1.0f, 0.0f);
    addFloat (layout, ParamIDs::fx0_p3, "FX Reverb Width", 0.0f, 1.0f, 0.0f, 1.0f, 0.5f);
    layout.enter (fxWeb, &effects[1]);
    addFloat (layout, ParamIDs::fx1_p0, "FX Delay Feedback", 0.0f, 0.95f, 0.0f, 1.0f, 0.5f);
    addSteps (layout, ParamIDs::fx1_p1, "FX Delay Division", { "1/1", "1/2", "1/4", "1/8", "1/16", "1/32", "1/4T" }, 2.0f);
    addFloat (layout, ParamIDs::fx1_p2, "FX Delay Filter", 0.0f, 1.0f, 0.0f, 1.0f, 0.0f);
    addFloat (layout, ParamIDs::fx1_p3, "FX Delay Spread", 0.0f, 1.0f, 0.0f, 1.0f, 0.0f);
    layout.enter (fxWeb, &effects[2]);
    addFloat (layout, ParamIDs::fx2_p0, "FX Dist Drive", 0.0f, 1.0f, 0.0f, 1.0f, 0.5f);
    addFloat (layout, ParamIDs::fx2_p1, "FX Dist Tone", 0.0f, 1.0f, 0.0f, 1.0f, 0.5f);
    addSteps (layout, ParamIDs::fx2_p2, "FX Dist Type", { "Soft", "Hard", "Fold", "Rectify" }, 0.0f);
    // Reserved slots pad each effect to four controls, so fxN_p0 to fxN_p3 exist for every one of
    // the twelve effects.
    addReserved (layout, ParamIDs::fx2_p3, "FX Dist Reserved");
    layout.enter (fxWeb, &effects[3]);
    addFloat (layout, ParamIDs::fx3_p0, "FX HalfTime Speed", 0.25f, 1.0f, 0.0f, 1.0f, 0.5f);
    addFloat (layout, ParamIDs::fx3_p1, "FX HalfTime Smooth", 0.0f, 1.0f, 0.0f, 1.0f, 0.5f);
    addFloat (layout, ParamIDs::fx3_p2, "FX HalfTime Grain", 0.01f, 0.2f, 0.0f, 1.0f, 0.05f);
    addReserved (layout, ParamIDs::fx3_p3, "FX HalfTime Reserved");
    layout.enter (fxWeb, &effects[4]);
    addFloat (layout, ParamIDs::fx4_p0, "FX Width Amount", 0.0f, 2.0f, 0.0f, 1.0f, 1.5f);
    addFloat (layout, ParamIDs::fx4_p1, "FX Width Mid", 0.0f, 1.0f, 0.0f, 1.0f, 0.5f);
    addFloat (layout, ParamIDs::fx4_p2, "FX Width Side", 0.0f, 1.0f, 0.0f, 1.0f, 0.5f);
    addReserved (layout, ParamIDs::fx4_p3, "FX Width Reserved");
    layout.enter (fxWeb, &effects[5]);
    addFloat (layout, ParamIDs::fx5_p0, "FX Stretch Ratio", 0.5f, 2.0f, 0.0f, 1.0f, 1.5f);
    addFloat (layout, ParamIDs::fx5_p1, "FX Stretch Grain", 0.01f, 0.1f, 0.0f, 1.0f, 0.04f);
    addFloat (layout, ParamIDs::fx5_p2, "FX Stretch Smooth", 0.0f, 1.0f, 0.0f, 1.0f, 0.5f);
    addReserved (layout, ParamIDs::fx5_p3, "FX Stretch Reserved");
    layout.enter (fxWeb, &effects[6]);
    addFloat (layout, ParamIDs::fx6_p0, "FX Stutter Rate", 0.0f, 1.0f, 0.0f, 1.0f, 0.5f);
    // Interval 1 keeps repetitions whole, 1 to 16, starting at 4.
    addFloat (layout, ParamIDs::fx6_p1, "FX Stutter Reps", 1.0f, 16.0f, 1.0f, 1.0f, 4.0f);
    addFloat (layout, ParamIDs::fx6_p2, "FX Stutter Decay", 0.0f, 1.0f, 0.0f, 1.0f, 0.5f);
    addFloat (layout, ParamIDs::fx6_p3, "FX Stutter Chance", 0.0f, 1.0f, 0.0f, 1.0f, 0.5f);
    layout.enter (fxWeb, &effects[7]);
    addFloat (layout, ParamIDs::fx7_p0, "FX Flanger Rate", 0.0f, 1.0f, 0.0f, 1.0f, 0.5f);
    addFloat (layout, ParamIDs::fx7_p1, "FX Flanger Depth", 0.0f, 1.0f, 0.0f, 1.0f, 0.5f);
    addFloat (layout, ParamIDs::fx7_p2, "FX Flanger Feedback", 0.0f, 1.0f, 0.0f, 1.0f, 0.5f);
    addFloat (layout, ParamIDs::fx7_p3, "FX Flanger Manual", 0.0f, 1.0f, 0.0f, 1.0f, 0.5f);
    layout.enter (fxWeb, &effects[8]);
    // Bits and rate both snap to whole values.
    addFloat (layout, ParamIDs::fx8_p0, "FX Bitcrush Bits", 1.0f, 16.0f, 1.0f, 1.0f, 8.0f);
    addFloat (layout, ParamIDs::fx8_p1, "FX Bitcrush Rate", 1.0f, 64.0f, 1.0f, 1.0f, 1.0f);
    addFloat (layout, ParamIDs::fx8_p2, "FX Bitcrush Dither", 0.0f, 1.0f, 0.0f, 1.0f, 0.0f);
    addReserved (layout, ParamIDs::fx8_p3, "FX Bitcrush Reserved");
    layout.enter (fxWeb, &effects[9]);
    addFloat (layout, ParamIDs::fx9_p0, "FX FreqShift Amount", -500.0f, 500.0f, 0.0f, 1.0f, 100.0f);
    addSteps (layout, ParamIDs::fx9_p1, "FX FreqShift Mode", { "Up", "Down", "Both" }, 0.0f);
    addFloat (layout, ParamIDs::fx9_p2, "FX FreqShift Mix", 0.0f, 1.0f, 0.0f, 1.0f, 0.5f);
    addReserved (layout, ParamIDs::fx9_p3, "FX FreqShift Reserved");
    layout.enter (fxWeb, &effects[10]);
    addFloat (layout, ParamIDs::fx10_p0, "FX RingMod Freq", 20.0f, 2000.0f, 0.0f, 0.3f, 200.0f);
    addSteps (layout, ParamIDs::fx10_p1, "FX RingMod Shape", { "Sine", "Triangle", "Saw", "Square" }, 0.0f);
    addFloat (layout, ParamIDs::fx10_p2, "FX RingMod Depth", 0.0f, 1.0f, 0.0f, 1.0f, 0.5f);
    addReserved (layout, ParamIDs::fx10_p3, "FX RingMod Reserved");
    layout.enter (fxWeb, &effects[11]);
    addFloat (layout, ParamIDs::fx11_p0, "FX TapeStop Time", 100.0f, 2000.0f, 0.0f, 1.0f, 500.0f);
    addSteps (layout, ParamIDs::fx11_p1, "FX TapeStop Curve", { "Exponential", "Linear", "Logarithmic" }, 0.0f);
    // TapeStop has two controls, so two placeholders fill its last slots.
    addReserved (layout, ParamIDs::fx11_p2, "FX TapeStop Reserved1");
    addReserved (layout, ParamIDs::fx11_p3, "FX TapeStop Reserved2");
    // Every default leaves the mod section as it was before these existed.
    layout.enter (mod);
    // Re-entering mod after the effects makes a second mod node.
    addFloat (layout, ParamIDs::modShape, "Mod Shape", 0.0f, 1.0f, 0.0f, 1.0f, 0.0f);
    addFloat (layout, ParamIDs::modAmtB, "Mod Amt B", 0.0f, 1.0f, 0.0f, 1.0f, 0.0f);
    // Index 0 is Off, which modDestination's list lacks, so the default picks Off.
    addChoice (layout, ParamIDs::modDestB, "Mod Dest B", { "Off", "Amp", "Pan", "Pitch", "Cutoff" }, 0);
    addFloat (layout, ParamIDs::modSlew, "Mod Slew", 0.0f, 1.0f, 0.0f, 1.0f, 0.0f);
    addFloat (layout, ParamIDs::modKeyFollow, "Mod Key Follow", 0.0f, 1.0f, 0.0f, 1.0f, 0.0f);
    // Whole degrees, 0 to 360.
    addFloat (layout, ParamIDs::modPhase, "Mod Phase", 0.0f, 360.0f, 1.0f, 1.0f, 0.0f);
    addFloat (layout, ParamIDs::modRateCurve, "Mod Rate Curve", 0.0f, 1.0f, 0.0f, 1.0f, 0.0f);
    addBool (layout, ParamIDs::modSync, "Mod Sync", false);
    addBool (layout, ParamIDs::modPoly, "Mod Poly", false);
    // finish closes the open mod group and hands back the layout.
    return layout.finish();
}
