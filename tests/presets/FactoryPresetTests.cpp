/*
 * Checks that each of the six factory presets, applied through the preset manager, does the
 * following: it sets the parameter values its table lists, leaves parameters without a value
 * alone, hands its effect settings to the model's mirror, the engine and the processor alike, and
 * rewrites or clears the sequencer banks as its kind requires. Each test first builds a
 * non-default state: hand-set values, filled banks, a pad ramp edit or changed sequencer settings.
 * It then applies a preset and reads the result back through the model, the processor's FX
 * snapshot and the processor's copied sequencer state.
 */
#include "PresetFixture.h"

namespace
{
using Values = std::vector<std::pair<const char*, float>>;

struct FactoryCase
{
    // Used both to look up the display name and, through that name and indexOf, to apply the
    // preset, so a mismatch between the constants and the name order fails the test.
    int index;
    Values sets;        // plain values after applying (limited and snapped where the range says so)
    Values untouched;   // set beforehand; an empty cell must leave them alone
};

// Spot checks across every column of the factory table.
const std::vector<FactoryCase>& factoryCases()
{
    // Built once on first call and handed out by reference, so every test sees the same table.
    static const std::vector<FactoryCase> cases {
        { FactoryPresets::initZero,
          { { "cutoff", 20 }, { "resonance", 0.1f }, { "masterVolume", 0 }, { "modLevel", 0 }, { "modDecayMs", 1 },
            { "modSpeed", 0.01f }, { "transientGravity", 1 }, { "monoLowBand", 100 }, { "monoHighBand", 100 },
            { "filtDecay", 100 }, { "filtSustain", 0.5f }, { "lfoRate", 0.01f }, { "unisonCount", 1 },
            { "bendRange", 2 }, { "distMix", 0 }, { "fxEnabled", 0 }, { "chorusMix", 0 }, { "delayMix", 0 },
            { "hpKnobMonoStereoMode", 0 }, { "fx3_p0", 0.25f }, { "fx3_p2", 0.01f }, { "fx5_p0", 0.5f },
            { "fx6_p1", 1 }, { "fx8_p0", 1 }, { "fx8_p1", 1 }, { "fx10_p0", 20 }, { "fx11_p0", 100 }, { "fx0_p2", 0 } },
          { { "lfoWave", 3 } } },
        { FactoryPresets::twangBass,
          { { "osc1Wave", 3 }, { "osc2Wave", 3 }, { "pitch", -24 }, { "gain", 12 }, { "cutoff", 308.364f },
            { "resonance", 12 }, { "lfoDepth", 1 }, { "lfoRate", 9.87576f }, { "lfoDest", 2 }, { "lfoWave", 0 },
            { "masterVolume", 99 }, { "modLevel", 2 }, { "modDecayMs", 91.7837f }, { "ampAttack", 7.94608f },
            { "modPan", 0 }, { "fx2_p0", 1 }, { "fx2_p1", 0.7f }, { "fx2_p2", 0 } },
          { { "pulseWidth", 0.3f }, { "unisonCount", 6 }, { "filtDecay", 777 }, { "eqLow", 3 }, { "PitchShift", 5 } } },
        { FactoryPresets::superLead,
          { { "unisonCount", 4 }, { "unisonDetune", 18 }, { "unisonSpread", 0.7f }, { "filtEnvAmt", 18 },
            { "modDestination", 2 }, { "filtDecay", 300 }, { "ampRelease", 500 }, { "cutoff", 2500 }, { "gain", 12 },
            { "modLevel", 1.4f }, { "masterVolume", 53.6f } },
          { { "accentAmt", 1.1f }, { "lfoDest", 3 }, { "lfoWave", 2 }, { "bendRange", 7 } } },
        { FactoryPresets::zelvoraOne,
          { { "masterVolume", 17.3f }, { "PitchShift", -21.864f }, { "modSpeed", 500 }, { "modDecayMs", 3881.1f },
            { "eqMid", 0.9f }, { "eqHigh", 7.1f }, { "distDrive", 17.386f }, { "distMix", 0.5f }, { "detuneCents", 0.936f },
            { "fx0_p2", 61.2f }, { "fx1_p1", 6 }, { "fx2_p2", 3 }, { "fx8_p1", 28 }, { "fx9_p0", 500 } },
          { { "lfoTarget", 2 }, { "midiDelay", 40 }, { "fx4_p0", 1.5f } } },
        { FactoryPresets::zelvoraSeqOne,
          { { "drive", 24 }, { "masterVolume", 11.3f }, { "gain", 3.5f }, { "oscMix", 0.97f }, { "glideMs", 55.74f },
            { "modPan", -0.39f }, { "eqMid", 1.9f }, { "transientGravity", 0.54f }, { "modDecayMs", 3354.44f }, { "osc1Wave", 2 } },
          { { "midiDelay", 40 }, { "distDrive", 5 }, { "lfoDest", 1 }, { "accentAmt", 1.1f } } },
        { FactoryPresets::zelvoraSeqTwo,
          { { "gain", 12 }, { "drive", 24 }, { "masterVolume", 29.5f }, { "cutoff", 33.228f }, { "midiDelay", 88 },
            { "modWaveform", 3 }, { "PitchShift", -1.863f }, { "distDrive", 17.992f }, { "phaseMemory", 0.368f }, { "fx6_p1", 12 },
            { "fx5_p0", 2 }, { "fx7_p1", 0.708f } },
          { { "lfoTarget", 3 }, { "eqLowPass", 40 } } },
    };
    return cases;
}
}

// Adds to the preset fixture a view of the processor's FX state, a test for an untouched step and
// a way to fill every bank with recognisable content.
class FactoryPresetTest : public PresetFixture
{
protected:
    // The processor's FX snapshot as the model sees it: what a session saved now would store.
    FxBankSnapshot handedOverFx() { return ProcessorSequencerHost::toBankSnapshot (processor.getFxSnapshot()); }

    // A step counts as default only when its pattern matches a freshly constructed SeqStep, it
    // holds no stored sound and it has no recorded knob values; all three must hold.
    static bool isDefaultStep (const SeqStep& s)
    {
        return s.samePatternAs (SeqStep {}) && ! s.sound.stored && s.recordedValues.empty();
    }

    void fillBanks()
    {
        // Every bank gets values no preset would produce, so a later test can tell a kept bank
        // from a rewritten one. For example, bank 1 has loop length 6 and note 41, and bank 3 has
        // note 43.
        for (int b = 0; b < numSeqBanks; ++b)
        {
            SeqBank bank;
            bank.loopLength = 4 + 2 * b;
            for (auto& s : bank.steps)
            {
                s.note = 40 + b;
                s.active = true;
                // One recorded knob value and a stored sound per step, so presets that clear
                // automation can be seen to do so.
                s.recordedValues["cutoff"] = 0.3f;
                s.sound.stored = true;
            }
            model->setBank (b, bank);
        }
        // Runs only after all banks are set, so bank A is current when a test starts.
        model->reloadBank (0);
    }
};

TEST_F (FactoryPresetTest, EachPresetSetsItsTableValuesAndLeavesEmptyCellsAlone)
{
    // The case table has one entry per preset, so this count keeps every preset covered.
    ASSERT_EQ (FactoryPresets::names().size(), 6u);
    for (const auto& c : factoryCases())
    {
        const juce::String name = FactoryPresets::names()[(size_t) c.index];
        // Written before the preset is applied, so the second loop below proves the preset left
        // these cells unwritten rather than writing the same value.
        for (const auto& [id, value] : c.untouched)
            setPlain (id, value);

        // A false result means the index was rejected; the ASSERT stops the loop there instead of
        // checking values that were never set.
        ASSERT_TRUE (presets->applyFactoryPreset (FactoryPresets::indexOf (name)));

        for (const auto& [id, value] : c.sets)
            expectPlain (plain (id), value, name + " " + id);
        for (const auto& [id, value] : c.untouched)
            expectPlain (plain (id), value, name + " leaves " + id);
    }
    // Lookup is by display name; an unknown name gives -1, and index 6, one past the last preset,
    // is refused.
    EXPECT_EQ (FactoryPresets::indexOf ("ZelvoraSeq II"), 5);
    EXPECT_EQ (FactoryPresets::indexOf ("nope"), -1);
    EXPECT_FALSE (presets->applyFactoryPreset (6));
}

TEST_F (FactoryPresetTest, FxSettingsReachTheViewTheEngineAndTheProcessor)
{
    // Every slot gets pan 0.3 and pitch 5.0, and the master mix is 0.5, so any field a preset does
    // not write still shows these values afterwards.
    FxBankSnapshot before;
    before.pan.fill (0.3f);
    before.pitch.fill (5.0f);
    before.masterMix = 0.5f;

    // Resets both the model mirror and the engine to `before` on every call, so each preset starts
    // from the same state and not from the previous preset's result. It then checks that the
    // processor's snapshot equals the model's mirror and that the master mix reached the effect
    // web.
    const auto applyFrom = [&] (int index) {
        model->setFxMirror (before);
        processor.setFxSnapshot (ProcessorSequencerHost::toEngineSnapshot (before, false));
        presets->applyFactoryPreset (index);
        const auto fx = model->getFxMirror();
        EXPECT_EQ (handedOverFx(), fx) << "preset " << index << " hands its FX settings to the processor";
        EXPECT_FLOAT_EQ (processor.getFxWeb().getMasterMix(), fx.masterMix) << "preset " << index;
        return fx;
    };

    // Twang Bass: the distortion alone, at full level, centred and unpitched.
    auto fx = applyFrom (FactoryPresets::twangBass);
    // A braced list shorter than 12 zero-fills the rest, so only effect 2, the distortion, may be
    // enabled.
    EXPECT_EQ (fx.enabled, (std::array<bool, 12> { false, false, true }));
    EXPECT_EQ (fx.level, (std::array<float, 12> { 0, 0, 1 }));
    EXPECT_EQ (fx.pan[2], 0.0f);
    EXPECT_EQ (fx.pitch[2], 0.0f);
    EXPECT_EQ (fx.pan[3], 0.3f) << "pan of an unused effect unchanged";
    EXPECT_EQ (fx.masterMix, 1.0f);

    fx = applyFrom (FactoryPresets::superLead);
    EXPECT_EQ (fx.enabled, (std::array<bool, 12> { true, true, false, false, true, false, false, true }));
    EXPECT_EQ (fx.level[4], 0.4f);
    EXPECT_EQ (fx.level[7], 0.15f);
    // Super Lead does not write pitch here, so the 5.0 from `before` remains.
    EXPECT_EQ (fx.pitch[0], 5.0f) << "pitch unchanged";
    EXPECT_EQ (fx.masterMix, 0.8f);

    fx = applyFrom (FactoryPresets::zelvoraOne);
    EXPECT_TRUE (fx.enabled[9] && fx.enabled[10] && ! fx.enabled[1] && ! fx.enabled[11]);
    EXPECT_EQ (fx.level[3], 0.784f);
    EXPECT_EQ (fx.pan[2], -0.376f);
    EXPECT_EQ (fx.pitch[5], 5.0f);
    EXPECT_EQ (fx.masterPan, -0.357f);

    fx = applyFrom (FactoryPresets::zelvoraSeqOne);
    EXPECT_EQ (fx.enabled, (std::array<bool, 12> { true, true, true, true, false, true, true, true, true, true, true, false }));
    EXPECT_EQ (fx.level[8], 0.61f);
    EXPECT_EQ (fx.pan[9], -0.02f);
    // Every pitch is 0, where `before` had 5.0 in each slot, so this preset writes pitch for all
    // twelve effects.
    EXPECT_EQ (fx.pitch, (std::array<float, 12> {}));
    EXPECT_EQ (fx.masterPan, -0.36f);

    fx = applyFrom (FactoryPresets::zelvoraSeqTwo);
    EXPECT_EQ (fx.enabled, (std::array<bool, 12> { false, false, true, false, false, true, false, true, true, false, true, true }));
    EXPECT_EQ (fx.level[11], 0.862f);
    EXPECT_EQ (fx.pan[8], 0.308f);
    EXPECT_EQ (fx.pitch, (std::array<float, 12> {}));
    EXPECT_EQ (fx.masterPan, 0.172f);

    fx = applyFrom (FactoryPresets::initZero);
    // Init Zero brings the whole snapshot back to a default-constructed one, pan, pitch and
    // masters included, not just the enabled flags.
    EXPECT_EQ (fx, FxBankSnapshot {});
}

// The effect controls are shared by every preset: Twang Bass's distortion must sound the same
// whichever preset (or hand-set value) came before it.
TEST_F (FactoryPresetTest, TwangBassDistortionDoesNotDependOnThePresetBefore)
{
    // -1 means no preset comes first; instead the three distortion controls are set by hand to
    // values unlike Twang Bass's.
    for (int before : std::initializer_list<int> { FactoryPresets::zelvoraOne, FactoryPresets::zelvoraSeqTwo, FactoryPresets::initZero, -1 })
    {
        if (before >= 0)
            ASSERT_TRUE (presets->applyFactoryPreset (before));
        else
            for (const auto& [id, value] : Values { { "fx2_p0", 0.1f }, { "fx2_p1", 0.2f }, { "fx2_p2", 2 } })
                setPlain (id, value);

        ASSERT_TRUE (presets->applyFactoryPreset (FactoryPresets::twangBass));
        const juce::String label = "after " + juce::String (before);
        expectPlain (plain ("fx2_p0"), 1.0f, label + " drive");
        expectPlain (plain ("fx2_p1"), 0.7f, label + " tone");
        expectPlain (plain ("fx2_p2"), 0.0f, label + " type");
        // The effect's level is checked as well as its controls, since a preset before it may have
        // left the level lower.
        EXPECT_EQ (model->getFxMirror().level[2], 1.0f) << label;
    }
}

TEST_F (FactoryPresetTest, ZelvoraSeqOneFromBankCWritesBankAAndDefaultStepsElsewhere)
{
    // Bank A is filled, given an unsaved ramp on pad 4 and then left for bank C, so the preset
    // must write bank A although another bank is current.
    fillBanks();
    OverTimeRamp ramp { 10, 90, 0.5f, true };
    model->setStepRamp (4, StepRamp::decay, ramp);   // an unsaved pad edit in bank A
    model->switchToBank (2);

    presets->applyFactoryPreset (FactoryPresets::zelvoraSeqOne);

    EXPECT_EQ (model->getCurrentBank(), 0);
    const auto& a = model->getBank (0);
    EXPECT_EQ (a.loopLength, 16);
    // Every checked step is expected to have stutter count 2, ADSR (10, 20, 70, 30), no recorded
    // values and no stored sound, so the knob automation and sound set by fillBanks must be gone.
    const auto check = [&] (int i, int note, int octave, bool on, int behaviour, int velocity, float pan) {
        const auto& s = a.steps[(size_t) i];
        EXPECT_EQ (s.note, note) << i;
        EXPECT_EQ (s.octave, octave) << i;
        EXPECT_EQ (s.active, on) << i;
        EXPECT_EQ (s.behaviour, behaviour) << i;
        EXPECT_EQ (s.velocity, velocity) << i;
        EXPECT_EQ (s.pan, pan) << i;
        EXPECT_EQ (s.stutterCount, 2) << i;
        EXPECT_EQ (std::make_tuple (s.attack, s.decay, s.sustain, s.release), std::make_tuple (10, 20, 70, 30)) << i;
        EXPECT_TRUE (s.recordedValues.empty()) << i;
        EXPECT_FALSE (s.sound.stored) << i;
    };
    // Step 0 is note 60 at octave -1; this is what the sequencer start below sounds.
    check (0, 60, -1, true, 3, 80, -0.12f);
    check (2, 51, -1, true, 0, 97, -0.03f);
    check (7, 27, 0, true, 3, 76, -0.19f);
    check (8, 24, 0, false, 3, 16, -0.19f);
    check (14, 60, -1, false, 4, 45, -0.7f);
    check (15, 60, -1, false, 1, 60, 0.93f);
    EXPECT_EQ (a.steps[4].ramps[StepRamp::decay], ramp) << "ramps are left as they are, pad edits included";

    // Banks B to D are reset to default steps but keep the loop lengths fillBanks gave them: 6, 8
    // and 10.
    for (int b = 1; b < numSeqBanks; ++b)
    {
        EXPECT_EQ (model->getBank (b).loopLength, 4 + 2 * b) << "loop lengths of B to D stay";
        for (const auto& s : model->getBank (b).steps)
            EXPECT_TRUE (isDefaultStep (s)) << "bank " << b;
    }

    // The pads show the new bank A, which is also current.
    for (int i = 0; i < numSeqSteps; ++i)
        EXPECT_TRUE (model->getPad (i).samePatternAs (a.steps[(size_t) i])) << "pad " << i;
    EXPECT_EQ (model->getCurrentLoopLength(), 16);
    EXPECT_DOUBLE_EQ (model->getBpm(), 120.0);
    EXPECT_EQ (model->getBpmText(), "120.0");
    EXPECT_EQ (model->getNoteDivision(), 2);

    // The processor's copied state must agree with the model: bank 0 current, bank A's pattern
    // present and bank C emptied.
    const auto handedOver = processor.getSequencerState().copyFields();
    EXPECT_EQ (handedOver.currentBank, 0);
    EXPECT_TRUE (handedOver.banks[0][7].samePatternAs (a.steps[7]));
    EXPECT_TRUE (handedOver.banks[2][0].samePatternAs (SeqStep {}));

    // Starting the sequencer plays the preset's first step: note 60 one octave down.
    model->startSequencer();
    // 60 at octave -1 sounds as 48, one octave (12 semitones) down.
    EXPECT_TRUE (processor.getKeyboardState().isNoteOn (sequencerMidiChannel, 48));
    model->stopSequencer();
}

TEST_F (FactoryPresetTest, ZelvoraSeqTwoCarriesKnobAutomationOnEveryStep)
{
    presets->applyFactoryPreset (FactoryPresets::zelvoraSeqTwo);
    const auto& a = model->getBank (0);

    const auto& s1 = a.steps[1];
    EXPECT_EQ (std::make_tuple (s1.note, s1.octave, s1.active, s1.behaviour, s1.stutterCount, s1.velocity),
               std::make_tuple (111, 0, true, 4, 4, 82));
    EXPECT_EQ (s1.pan, 0.884f);
    // Recorded values are stored as a map from parameter id to value; step 1 carries exactly these
    // seven entries.
    EXPECT_EQ (s1.recordedValues, (std::map<juce::String, float> { { "cutoff", 0.608f }, { "distDrive", 0.235f },
                                                                   { "eqMid", 0.433f }, { "harmonicFocus", 0.616f },
                                                                   { "midiDelay", 0.06f }, { "oscMix", 0.652f },
                                                                   { "resonance", 0.184f } }));
    const auto& s13 = a.steps[13];
    EXPECT_EQ (std::make_tuple (s13.note, s13.active, s13.behaviour, s13.stutterCount, s13.velocity),
               std::make_tuple (117, false, 4, 8, 3));
    EXPECT_EQ (s13.recordedValues.at ("oscMix"), 1.0f);
    EXPECT_EQ (s13.recordedValues.at ("resonance"), 0.548f);
    // A recorded value of 0 is kept as an entry rather than dropped.
    EXPECT_EQ (a.steps[15].recordedValues.at ("cutoff"), 0.0f);
    EXPECT_EQ (a.steps[9].decay, 20);

    // Every pad holds seven recorded values, so automation covers all steps and not only the two
    // checked above.
    for (int i = 0; i < numSeqSteps; ++i)
        EXPECT_EQ (model->getPad (i).recordedValues.size(), 7u) << "pad " << i;
}

TEST_F (FactoryPresetTest, InitZeroResetsEveryBankAndTheSequencerSettings)
{
    fillBanks();
    // Starts from the model's current settings and changes only the listed fields before applying
    // them back; the calls after it move the sequencer options that the settings do not cover.
    auto settings = PresetDocument::currentSettings (*model);
    settings.keyLockEnabled = true;
    settings.noteCutOnStep = true;
    settings.noteCutOnLoopEnd = true;
    settings.bankLoopEnabled = true;
    settings.bpm = 150;
    model->applySettings (settings);
    model->setAutoAdvanceInterval (4);
    model->setTransitionProbability (0.5f);
    model->setTimeSignature (2);
    model->switchToBank (3);
    bool knobModesReset = false;
    // The preset manager reports a knob mode reset through this callback; the flag records that it
    // was called.
    presets->onKnobModesReset = [&] { knobModesReset = true; };

    presets->applyFactoryPreset (FactoryPresets::initZero);

    for (int b = 0; b < numSeqBanks; ++b)
    {
        // Unlike Zelvora Seq One, which keeps the loop lengths of banks B to D, Init Zero sets
        // every bank back to 16 steps.
        EXPECT_EQ (model->getBank (b).loopLength, 16) << b;
        for (const auto& s : model->getBank (b).steps)
            EXPECT_TRUE (isDefaultStep (s)) << "bank " << b;
    }
    EXPECT_EQ (model->getCurrentBank(), 0);
    EXPECT_FALSE (model->getKeyLock().enabled);
    EXPECT_FALSE (model->isNoteCutOnStep() || model->isNoteCutOnLoopEnd() || model->isBankLoopEnabled());
    EXPECT_EQ (model->getAutoAdvanceInterval(), 0);
    EXPECT_EQ (model->getTransitionMode(), SequencerModel::transitionImmediate);
    EXPECT_EQ (model->getTimeSignature(), 0);
    EXPECT_EQ (model->getCurrentLoopLength(), 16);
    EXPECT_DOUBLE_EQ (model->getBpm(), 120.0);
    EXPECT_TRUE (knobModesReset);
    // bankLoopEnabled was set through applySettings above, so its false value here shows the reset
    // also reached the processor's sequencer state.
    EXPECT_FALSE (processor.getSequencerState().copyFields().bankLoopEnabled) << "handed over";
}

TEST_F (FactoryPresetTest, SoundPresetsClearKnobAutomationButLeaveThePatterns)
{
    // A sound-only preset keeps each step's note (40 + bank) and each bank's loop length, but
    // drops the recorded knob values and stored sound set by fillBanks.
    fillBanks();
    presets->applyFactoryPreset (FactoryPresets::twangBass);
    for (int b = 0; b < numSeqBanks; ++b)
    {
        EXPECT_EQ (model->getBank (b).steps[3].note, 40 + b);
        EXPECT_TRUE (model->getBank (b).steps[3].recordedValues.empty());
        EXPECT_FALSE (model->getBank (b).steps[3].sound.stored);
    }
    EXPECT_EQ (model->getBank (1).loopLength, 6);
    // Bank 3 step 0 is note 43 (40 + 3), read from the processor's copy to show the kept pattern
    // was handed over.
    EXPECT_EQ (processor.getSequencerState().copyFields().banks[3][0].note, 43) << "handed over";
}
