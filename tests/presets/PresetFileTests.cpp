/*
 * Tests PresetManager's preset files from end to end: a full save and load of banks, step sounds,
 * knob automation, ramps, settings, FX mirror, web wiring and parameters; the XML layout written;
 * the limiting of values read; refusal of unreadable files without any change; browsing across
 * factory entries and folder files; whole-file replacement through SafeFileWriter; and loading by
 * name or path. The fixtures fill every bank and step with different values, so a value restored
 * into the wrong bank or step shows as a mismatch.
 */
#include "PresetFixture.h"

#include "presets/PresetDocument.h"
#include "presets/SafeFileWriter.h"

namespace
{
// Every field is derived from the step index and the bank so no two steps or banks match; bank 1
// step 0 has note 50 and loop length 7, octave cycles -2..2 and pan runs from -0.8 at step 0
// through 0 at step 8.
SeqBank distinctBank (int b)
{
    SeqBank bank;
    bank.loopLength = 3 + b * 4;
    for (int i = 0; i < numSeqSteps; ++i)
    {
        auto& s = bank.steps[(size_t) i];
        s.note = 30 + b * 20 + i;
        s.octave = (i % 5) - 2;
        s.active = (i + b) % 3 == 0;
        s.behaviour = i % 5;
        s.stutterCount = 2 + i % 7;
        s.pan = (float) (i - 8) / 10.0f;
        s.velocity = 5 * i + b;
        s.attack = i;
        s.decay = 2 * i;
        s.sustain = 3 * i;
        s.release = 100 - i;
    }
    return bank;
}
}

class PresetFileTest : public PresetFixture
{
protected:
    // Bank B carries a step sound on step 5, recorded knob values on steps 2 and 9 and an
    // enabled pan ramp on step 7; the web is wired 2 -> 10.
    void fillModel()
    {
        // All banks get the derived pattern; only bank 1, B, also gets a step sound, recorded knob
        // values and a ramp.
        for (int b = 0; b < numSeqBanks; ++b)
        {
            auto bank = distinctBank (b);
            if (b == 1)
            {
                bank.steps[5].sound.stored = true;
                // Fourteen values, one for each slot of the step sound's array; the layout test
                // reads slot 1 back as the osc1Wave attribute.
                bank.steps[5].sound.values = { 0.25f, 3, 5, 0.3f, 0.6f, 7.5f, 1500, 2.5f, 4, -6, 12, 150, 0.4f, 300 };
                bank.steps[2].recordedValues = { { "cutoff", 0.125f }, { "resonance", 0.75f } };
                bank.steps[9].recordedValues = { { "fx3_p1", 1.0f } };
                bank.steps[7].ramps[StepRamp::pan] = { 10, 90, 0.5f, true };
            }
            model->setBank (b, bank);
        }
        // Settings start from the model's current ones, so fields not set here keep their values,
        // isNoteCutOnStep among them, which the round trip expects off.
        auto settings = PresetDocument::currentSettings (*model);
        settings.bpm = 97.5;
        settings.noteDivision = 3;
        settings.keyLockEnabled = true;
        settings.selectedKey = 4;
        settings.selectedScale = 9;
        settings.noteCutOnLoopEnd = true;
        settings.bankLoopEnabled = true;
        settings.bankLoopStartBank = 1;
        settings.bankLoopNumBanks = 3;
        model->applySettings (settings);
        // reloadBank (1) loads bank B into the pads; the round trip expects B to be the current
        // bank again after the load.
        model->reloadBank (1);

        FxBankSnapshot fx;
        fx.masterMix = 0.6f;
        fx.masterPan = 0.2f;
        for (int i = 0; i < FxBankSnapshot::numEffects; ++i)
        {
            fx.enabled[(size_t) i] = i % 2 == 1;
            // Each effect gets its own values: odd indices enabled, level 0.07 times the index,
            // pitch the index minus 6, so effect 11 has pitch 5.
            fx.level[(size_t) i] = 0.07f * (float) i;
            fx.pan[(size_t) i] = -0.5f + 0.08f * (float) i;
            fx.pitch[(size_t) i] = (float) (i - 6);
        }
        model->setFxMirror (fx);
        // One directed connection, 2 to 10; the round trip also checks that 10 to 2 stays off.
        processor.getFxWeb().setConnection (2, 10, true);
        setPlain ("cutoff", 4321.0f);
        setPlain ("osc2Wave", 4.0f);
    }
};

TEST_F (PresetFileTest, RoundTripRestoresPatternsStepSoundsKnobAutomationSettingsFxAndParameters)
{
    fillModel();
    const float savedCutoff = plain ("cutoff");
    const auto savedFx = model->getFxMirror();
    // The name carries no extension; the file appears as "Round Trip.zelvora".
    ASSERT_TRUE (presets->savePreset (file ("Round Trip")));
    const auto saved = file ("Round Trip.zelvora");
    ASSERT_TRUE (saved.existsAsFile());

    // The state is then scrambled: the Init preset, the saved connection removed, another added,
    // pad 7's ramp cleared, so every value checked after the load has to come from the file.
    presets->applyFactoryPreset (factory (FactoryLibrary::initName));
    ASSERT_EQ (model->getBank (1).steps[5].sound.stored, false);
    processor.getFxWeb().setConnection (2, 10, false);
    processor.getFxWeb().setConnection (4, 5, true);
    model->setStepRamp (7, StepRamp::pan, {});

    ASSERT_TRUE (presets->loadPreset (saved).wasOk());

    EXPECT_EQ (model->getBank (1).steps[7].ramps[StepRamp::pan], (OverTimeRamp { 10, 90, 0.5f, true }));
    // Bank B is current, so its step 7 ramp must reach pad 7 as well as bank storage.
    EXPECT_EQ (model->getPad (7).ramps[StepRamp::pan], (OverTimeRamp { 10, 90, 0.5f, true }));
    EXPECT_TRUE (processor.getFxWeb().getConnection (2, 10));
    EXPECT_FALSE (processor.getFxWeb().getConnection (10, 2));
    EXPECT_FALSE (processor.getFxWeb().getConnection (4, 5)) << "the preset's wiring replaces the old";

    for (int b = 0; b < numSeqBanks; ++b)
    {
        auto want = distinctBank (b);
        if (b == 1)
            want.steps[7].ramps[StepRamp::pan] = { 10, 90, 0.5f, true };
        EXPECT_EQ (model->getBank (b).loopLength, want.loopLength) << "bank " << b;
        for (int i = 0; i < numSeqSteps; ++i)
            EXPECT_TRUE (model->getBank (b).steps[(size_t) i].samePatternAs (want.steps[(size_t) i]))
                << "bank " << b << " step " << i;
    }
    const auto& b1 = model->getBank (1);
    EXPECT_TRUE (b1.steps[5].sound.stored);
    EXPECT_EQ (b1.steps[5].sound.values,
               (std::array<float, 14> { 0.25f, 3, 5, 0.3f, 0.6f, 7.5f, 1500, 2.5f, 4, -6, 12, 150, 0.4f, 300 }));
    EXPECT_FALSE (b1.steps[4].sound.stored);
    EXPECT_EQ (b1.steps[2].recordedValues, (std::map<juce::String, float> { { "cutoff", 0.125f }, { "resonance", 0.75f } }));
    EXPECT_EQ (b1.steps[9].recordedValues, (std::map<juce::String, float> { { "fx3_p1", 1.0f } }));

    // The current bank is B again; its pads get the recorded values but not the step sounds.
    EXPECT_EQ (model->getCurrentBank(), 1);
    // Bank B's loop length is 3 + 1 * 4 = 7.
    EXPECT_EQ (model->getCurrentLoopLength(), 7);
    EXPECT_EQ (model->getPad (2).recordedValues.size(), 2u);
    // Pads take recorded values from the bank but not stored step sounds.
    EXPECT_FALSE (model->getPad (5).sound.stored);

    EXPECT_DOUBLE_EQ (model->getBpm(), 97.5);
    // The tempo text shows 97.5, not a longer decimal.
    EXPECT_EQ (model->getBpmText(), "97.5");
    EXPECT_EQ (model->getNoteDivision(), 3);
    EXPECT_TRUE (model->getKeyLock().enabled);
    EXPECT_EQ (model->getKeyLock().key, 4);
    EXPECT_EQ (model->getKeyLock().scale, 9);
    EXPECT_FALSE (model->isNoteCutOnStep());
    EXPECT_TRUE (model->isNoteCutOnLoopEnd());
    EXPECT_TRUE (model->isBankLoopEnabled());
    EXPECT_EQ (model->getBankLoopStartBank(), 1);
    EXPECT_EQ (model->getBankLoopNumBanks(), 3);

    EXPECT_EQ (model->getFxMirror(), savedFx);
    // Effect 11's pitch is 11 - 6 = 5, read from the web itself, which shows the load pushed the
    // mirror into the processor's web.
    EXPECT_FLOAT_EQ (processor.getFxWeb().getEffectPitch (11), 5.0f);
    EXPECT_FLOAT_EQ (processor.getFxSnapshot().masterMix, 0.6f) << "the load hands the FX settings over";
    EXPECT_FLOAT_EQ (plain ("cutoff"), savedCutoff);
    EXPECT_FLOAT_EQ (plain ("osc2Wave"), 4.0f);

    // The state handed to the processor must match too: current bank B, and bank 3's step 15 equal
    // to its derived values.
    const auto handedOver = processor.getSequencerState().copyFields();
    EXPECT_EQ (handedOver.currentBank, 1);
    EXPECT_TRUE (handedOver.banks[3][15].samePatternAs (distinctBank (3).steps[15]));
}

TEST_F (PresetFileTest, FileIsPlainXmlWithTheDocumentedLayout)
{
    fillModel();
    ASSERT_TRUE (presets->savePreset (file ("Layout.zelvora")));
    const auto text = file ("Layout.zelvora").loadFileAsString();
    // The file opens with the XML declaration followed by CRLF.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("ZelvoraPreset"));
    EXPECT_EQ (xml->getIntAttribute ("version"), 4);
    // The description comes first, in an element of its own that earlier builds pass by.
    auto* info = xml->getChildElement (0);
    EXPECT_TRUE (info->hasTagName ("PresetInfo"));
    EXPECT_EQ (info->getStringAttribute ("name"), "Layout");
    EXPECT_EQ (info->getStringAttribute ("category"), "User");
    EXPECT_TRUE (xml->getChildElement (1)->hasTagName ("PARAMS"));
    auto* editor = xml->getChildByName ("EditorState");
    ASSERT_NE (editor, nullptr);
    auto* seq = editor->getChildByName ("Sequencer");
    ASSERT_NE (seq, nullptr);
    EXPECT_FALSE (seq->hasAttribute ("noteInputMode"));
    // The Sequencer element carries exactly 16 attributes and no noteInputMode, so writing an
    // extra attribute or dropping one fails here.
    EXPECT_EQ (seq->getNumAttributes(), 16);
    auto* web = editor->getChildByName ("FXWeb");
    ASSERT_NE (web, nullptr);
    EXPECT_FALSE (web->hasAttribute ("distortionOversample4x"));
    // The FXWeb element holds 13 children: 12 before the one Connection, which comes last at index
    // 12.
    ASSERT_EQ (web->getNumChildElements(), 13);
    auto* connection = web->getChildElement (12);
    EXPECT_TRUE (connection->hasTagName ("Connection"));
    EXPECT_EQ (connection->getIntAttribute ("from"), 2);
    EXPECT_EQ (connection->getIntAttribute ("to"), 10);

    // Banks and steps are written in index order, so child 1 is bank B and its children are its
    // steps by index.
    auto* bankB = seq->getChildElement (1);
    EXPECT_NE (bankB->getChildElement (5)->getChildByName ("Automation"), nullptr);
    // The stored step sound is written as an Automation element whose osc1Wave attribute holds
    // slot 1, the 3 set in fillModel; step 4, with no step sound, has none.
    EXPECT_EQ (bankB->getChildElement (5)->getChildByName ("Automation")->getStringAttribute ("osc1Wave"), "3");
    EXPECT_EQ (bankB->getChildElement (4)->getChildByName ("Automation"), nullptr);
    auto* knobs = bankB->getChildElement (2)->getChildByName ("KnobAutomation");
    ASSERT_NE (knobs, nullptr);
    EXPECT_DOUBLE_EQ (knobs->getDoubleAttribute ("resonance"), 0.75);

    auto* step7 = bankB->getChildElement (7);
    // Step 7 has five child elements; the enabled pan ramp comes first and a ramp targeting
    // release last.
    ASSERT_EQ (step7->getNumChildElements(), 5);
    auto* panRamp = step7->getChildElement (0);
    EXPECT_EQ (panRamp->getTagName(), "Ramp");
    EXPECT_EQ (panRamp->getStringAttribute ("target"), "pan");
    EXPECT_EQ (panRamp->getIntAttribute ("start"), 10);
    EXPECT_EQ (panRamp->getIntAttribute ("end"), 90);
    EXPECT_DOUBLE_EQ (panRamp->getDoubleAttribute ("duration"), 0.5);
    EXPECT_EQ (panRamp->getIntAttribute ("enabled"), 1);
    EXPECT_EQ (step7->getChildElement (4)->getStringAttribute ("target"), "release");
}

// Files written before ramps and connections were stored load as they always did: ramps and
// wiring stay as they are. A current file with no Connection leaves the web unwired.
TEST_F (PresetFileTest, OlderFilesKeepRampsAndWiringWhileCurrentOnesReplaceThem)
{
    // The ramp is set on pad 3 and then committed, so it sits in bank storage as well as in the
    // pad.
    model->setStepRamp (3, StepRamp::decay, { 20, 80, 0.75f, true });
    model->commitPadsToBank();
    processor.getFxWeb().setConnection (1, 6, true);

    const juce::String step ("<Step index=\"3\" note=\"40\" toggled=\"1\"/>");
    // A version 3 file with a step but no Ramp element and an empty FXWeb: the step's note is
    // taken, while the existing ramp and the 1 to 6 connection stay.
    writeText (file ("old.zelvora"), "<ZelvoraPreset version=\"3\"><EditorState><Sequencer><Bank index=\"0\">" + step
                                         + "</Bank></Sequencer><FXWeb/></EditorState></ZelvoraPreset>");
    ASSERT_TRUE (presets->loadPreset (file ("old.zelvora")).wasOk());
    EXPECT_EQ (model->getPad (3).note, 40);
    EXPECT_EQ (model->getPad (3).ramps[StepRamp::decay], (OverTimeRamp { 20, 80, 0.75f, true }));
    EXPECT_TRUE (processor.getFxWeb().getConnection (1, 6));

    // The same empty FXWeb at version 4 clears the wiring instead.
    writeText (file ("new.zelvora"), "<ZelvoraPreset version=\"4\"><EditorState><FXWeb/></EditorState></ZelvoraPreset>");
    ASSERT_TRUE (presets->loadPreset (file ("new.zelvora")).wasOk());
    EXPECT_FALSE (processor.getFxWeb().getConnection (1, 6));
}

TEST_F (PresetFileTest, SavingStoresThePadsFirst)
{
    // setStepNote changes only the pad; clearBank after the save means the 99 read back can only
    // come from pads committed by the save.
    model->setStepNote (3, 99);
    ASSERT_TRUE (presets->savePreset (file ("pads")));
    model->clearBank (0);
    ASSERT_TRUE (presets->loadPreset (file ("pads.zelvora")).wasOk());
    EXPECT_EQ (model->getBank (0).steps[3].note, 99);
}

TEST_F (PresetFileTest, ExtensionIsAddedOnlyWhenMissing)
{
    const juce::File dir ("/tmp/x");
    // withExtension builds names only and touches no file, so the directory need not exist.
    EXPECT_EQ (PresetManager::withExtension (dir.getChildFile ("bass")).getFileName(), "bass.zelvora");
    EXPECT_EQ (PresetManager::withExtension (dir.getChildFile ("bass.zelvora")).getFileName(), "bass.zelvora");
    // "Bass 1.5" contains a dot yet still gets the extension, and the upper-case "LOUD.ZELVORA" is
    // left as it is.
    EXPECT_EQ (PresetManager::withExtension (dir.getChildFile ("Bass 1.5")).getFileName(), "Bass 1.5.zelvora");
    EXPECT_EQ (PresetManager::withExtension (dir.getChildFile ("LOUD.ZELVORA")).getFileName(), "LOUD.ZELVORA");

    ASSERT_TRUE (presets->savePreset (file ("plain")));
    EXPECT_TRUE (file ("plain.zelvora").existsAsFile());
    EXPECT_FALSE (file ("plain").exists());
}

//==============================================================================
struct PresetLimitCase
{
    const char* attributes;
    double bpm;
    int division;
    int scale;
    std::array<int, 4> loopLengths;
};

class PresetLimitTest : public PresetFixture, public ::testing::WithParamInterface<PresetLimitCase>
{
};

TEST_P (PresetLimitTest, SettingsAreLimited)
{
    const auto& c = GetParam();
    writeText (file ("limits.zelvora"), presetWith (juce::String ("<Sequencer ") + c.attributes + "/>"));
    ASSERT_TRUE (presets->loadPreset (file ("limits.zelvora")).wasOk());
    EXPECT_DOUBLE_EQ (model->getBpm(), c.bpm);
    EXPECT_EQ (model->getNoteDivision(), c.division);
    EXPECT_EQ (model->getKeyLock().scale, c.scale);
    for (int b = 0; b < numSeqBanks; ++b)
        EXPECT_EQ (model->getBank (b).loopLength, c.loopLengths[(size_t) b]) << "bank " << b;
    // The limited tempo must also be the one handed to the processor.
    EXPECT_EQ (processor.getSequencerState().copyFields().bpm, c.bpm) << "handed over";
}

// Untouched settings give 120 bpm, division 2, scale 0 and loop 16. Tempo is limited to 20..300,
// division 9 to 5 and -1 to 0, scale 20 to 13; loopLength 6 reaches banks A, B and D while
// loopLengthC 99 leaves C at 16; nan tempo and inf loop length leave 120 and 16.
INSTANTIATE_TEST_SUITE_P (
    Limits, PresetLimitTest,
    ::testing::Values (PresetLimitCase { "bpm=\"10\"", 20.0, 2, 0, { 16, 16, 16, 16 } },
                       PresetLimitCase { "bpm=\"500\" noteDivision=\"9\"", 300.0, 5, 0, { 16, 16, 16, 16 } },
                       PresetLimitCase { "selectedScale=\"20\" noteDivision=\"-1\"", 120.0, 0, 13, { 16, 16, 16, 16 } },
                       PresetLimitCase { "loopLength=\"6\" loopLengthC=\"99\"", 120.0, 2, 0, { 6, 6, 16, 6 } },
                       PresetLimitCase { "bpm=\"nan\" loopLength=\"inf\"", 120.0, 2, 0, { 16, 16, 16, 16 } }));

TEST_F (PresetFileTest, StepWithoutAutomationLosesItsStepSound)
{
    // Both steps hold a stored sound before the load; the file gives step 0 no Automation and step
    // 1 one with a nan cutoff.
    SeqBank bank;
    bank.steps[0].sound.stored = true;
    bank.steps[1].sound.stored = true;
    model->setBank (0, bank);
    writeText (file ("s.zelvora"), presetWith ("<Sequencer><Bank index=\"0\"><Step index=\"0\"/>"
                                               "<Step index=\"1\"><Automation cutoff=\"nan\" osc1Wave=\"2\"/></Step>"
                                               "</Bank></Sequencer>"));
    ASSERT_TRUE (presets->loadPreset (file ("s.zelvora")).wasOk());
    EXPECT_FALSE (model->getBank (0).steps[0].sound.stored);
    const auto& sound = model->getBank (0).steps[1].sound;
    EXPECT_TRUE (sound.stored);
    EXPECT_EQ (sound.values[1], 2.0f);
    // Slot 6 gets 1000 from the nan cutoff and slot 0 gets 0.5, neither written as a readable
    // value in the file.
    EXPECT_EQ (sound.values[6], 1000.0f) << "an unreadable value takes the default";
    EXPECT_EQ (sound.values[0], 0.5f);
}

TEST_F (PresetFileTest, DamagedStepsAndKnobValuesAreLimited)
{
    // stutter 2000000000 comes back as 8, octave 1e12 as 4, note -4 as 0, pan -9 as -1; of the
    // knob values, nan is dropped, 7 becomes 1 and -1 becomes 0.
    writeText (file ("d.zelvora"),
               presetWith ("<Sequencer><Bank index=\"0\"><Step index=\"0\" stutter=\"2000000000\" octave=\"1e12\" "
                           "note=\"-4\" pan=\"-9\"><KnobAutomation cutoff=\"nan\" resonance=\"7\" gain=\"-1\"/>"
                           "</Step></Bank></Sequencer>"));
    ASSERT_TRUE (presets->loadPreset (file ("d.zelvora")).wasOk());
    const auto& s = model->getBank (0).steps[0];
    EXPECT_EQ (s.stutterCount, 8);
    EXPECT_EQ (s.octave, 4);
    EXPECT_EQ (s.note, 0);
    EXPECT_EQ (s.pan, -1.0f);
    EXPECT_EQ (s.recordedValues, (std::map<juce::String, float> { { "gain", 0.0f }, { "resonance", 1.0f } }));
}

TEST_F (PresetFileTest, FxWebTakesDefaultsAndLimits)
{
    // The missing masterMix gives 1, masterPan -3 gives -1, mix 2 becomes level 1 and pitch -40
    // becomes -24, in the mirror and in the web.
    writeText (file ("fx.zelvora"), presetWith ("<FXWeb masterPan=\"-3\"><Effect index=\"4\" enabled=\"1\" mix=\"2\" "
                                                "pitch=\"-40\"/></FXWeb>"));
    ASSERT_TRUE (presets->loadPreset (file ("fx.zelvora")).wasOk());
    const auto& fx = model->getFxMirror();
    EXPECT_EQ (fx.masterMix, 1.0f);
    EXPECT_EQ (fx.masterPan, -1.0f);
    EXPECT_TRUE (fx.enabled[4]);
    EXPECT_EQ (fx.level[4], 1.0f);
    EXPECT_EQ (fx.pitch[4], -24.0f);
    EXPECT_FLOAT_EQ (processor.getFxWeb().getEffectPitch (4), -24.0f);
}

// Files that cannot be read as presets change nothing at all: not even the knob automation.
TEST_F (PresetFileTest, UnreadableFilesChangeNothing)
{
    // Step 2 of bank 0 gets a note, a recorded value and a step sound, and cutoff a known value,
    // so any partial load of a refused file would show.
    SeqBank bank = model->getBank (0);
    bank.steps[2].recordedValues["cutoff"] = 0.5f;
    bank.steps[2].sound.stored = true;
    bank.steps[2].note = 33;
    model->setBank (0, bank);
    setPlain ("cutoff", 999.0f);
    const float cutoff = plain ("cutoff");

    writeText (file ("garbage.zelvora"), "not xml at all <<<");
    writeText (file ("wrong.zelvora"), "<ZelvoraState><PARAMS/></ZelvoraState>");
    juce::String deep;
    for (int i = 0; i < 10000; ++i)
        deep << "<EditorState>";
    writeText (file ("deep.zelvora"), "<ZelvoraPreset>" + deep);
    {
        // The scope closes the stream before loading; the file is a valid preset setting 60 bpm
        // followed by 5 MiB of spaces, and it must still be refused.
        juce::FileOutputStream out (file ("big.zelvora"));
        out.writeText (presetWith ("<Sequencer bpm=\"60\"/>"), false, false, nullptr);
        for (int i = 0; i < 5 * 1024; ++i)
            out.writeRepeatedByte (' ', 1024);
    }
    juce::FileOutputStream (file ("binary.zelvora")).write ("\xff\xfe\x00\x01\x80\x81", 6);

    for (const auto* name : { "missing.zelvora", "garbage.zelvora", "wrong.zelvora", "deep.zelvora", "big.zelvora",
                              "binary.zelvora" })
    {
        const auto result = presets->loadPreset (file (name));
        EXPECT_TRUE (result.failed()) << name;
        EXPECT_EQ (model->getBank (0).steps[2].note, 33) << name;
        EXPECT_EQ (model->getBank (0).steps[2].recordedValues.size(), 1u) << name;
        EXPECT_TRUE (model->getBank (0).steps[2].sound.stored) << name;
        EXPECT_FLOAT_EQ (plain ("cutoff"), cutoff) << name;
        // 120 is the fixture's starting tempo, so 60 from the padded file must not appear.
        EXPECT_DOUBLE_EQ (model->getBpm(), 120.0) << name;
    }
    EXPECT_TRUE (presets->loadPreset (folder).failed()) << "a folder is not a preset";
}

TEST_F (PresetFileTest, SuccessfulLoadClearsAllKnobAutomationFirst)
{
    // A stored sound and recorded value on bank 2 step 7 must go even though the loaded preset is
    // empty.
    SeqBank bank = model->getBank (2);
    bank.steps[7].recordedValues["cutoff"] = 0.5f;
    bank.steps[7].sound.stored = true;
    model->setBank (2, bank);
    writeText (file ("empty.zelvora"), presetWith (""));
    ASSERT_TRUE (presets->loadPreset (file ("empty.zelvora")).wasOk());
    EXPECT_TRUE (model->getBank (2).steps[7].recordedValues.empty());
    EXPECT_FALSE (model->getBank (2).steps[7].sound.stored);
}

//==============================================================================
class PresetBrowsingTest : public PresetFixture
{
protected:
    // Each file sets a distinct BPM so the loaded one can be told apart.
    void writePresets()
    {
        // Files are written out of order, and a text file and a directory named like a preset are
        // added, to show the scan sorts and lists only preset files.
        writeText (file ("c.zelvora"), presetWith ("<Sequencer bpm=\"130\"/>"));
        writeText (file ("a.zelvora"), presetWith ("<Sequencer bpm=\"110\"/>"));
        writeText (file ("b.zelvora"), presetWith ("<Sequencer bpm=\"120.5\"/>"));
        writeText (file ("notes.txt"), "x");
        file ("folder.zelvora").createDirectory();
        presets->scanPresetFolder();
    }
};

TEST_F (PresetBrowsingTest, ScanListsPresetFilesSortedFromPositionMinusOne)
{
    writePresets();
    // Only the three .zelvora files are listed, and the position starts at -1.
    ASSERT_EQ (presets->getPresetList().size(), 3);
    EXPECT_EQ (presets->getPresetList()[0].getFileName(), "a.zelvora");
    EXPECT_EQ (presets->getPresetList()[2].getFileName(), "c.zelvora");
    EXPECT_EQ (presets->getPosition(), -1);
}

// Browsing walks what the preset box lists: the factory library, then the folder's files.
TEST_F (PresetBrowsingTest, PreviousRightAfterAScanLoadsTheLastFileAndWalksIntoTheFactoryPresets)
{
    // Entries are the factory library followed by the folder files, so from -1 previous wraps to
    // the last folder file, c, and after a it steps into the last factory preset.
    writePresets();
    const int numFactory = FactoryLibrary::get().size();
    ASSERT_EQ (presets->getNumEntries(), numFactory + 3);
    ASSERT_TRUE (presets->previousPreset());
    EXPECT_DOUBLE_EQ (model->getBpm(), 130.0);
    EXPECT_EQ (presets->getEntryName (presets->getPosition()), "c");
    ASSERT_TRUE (presets->previousPreset());
    EXPECT_DOUBLE_EQ (model->getBpm(), 120.5);
    ASSERT_TRUE (presets->previousPreset());
    EXPECT_EQ (presets->getEntryName (presets->getPosition()), "a");
    ASSERT_TRUE (presets->previousPreset());
    EXPECT_EQ (presets->getPosition(), numFactory - 1);
    EXPECT_EQ (presets->getEntryName (presets->getPosition()), FactoryLibrary::get().getProgramName (numFactory - 1));
}

// From -1, next loads factory entry 0 first; numEntries + 1 steps walk every factory preset, then
// a, b and c, then wrap back to Init (Zero).
TEST_F (PresetBrowsingTest, NextRightAfterAScanLoadsTheFirstFactoryPresetAndWraps)
{
    writePresets();
    int folderLoads = 0;
    presets->onFolderPresetLoaded = [&] { ++folderLoads; };
    juce::StringArray seen;
    for (int k = 0; k < presets->getNumEntries() + 1; ++k)
    {
        ASSERT_TRUE (presets->nextPreset());
        seen.add (presets->getEntryName (presets->getPosition()));
    }
    auto expected = FactoryLibrary::get().getProgramNames();
    expected.addArray ({ "a", "b", "c", "Init (Zero)" });
    EXPECT_EQ (seen, expected);
    // onFolderPresetLoaded fires only for the three folder files.
    EXPECT_EQ (folderLoads, 3);
    // The files load as files: "b" set its tempo.
    presets->previousPreset();
    // Previous from Init (Zero) goes to c and then to b, whose file sets 120.5.
    presets->previousPreset();
    EXPECT_DOUBLE_EQ (model->getBpm(), 120.5);
}

TEST_F (PresetBrowsingTest, BrowsingStartsFromTheLoadedPresetAndFindsFilesSavedSince)
{
    writePresets();
    // After Init, the first factory entry, next moves to position 1.
    ASSERT_TRUE (presets->applyFactoryPreset (factory (FactoryLibrary::initName)));
    ASSERT_TRUE (presets->nextPreset());
    EXPECT_EQ (presets->getPosition(), 1);
    EXPECT_EQ (presets->getEntryName (1), FactoryLibrary::get().getProgramName (1));

    // A preset loaded by name elsewhere (a host program): browsing continues from it.
    presets->followLoadedName ("b");
    // followLoadedName positions browsing at b, so next loads c at 130.
    ASSERT_TRUE (presets->nextPreset());
    EXPECT_DOUBLE_EQ (model->getBpm(), 130.0);

    // A file written after the scan is found by the next step, in its sorted place.
    writeText (file ("bb.zelvora"), presetWith ("<Sequencer bpm=\"95\"/>"));
    // Stepping back from c finds bb, written after the scan, between b and c.
    ASSERT_TRUE (presets->previousPreset());
    EXPECT_EQ (presets->getEntryName (presets->getPosition()), "bb");
    EXPECT_DOUBLE_EQ (model->getBpm(), 95.0);

    // Loading a folder file through the dialog moves the position there too.
    ASSERT_TRUE (presets->loadPreset (file ("a.zelvora")).wasOk());
    // Loading a through the dialog moves the position to a, so next reaches b.
    ASSERT_TRUE (presets->nextPreset());
    EXPECT_EQ (presets->getEntryName (presets->getPosition()), "b");
}

TEST_F (PresetBrowsingTest, AnEmptyFolderStillWalksTheFactoryPresets)
{
    // With no scan and an empty folder, next still loads factory entry 0, and previous wraps to
    // the last factory entry.
    ASSERT_TRUE (presets->nextPreset());
    EXPECT_EQ (presets->getPosition(), 0);
    EXPECT_EQ (presets->getEntryName (0), FactoryLibrary::initName);
    ASSERT_TRUE (presets->previousPreset());
    EXPECT_EQ (presets->getPosition(), FactoryLibrary::get().size() - 1);
    writeText (file ("late.zelvora"), presetWith ("<Sequencer bpm=\"90\"/>"));
    // The next step lists the folder again, so late, written just before, follows the last factory
    // preset.
    ASSERT_TRUE (presets->nextPreset()) << "the folder is listed again";
    EXPECT_EQ (presets->getEntryName (presets->getPosition()), "late");
    EXPECT_DOUBLE_EQ (model->getBpm(), 90.0);
    EXPECT_FALSE (presets->loadPresetAt (5));
}

TEST_F (PresetBrowsingTest, PresetFolderIsCreatedWhenAskedFor)
{
    const auto nested = folder.getChildFile ("ZELVORA").getChildFile ("Presets");
    // Constructing a manager on a nested path must not create it; the later getPresetFolder call
    // does, so the order of these checks matters.
    PresetManager other (*model, processor.getParameterTree(), nested);
    EXPECT_FALSE (nested.exists()) << "scanning does not create it";
    EXPECT_EQ (other.getPresetFolder(), nested);
    EXPECT_TRUE (nested.isDirectory());
    EXPECT_TRUE (PresetManager::defaultPresetFolder().getFullPathName().endsWith ("ZELVORA/Presets"));
}

//==============================================================================
TEST_F (PresetFileTest, SafeWriterReplacesWholeFilesAndLeavesNoTemporaryFile)
{
    const auto target = file ("t.zelvora");
    // A long text is replaced by a short one; the file must hold only the short text, with no
    // leftover bytes of the longer one.
    ASSERT_TRUE (SafeFileWriter::replaceWithText (target, juce::String::repeatedString ("long line ", 500)));
    ASSERT_TRUE (SafeFileWriter::replaceWithText (target, "short"));
    EXPECT_EQ (target.loadFileAsString(), "short");
    // Hidden files ignored, the folder holds only the target, and no .tmp file remains.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*.tmp"), 0);
    // The temporary name never ends in .zelvora, so a folder scan would not list it.
    EXPECT_FALSE (SafeFileWriter::temporaryFileFor (target).getFileName().endsWith (".zelvora"));
}

TEST_F (PresetFileTest, FailedWritesLeaveTargetsAlone)
{
    const auto dir = file ("dir.zelvora");
    ASSERT_TRUE (dir.createDirectory());
    // A directory as the target is refused and remains a directory.
    EXPECT_FALSE (presets->savePreset (dir));
    EXPECT_TRUE (dir.isDirectory());
    // Missing parent folders are not created by a failed save.
    EXPECT_FALSE (presets->savePreset (file ("no/such/folder/x.zelvora")));
    EXPECT_FALSE (file ("no").exists());
}

//==============================================================================
TEST_F (PresetFileTest, RendererLoadsFactoryPresetsByNameAndFilesByPath)
{
    // An empty string means success; the cutoff checks show each load took effect, 2500 for Super
    // Lead and 20 for Init (Zero).
    EXPECT_EQ (PresetManager::loadFactoryPresetOrFile ("Super Lead", *model, processor.getParameterTree()), "");
    expectPlain (plain ("cutoff"), 2500.0f, "Super Lead cutoff");
    EXPECT_EQ (PresetManager::loadFactoryPresetOrFile ("Init (Zero)", *model, processor.getParameterTree()), "");
    expectPlain (plain ("cutoff"), 20.0f, "Init (Zero) cutoff");
    // A name with a category prefix before a colon finds the factory preset too.
    EXPECT_EQ (PresetManager::loadFactoryPresetOrFile ("Lead: Super Lead", *model, processor.getParameterTree()), "")
        << "hosts' program names find it too";
    expectPlain (plain ("cutoff"), 2500.0f, "Super Lead cutoff");

    writeText (file ("r.zelvora"), presetWith ("<Sequencer bpm=\"88\"/>"));
    EXPECT_EQ (PresetManager::loadFactoryPresetOrFile (file ("r.zelvora").getFullPathName(), *model,
                                                       processor.getParameterTree()),
               "");
    EXPECT_DOUBLE_EQ (model->getBpm(), 88.0);

    // Name matching is case-sensitive here: "super lead" fails, and the message contains the name
    // asked for.
    EXPECT_TRUE (PresetManager::loadFactoryPresetOrFile ("super lead", *model, processor.getParameterTree())
                     .contains ("super lead"));
    writeText (file ("bad.zelvora"), "junk");
    // An unreadable file yields a non-empty message.
    EXPECT_NE (PresetManager::loadFactoryPresetOrFile (file ("bad.zelvora").getFullPathName(), *model,
                                                       processor.getParameterTree()),
               "");
}
