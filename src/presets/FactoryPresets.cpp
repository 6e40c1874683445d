/*
 * Builds the presets listed in names() as edits to a captured session rather than from files. A
 * table of plain parameter values, where NaN means leave as is, is clamped, optionally snapped and
 * normalised into the session. Fixed tables add effect controls, two step patterns and each
 * preset's FX snapshot. buildSession applies these in a set order: automation cleared, parameters,
 * banks, transport, FX. apply wraps this in a SequencerModel's capture and replace.
 */
#include "presets/FactoryPresets.h"

#include "presets/PresetDocument.h"
#include <cmath>
#include <limits>

namespace
{
// NaN marks a cell to skip. setParameters tests it with std::isnan, because NaN compares unequal
// to everything, itself included, so an == check could never find it.
constexpr float keep = std::numeric_limits<float>::quiet_NaN();   // an empty cell: left unchanged
// The column count of every row; a preset's index picks its column, in the same order that names()
// lists.
constexpr int numPresets = FactoryPresets::numPresets;

// One parameter's plain, unnormalised values for each preset. setPlain clamps them to the
// parameter's range before normalising, so a value outside the range lands on its nearer end.
struct ParameterRow
{
    const char* id;
    std::array<float, numPresets> values;   // Init (Zero), Twang Bass, Super Lead, Zelvora I, ZelvoraSeq I, ZelvoraSeq II
};

// clang-format off
const std::vector<ParameterRow>& parameterTable()
{
    // Rows are applied top to bottom. An id the parameter tree lacks is skipped, and a keep cell,
    // such as lfoWave for Init (Zero), leaves the captured session's value in place.
    static const std::vector<ParameterRow> rows {
        { "osc1Wave",         { 0, 3, 2, 0, 2, 0 } },
        { "osc2Wave",         { 0, 3, 2, 0, 2, 0 } },
        { "pitch",            { 0, -24, 0, -24, -24, -24 } },
        { "detuneCents",      { 0, 9, 12, 0.936f, 0, 0 } },
        { "oscMix",           { 0, 1, 0.5f, 0.684f, 0.97f, 0.448f } },
        { "pulseWidth",       { 0.5f, keep, 0.5f, 0.5f, 0.5f, 0.5f } },
        { "glide",            { 0, 39.6896f, 0, 39.69f, 55.74f, 39.69f } },
        { "glideMs",          { 0, keep, 0, 1.673f, 55.74f, 3.967f } },
        { "oscSync",          { 0, keep, 0, 0, 0, 0 } },
        { "unisonCount",      { 1, keep, 4, 4, 1, 1 } },
        { "unisonDetune",     { 0, keep, 18, 18, 0, 0 } },
        { "unisonSpread",     { 0, keep, 0.7f, 0.7f, 0, 0 } },
        { "gain",             { 0, 12, 12, 4.4f, 3.5f, 12 } },
        { "ampAttack",        { 1, 7.94608f, 15, 7.946f, 7.946f, 7.946f } },
        { "ampDecay",         { 1, 200, 400, 61.398f, 200, 61.398f } },
        { "ampSustain",       { 0, 0.8f, 0.75f, 0.7f, 0.7f, 0.7f } },
        { "ampRelease",       { 1, 321.639f, 500, 321.64f, 321.64f, 321.64f } },
        { "ampDrive",         { 0, 23.04f, 8, 23.04f, 17.4f, 23.04f } },
        { "cutoff",           { 20, 308.364f, 2500, 2609.41f, 2757.6f, 33.228f } },
        { "resonance",        { 0.1f, 12, 2.5f, 12, 11.4f, 10.39f } },
        { "drive",            { 0, 21.1f, 6, 13.648f, 24, 24 } },
        { "filtEnvAmt",       { 0, 0, 18, 0, 0, 0 } },
        { "filterType",       { 0, 0, 0, 0, 0, 0 } },
        { "resComp",          { 0, 0.89f, 0.4f, 1, 1, 0.074f } },
        { "harmonicFocus",    { 0, 1, 0.5f, 1, 0.29f, 1 } },
        { "transientGravity", { 1, 1.82f, 1.2f, 2, 0.54f, 2 } },
        { "phaseMemory",      { 0, 1, 0.5f, 1, 1, 0.368f } },
        { "filtAttack",       { 5, keep, 5, 5, 5, 5 } },
        { "filtDecay",        { 100, keep, 300, 300, 300, 300 } },
        { "filtSustain",      { 0.5f, keep, 0.3f, 0.3f, 0.3f, 0.3f } },
        { "filtRelease",      { 200, keep, 400, 400, 400, 400 } },
        { "modWaveform",      { 0, keep, 0, 0, 0, 3 } },
        { "modDestination",   { 0, keep, 2, 3, 0, 3 } },
        { "modDepth",         { 0, 1.49f, 0.3f, 0, 1.27f, 1.49f } },
        { "modSpeed",         { 0, 9.87576f, 5, 500, 500, 9.876f } },
        { "modDecayMs",       { 0, 91.7837f, 500, 3881.1f, 3354.44f, 91.784f } },
        { "modPan",           { 0, 0, 0, -0.0325f, -0.39f, -0.608f } },
        { "modLevel",         { 0, 2, 1.4f, 2, 2, 1.2f } },
        { "lfoWave",          { keep, 0, keep, 0, keep, 0 } },
        { "lfoDepth",         { 0, 1.49f, 0, 1, 0, 1 } },
        { "lfoRate",          { 0.01f, 9.87576f, 0.01f, 9.876f, 0.01f, 9.876f } },
        { "lfoTarget",        { 0, keep, 0, keep, 0, keep } },
        { "lfoDest",          { 0, 2, keep, 2, keep, 2 } },
        // Matched by loudness (EBU R128, loudest 400 ms) on the same material, the renderer's riff and
        // a held E2 B2 E3 chord, with Twang Bass (whose master cannot rise into the saturation
        // above 100) as the reference. ZelvoraSeq II sits half a decibel under its match: with some
        // of its random starting phases the held chord touched the limiter's input ceiling.
        { "masterVolume",     { 0, 99, 53.6f, 17.3f, 11.3f, 29.5f } },
        { "PitchShift",       { 0, keep, 0, -21.864f, 0, -1.863f } },
        { "bendRange",        { 2, keep, keep, 2, 2, 2 } },
        { "accentAmt",        { 0, keep, keep, 0.8f, keep, 0.8f } },
        { "midiDelay",        { 0, keep, keep, keep, keep, 88 } },
        { "eqLow",            { 0, keep, keep, 12, 12, 12 } },
        { "eqMid",            { 0, keep, keep, 0.9f, 1.9f, 3.3f } },
        { "eqHigh",           { 0, keep, keep, 7.1f, 7.1f, 7.1f } },
        { "eqLowPass",        { 0, keep, keep, keep, keep, keep } },
        { "eqHighPass",       { 0, keep, keep, keep, keep, keep } },
        { "monoLowBand",      { 100, keep, keep, keep, keep, keep } },
        { "monoHighBand",     { 100, keep, keep, keep, keep, keep } },
        { "lpKnobMonoStereoMode", { 0, keep, keep, keep, keep, keep } },
        { "hpKnobMonoStereoMode", { 0, keep, keep, keep, keep, keep } },
        { "distDrive",        { 0, keep, keep, 17.386f, keep, 17.992f } },
        { "distMix",          { 0, keep, keep, 0.5f, keep, 0.5f } },
        { "fxEnabled",        { 0, keep, keep, keep, keep, keep } },
        { "chorusMix",        { 0, keep, keep, keep, keep, keep } },
        { "delayMix",         { 0, keep, keep, keep, keep, keep } },
        // Twang Bass's web distortion (in parallel, darkened) gives its short pluck body; its master stays
        // just under 100, where the over-unity saturation begins.
        { "fx2_p0",           { keep, 1, keep, keep, keep, keep } },
        { "fx2_p1",           { keep, 0.7f, keep, keep, keep, keep } },
        { "fx2_p2",           { keep, 0, keep, keep, keep, keep } },
    };
    return rows;
}

// The effect controls that "Zelvora I" and "ZelvoraSeq II" set.
const std::vector<std::pair<const char*, float>>& effectControls()
{
    // Written with snapping after the parameter table. A control this list omits keeps whatever
    // the session held.
    static const std::vector<std::pair<const char*, float>> values {
        { "fx0_p0", 1 }, { "fx0_p1", 0.46f }, { "fx0_p2", 61.2f }, { "fx0_p3", 0.792f },
        { "fx1_p0", 0.95f }, { "fx1_p1", 6 }, { "fx1_p2", 1 }, { "fx1_p3", 1 },
        { "fx2_p0", 1 }, { "fx2_p1", 1 }, { "fx2_p2", 3 },
        { "fx3_p0", 1 }, { "fx3_p1", 0.716f }, { "fx3_p2", 0.2f },
        { "fx5_p0", 2 }, { "fx5_p1", 0.1f }, { "fx5_p2", 1 },
        { "fx6_p0", 0.872f }, { "fx6_p1", 12 }, { "fx6_p2", 1 }, { "fx6_p3", 1 },
        { "fx7_p0", 1 }, { "fx7_p1", 0.708f }, { "fx7_p2", 1 }, { "fx7_p3", 1 },
        { "fx8_p0", 16 }, { "fx8_p1", 28 }, { "fx8_p2", 0.612f },
        { "fx9_p0", 500 }, { "fx9_p1", 1 }, { "fx9_p2", 1 },
    };
    return values;
}

// One step of ZelvoraSeq I's pattern. No stutter is stored: writeSequenceBanks gives every step 2.
struct SeqOneRow { int note, octave; bool on; int behaviour, velocity; float pan; };

// Rows fill the steps in order. More rows than numSeqSteps would not compile, and fewer would
// leave value-initialised steps.
const std::array<SeqOneRow, numSeqSteps> seqOnePattern { {
    { 60, -1, true, 3, 80, -0.12f }, { 67, 0, true, 0, 90, 0.09f },  { 51, -1, true, 0, 97, -0.03f },
    { 60, -1, false, 4, 15, 0.05f }, { 60, -1, false, 0, 31, 0.83f }, { 60, -1, false, 4, 21, 0.74f },
    { 60, -1, true, 1, 85, 0.73f },  { 27, 0, true, 3, 76, -0.19f },  { 24, 0, false, 3, 16, -0.19f },
    { 60, -1, false, 3, 7, 0.92f },  { 60, -1, true, 3, 80, 0.74f },  { 60, -1, false, 3, 81, 0.15f },
    { 60, -1, true, 0, 81, 0.96f },  { 60, -1, false, 3, 62, 0.58f }, { 60, -1, false, 4, 45, -0.7f },
    { 60, -1, false, 1, 60, 0.93f },
} };

// One step of ZelvoraSeq II. Octave is always written as 0, and knobs[k] becomes the recorded
// value under seqTwoKnobIds[k].
struct SeqTwoRow { int note; bool on; int behaviour, stutter, velocity; float pan; std::array<float, 7> knobs; };

// Knob values for cutoff, distDrive, eqMid, harmonicFocus, midiDelay, oscMix and resonance.
const std::array<const char*, 7> seqTwoKnobIds { "cutoff", "distDrive", "eqMid", "harmonicFocus", "midiDelay",
                                                 "oscMix", "resonance" };

const std::array<SeqTwoRow, numSeqSteps> seqTwoPattern { {
    { 38, true, 4, 5, 89, -0.244f,  { 0.32f, 0.583f, 0.375f, 0.448f, 0, 0.524f, 0.236f } },
    { 111, true, 4, 4, 82, 0.884f,  { 0.608f, 0.235f, 0.433f, 0.616f, 0.06f, 0.652f, 0.184f } },
    { 92, false, 0, 8, 81, -0.054f, { 0.608f, 0.311f, 0.479f, 0.712f, 0.156f, 0.552f, 0.184f } },
    { 5, false, 4, 3, 46, 0.833f,   { 0.56f, 0.371f, 0.487f, 0.788f, 0.212f, 0.472f, 0.288f } },
    { 47, false, 2, 3, 57, -0.742f, { 0.496f, 0.443f, 0.546f, 0.864f, 0.288f, 0.392f, 0.396f } },
    { 84, false, 2, 7, 55, 0.997f,  { 0.428f, 0.563f, 0.571f, 0.94f, 0.404f, 0.316f, 0.604f } },
    { 117, true, 4, 2, 45, 0.767f,  { 0.32f, 0.651f, 0.596f, 1, 0.644f, 0.316f, 0.624f } },
    { 37, true, 3, 8, 2, -0.608f,   { 0.16f, 0.707f, 0.637f, 1, 0.88f, 0.448f, 0.944f } },
    { 41, true, 4, 2, 21, -0.527f,  { 0.38f, 0.759f, 0.658f, 1, 1, 0.58f, 0.676f } },
    { 21, true, 2, 4, 52, 0.312f,   { 0.708f, 0.831f, 0.717f, 1, 0.836f, 0.7f, 0.116f } },
    { 68, false, 3, 3, 8, 0.732f,   { 0.596f, 0.855f, 0.787f, 1, 0, 0.76f, 0.04f } },
    { 113, false, 0, 8, 24, 0.361f, { 0.64f, 0.939f, 0.808f, 1, 0.024f, 0.828f, 0.292f } },
    { 78, false, 0, 8, 44, -0.829f, { 0.26f, 0.947f, 0.867f, 0.992f, 0.568f, 0.88f, 0.468f } },
    { 117, false, 4, 8, 3, -0.156f, { 0.5f, 0.923f, 0.988f, 0.86f, 0.852f, 1, 0.548f } },
    { 60, false, 2, 3, 82, 0.434f,  { 0.24f, 0.839f, 0.783f, 0.708f, 0.624f, 1, 0.568f } },
    { 6, false, 4, 8, 63, -0.271f,  { 0, 0.719f, 0.521f, 0.58f, 0, 0.908f, 0.82f } },
} };
// clang-format on

// Envelope values on every step of both sequence presets.
constexpr int patternAttack = 10, patternDecay = 20, patternSustain = 70, patternRelease = 30;
// What resetTransport writes for every preset that writes a pattern.
constexpr double resetBpm = 120.0;
constexpr int resetDivision = 2;   // "1/16"
constexpr int resetLoopLength = 16;

using Levels = std::array<float, FxBankSnapshot::numEffects>;

// Clamps a plain value into the parameter's range, snaps it if asked, then stores it in the
// session as 0..1. For a hypothetical linear range of 1 to 8 with step 1, the value 4.4 snaps to 4
// and is stored as 3/7, about 0.43; without snapping it would be stored as 3.4/7.
void setPlain (SessionReplacement& session, const juce::AudioProcessorValueTreeState& parameters,
               const juce::String& id, float value, bool snap)
{
    auto* p = parameters.getParameter (id);
    // Ids the tree does not hold are skipped without error.
    if (p == nullptr)
        return;
    const auto& range = p->getNormalisableRange();
    auto v = juce::jlimit (range.start, range.end, value);
    if (snap)
        v = range.snapToLegalValue (v);
    session.setParameter (id, p->convertTo0to1 (v));
}

void setParameters (int index, SessionReplacement& session, const juce::AudioProcessorValueTreeState& parameters)
{
    // Init (Zero) stores its values clamped but unsnapped; every other preset snaps them to legal
    // values.
    const bool snap = index != FactoryPresets::initZero;
    for (const auto& row : parameterTable())
        if (! std::isnan (row.values[(size_t) index]))
            setPlain (session, parameters, row.id, row.values[(size_t) index], snap);

    // Zero is clamped up to each range's start, so a control whose range excludes 0 still lands on
    // its low end. This loop names four controls for each effect, and setPlain skips any that the
    // tree lacks.
    if (index == FactoryPresets::initZero)
    {
        // Every effect control to the low end of its range.
        for (int e = 0; e < FxBankSnapshot::numEffects; ++e)
            for (int c = 0; c < 4; ++c)
                setPlain (session, parameters, "fx" + juce::String (e) + "_p" + juce::String (c), 0.0f, false);
    }
    else if (index == FactoryPresets::zelvoraOne || index == FactoryPresets::zelvoraSeqTwo)
    {
        // Runs after the table, so for these two presets any control named both here and in the
        // table takes this list's value.
        for (const auto& [id, value] : effectControls())
            setPlain (session, parameters, id, value, true);
    }
}

// Clears every flag first, so only the listed effects end up on.
void setEnabled (FxBankSnapshot& fx, std::initializer_list<int> on)
{
    fx.enabled.fill (false);
    for (int i : on)
        fx.enabled[(size_t) i] = true;
}

FxBankSnapshot fxSettings (int index, FxBankSnapshot fx)
{
    switch (index)
    {
        case FactoryPresets::initZero:
            fx = FxBankSnapshot {};
            break;
        case FactoryPresets::twangBass:
            setEnabled (fx, { 2 });
            // Every level is zeroed, then only effect 2, the one enabled, is raised.
            fx.level.fill (0.0f);
            fx.level[2] = 1.0f;
            fx.pan[2] = 0.0f;
            fx.pitch[2] = 0.0f;
            fx.masterMix = 1.0f;
            fx.masterPan = 0.0f;
            break;
        case FactoryPresets::superLead:
            setEnabled (fx, { 0, 1, 4, 7 });
            fx.level = Levels { 0.35f, 0.25f, 0, 0, 0.4f, 0, 0, 0.15f, 0, 0, 0, 0 };
            fx.masterMix = 0.8f;
            fx.masterPan = 0.0f;
            break;
        case FactoryPresets::zelvoraOne:
            setEnabled (fx, { 0, 2, 3, 5, 6, 7, 9, 10 });
            fx.level = Levels { 0.889f, 0, 0.616f, 0.784f, 0, 0.656f, 0.633f, 0.595f, 0, 0.512f, 0.629f, 0 };
            fx.pan = Levels { 0.206f, 0, -0.376f, 0.303f, 0, 0.421f, -0.039f, -0.45f, 0, -0.016f, 0.345f, 0 };
            fx.masterMix = 0.85f;
            fx.masterPan = -0.357f;
            break;
        case FactoryPresets::zelvoraSeqOne:
            setEnabled (fx, { 0, 1, 2, 3, 5, 6, 7, 8, 9, 10 });
            fx.level = Levels { 0.89f, 0.2f, 0.81f, 0.57f, 0, 0.76f, 0.83f, 0.64f, 0.61f, 0.37f, 0.81f, 0 };
            fx.pan = Levels { 0.21f, 0, -0.38f, 0.3f, 0, 0.42f, -0.04f, -0.45f, 0, -0.02f, 0.35f, 0 };
            // Pitches are cleared here, unlike in Zelvora I's case, which keeps the incoming ones.
            fx.pitch.fill (0.0f);
            fx.masterMix = 0.85f;
            fx.masterPan = -0.36f;
            break;
        case FactoryPresets::zelvoraSeqTwo:
            setEnabled (fx, { 2, 5, 7, 8, 10, 11 });
            fx.level = Levels { 0, 0, 0.743f, 0, 0, 0.648f, 0, 0.891f, 0.666f, 0, 0.721f, 0.862f };
            fx.pan = Levels { 0, 0, 0.279f, 0, 0, 0.024f, 0, 0.253f, 0.308f, 0, 0.106f, 0.298f };
            fx.pitch.fill (0.0f);
            fx.masterMix = 0.85f;
            fx.masterPan = 0.172f;
            break;
        default:
            break;
    }
    return fx;
}

// Writes one step's pattern fields plus the envelope shared by every step of both sequence
// presets. Fields not named here, such as the step's sound and recorded values, stay as the step
// had them.
void setPatternFields (SeqStep& s, int note, int octave, bool on, int behaviour, int stutter, int velocity, float pan)
{
    s.note = note;
    s.octave = octave;
    s.active = on;
    s.behaviour = behaviour;
    s.stutterCount = stutter;
    s.velocity = velocity;
    s.pan = pan;
    s.attack = patternAttack;
    s.decay = patternDecay;
    s.sustain = patternSustain;
    s.release = patternRelease;
}

// Bank A gets the pattern (its ramps stay), banks B to D the default step.
void writeSequenceBanks (int index, SequencerStateFields& fields)
{
    // Bank A is overwritten in place. For ZelvoraSeq II, each step gains its seven knob entries;
    // buildSession has already emptied the recorded values through clearAutomation, so only these
    // remain.
    auto& a = fields.banks[0];
    for (size_t i = 0; i < a.size(); ++i)
    {
        auto& s = a[i];
        if (index == FactoryPresets::zelvoraSeqOne)
        {
            const auto& r = seqOnePattern[i];
            setPatternFields (s, r.note, r.octave, r.on, r.behaviour, 2, r.velocity, r.pan);
        }
        else
        {
            const auto& r = seqTwoPattern[i];
            setPatternFields (s, r.note, 0, r.on, r.behaviour, r.stutter, r.velocity, r.pan);
            for (size_t k = 0; k < seqTwoKnobIds.size(); ++k)
                s.recordedValues[seqTwoKnobIds[k]] = r.knobs[k];
        }
    }

    // Banks B onward become default steps, while their loop lengths are left as they were.
    for (size_t b = 1; b < (size_t) numSeqBanks; ++b)
        fields.banks[b].fill (SeqStep {});
}

// Step sounds and recorded knob values go: the pads' and every bank's.
void clearAutomation (SequencerStateFields& fields)
{
    // Runs first in buildSession, so the knob values written later by the pattern survive. Only
    // the current automation bank is cleared, its index first clamped into range; the other
    // automation banks keep their sounds and values.
    for (auto& bank : fields.banks)
        for (auto& s : bank)
        {
            s.sound.stored = false;
            s.recordedValues.clear();
        }
    auto& current = fields.automationBanks[(size_t) juce::jlimit (0, numAutomationBanks - 1, fields.currentAutomationBank)];
    for (size_t i = 0; i < (size_t) numSeqSteps; ++i)
    {
        current.sounds[i].stored = false;
        current.recordedValues[i].clear();
    }
}

// Bank A current, its loop the full bar, the tempo and division reset; "Init (Zero)" also turns
// off the pattern options and the bank automation.
void resetTransport (int index, SequencerStateFields& f)
{
    // Only bank A's loop length is set here. The other banks keep theirs, except under Init
    // (Zero), whose caller has already reset them all to the default.
    f.currentBank = 0;
    f.bankLoopLengths[0] = resetLoopLength;
    f.loopLength = resetLoopLength;
    f.bpm = resetBpm;
    f.noteDivision = resetDivision;
    // The sequence presets leave all of these options as the captured session had them.
    if (index == FactoryPresets::initZero)
    {
        f.bankLoopEnabled = false;
        f.noteCutOnStep = false;
        f.noteCutOnLoopEnd = false;
        f.keyLockEnabled = false;
        f.autoAdvanceInterval = 0;
        f.transitionByProbability = false;
        f.timeSignature = 0;   // "4/4"
    }
}
}

//==============================================================================
const std::array<const char*, FactoryPresets::numPresets>& FactoryPresets::names()
{
    // indexOf returns a position in this array. buildSession uses that position as the column in
    // parameterTable and compares it with initZero and the other constants, so these three orders
    // must match.
    static const std::array<const char*, numPresets> n { "Init (Zero)", "Twang Bass", "Super Lead",
                                                         "Zelvora I",   "ZelvoraSeq I", "ZelvoraSeq II" };
    return n;
}

int FactoryPresets::indexOf (const juce::String& name)
{
    // An exact, case-sensitive match against the fixed names; anything else gives -1, which
    // buildSession rejects.
    for (int i = 0; i < numPresets; ++i)
        if (name == names()[(size_t) i])
            return i;
    return -1;
}

bool FactoryPresets::buildSession (int index, SessionReplacement& session,
                                   const juce::AudioProcessorValueTreeState& parameters)
{
    // Rejected before anything is written, so a false result leaves the session as it came in.
    if (index < 0 || index >= numPresets)
        return false;

    auto& fields = session.sequencer;
    clearAutomation (fields);
    setParameters (index, session, parameters);

    // Init (Zero) writes empty banks rather than a pattern, but it still resets the transport.
    const bool writesPattern = index == initZero || index == zelvoraSeqOne || index == zelvoraSeqTwo;
    if (index == initZero)
    {
        for (size_t b = 0; b < (size_t) numSeqBanks; ++b)
        {
            // Every bank, A included, gets SeqBank's default loop length; resetTransport then sets
            // bank A's to resetLoopLength.
            fields.banks[b].fill (SeqStep {});
            fields.bankLoopLengths[b] = SeqBank {}.loopLength;
        }
    }
    else if (writesPattern)
    {
        writeSequenceBanks (index, fields);
    }
    if (writesPattern)
        resetTransport (index, fields);

    // The FX web view's settings, kept as the current bank's set too.
    session.fx = fxSettings (index, session.fx.clamped()).clamped();
    // session.fx was clamped on the way into and out of fxSettings. It is then stored in the
    // active FX set's slot for the current bank, with both indices clamped; currentBank is 0 here
    // for any preset that wrote a pattern.
    const int set = juce::jlimit (0, 1, fields.activeFxSet);
    const int bank = juce::jlimit (0, numSeqBanks - 1, fields.currentBank);
    fields.fxBankSnapshots[(size_t) set][(size_t) bank] = session.fx;
    return true;
}

bool FactoryPresets::apply (int index, SequencerModel& model, juce::AudioProcessorValueTreeState& parameters)
{
    // Works on a captured copy, and the model's session is replaced only when the build succeeds,
    // so an unknown index leaves the model untouched.
    auto session = model.captureSession();
    if (! buildSession (index, session, parameters))
        return false;
    model.replaceSession (session);
    return true;
}
