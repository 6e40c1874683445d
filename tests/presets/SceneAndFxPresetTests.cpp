/*
 * Checks scene slots and effect preset files through the fixture's model and manager. A scene
 * stores parameters, patterns, settings and effects, and loading one brings them back while
 * clearing step sounds and recorded values. Scene menus show which of the four slots are filled
 * and use slot numbers as item ids. Effect presets are 1516-byte files with a fixed little-endian
 * layout; helpers read a float at an offset and patch effect 3's pitch so that short, long and
 * out-of-range files can be built.
 */
#include "PresetFixture.h"

#include "presets/FxPresetFile.h"

class SceneTest : public PresetFixture
{
protected:
    SceneStore& scenes() { return presets->getScenes(); }
};

TEST_F (SceneTest, LoadRestoresParametersPatternSettingsAndFxButClearsStepSoundsAndRecordedValues)
{
    // Step 3 of bank 2 gets a stored sound and a recorded value, so the load can show which parts
    // a scene drops.
    SeqBank bank;
    bank.loopLength = 9;
    bank.steps[3].note = 71;
    bank.steps[3].active = true;
    bank.steps[3].sound.stored = true;
    bank.steps[3].recordedValues["cutoff"] = 0.4f;
    model->setBank (2, bank);
    model->reloadBank (2);
    model->setStepVelocity (5, 17);   // on the pads only: saving stores them
    auto settings = PresetDocument::currentSettings (*model);
    settings.bpm = 141.0;
    settings.noteDivision = 1;
    model->applySettings (settings);
    FxBankSnapshot fx;
    fx.enabled[6] = true;
    fx.level[6] = 0.45f;
    fx.masterMix = 0.7f;
    model->setFxMirror (fx);
    setPlain ("cutoff", 1800.0f);
    const float cutoff = plain ("cutoff");

    // saveScene counts slots from 1 while isFilled and loadScene count from 0, so slot 2 here is
    // index 1.
    scenes().saveScene (2);
    EXPECT_TRUE (scenes().isFilled (1));

    // A factory preset overwrites every setting, so each value checked below must have come from
    // the scene.
    presets->applyFactoryPreset (factory ("ZelvoraSeq II"));
    scenes().loadScene (1);

    EXPECT_FLOAT_EQ (plain ("cutoff"), cutoff);
    EXPECT_EQ (model->getCurrentBank(), 2);
    EXPECT_EQ (model->getCurrentLoopLength(), 9);
    const auto& s = model->getBank (2).steps[3];
    EXPECT_EQ (s.note, 71);
    EXPECT_TRUE (s.active);
    EXPECT_FALSE (s.sound.stored) << "scenes do not carry step sounds";
    EXPECT_TRUE (s.recordedValues.empty()) << "nor recorded knob values";
    EXPECT_EQ (model->getBank (2).steps[5].velocity, 17);
    // The factory preset's recorded values on bank 0 are gone too, not only those of the saved
    // bank.
    EXPECT_TRUE (model->getBank (0).steps[1].recordedValues.empty()) << "the preset's automation is cleared";
    EXPECT_DOUBLE_EQ (model->getBpm(), 141.0);
    EXPECT_EQ (model->getNoteDivision(), 1);
    EXPECT_EQ (model->getFxMirror().level[6], 0.45f);
    EXPECT_EQ (model->getFxMirror().masterMix, 0.7f);
    // The restored effect level reaches the processor's effect snapshot, not only the model's
    // mirror.
    EXPECT_FLOAT_EQ (processor.getFxSnapshot().effects[6].mix, 0.45f) << "handed over";
    EXPECT_EQ (processor.getSequencerState().copyFields().banks[2][3].note, 71);
}

TEST_F (SceneTest, EmptyOrInvalidSlotsDoNothing)
{
    setPlain ("cutoff", 1800.0f);
    scenes().saveScene (0);
    // Slots 0 and 5 lie outside 1 to 4, so neither save fills anything.
    scenes().saveScene (5);
    // Indices -1 and 4 lie outside 0 to 3; all indices must stay empty, and loading any of them
    // must change nothing.
    for (int slot = -1; slot <= 4; ++slot)
    {
        EXPECT_FALSE (scenes().isFilled (slot));
        scenes().loadScene (slot);
    }
    EXPECT_NEAR (plain ("cutoff"), 1800.0f, 0.5f);
}

TEST_F (SceneTest, MenuTextsShowWhichSlotsAreFilled)
{
    // Texts count from 1; an empty slot reads "[empty]" in the load menu and "[-]" in the save
    // menu.
    EXPECT_EQ (SceneStore::loadMenuItemText (1, scenes().isFilled (1)), "Scene 2 [empty]");
    EXPECT_EQ (SceneStore::saveMenuItemText (1, scenes().isFilled (1)), "Scene 2 [-]");
    scenes().saveScene (2);
    EXPECT_EQ (SceneStore::loadMenuItemText (1, scenes().isFilled (1)), "Scene 2 [*]");
    EXPECT_EQ (SceneStore::saveMenuItemText (1, scenes().isFilled (1)), "Scene 2 [*]");
    EXPECT_EQ (SceneStore::loadMenuItemText (3, scenes().isFilled (3)), "Scene 4 [empty]");
}

TEST_F (SceneTest, MenusListTheFourSlotsAndLoadOnlyFilledOnes)
{
    scenes().saveScene (2);

    const auto save = scenes().saveMenu();
    // A header and one item for each of the four slots.
    ASSERT_EQ (save.items.size(), 5u);
    EXPECT_EQ (save.items[0].kind, MenuDescription::Item::Kind::header);
    EXPECT_EQ (save.items[0].text, "Save to Scene");
    const auto load = scenes().loadMenu();
    ASSERT_EQ (load.items.size(), 5u);
    EXPECT_EQ (load.items[0].text, "Load Scene");

    const char* saveTexts[] = { "Scene 1 [-]", "Scene 2 [*]", "Scene 3 [-]", "Scene 4 [-]" };
    const char* loadTexts[] = { "Scene 1 [empty]", "Scene 2 [*]", "Scene 3 [empty]", "Scene 4 [empty]" };
    for (int id = 1; id <= 4; ++id)
    {
        SCOPED_TRACE (id);
        ASSERT_NE (save.findId (id), nullptr);
        EXPECT_EQ (save.findId (id)->text, saveTexts[id - 1]);
        EXPECT_TRUE (save.findId (id)->enabled);
        ASSERT_NE (load.findId (id), nullptr);
        EXPECT_EQ (load.findId (id)->text, loadTexts[id - 1]);
        // Every save item is enabled, but only the filled slot can be loaded.
        EXPECT_EQ (load.findId (id)->enabled, id == 2);
    }

    // Item ids are slot numbers in both menus.
    scenes().saveMenuResult (4);
    EXPECT_TRUE (scenes().isFilled (3));
    // The tempo changes after the save, so the load through menu id 4 must put the saved tempo
    // back.
    model->setBpmText ("90");
    scenes().loadMenuResult (4);
    EXPECT_NE (model->getBpm(), 90.0);
}

//==============================================================================
namespace
{
float floatAt (const juce::MemoryBlock& b, size_t offset)
{
    // The four bytes are taken as little-endian whatever the host's byte order, then copied bit
    // for bit into a float.
    const auto bits = juce::ByteOrder::littleEndianInt (static_cast<const char*> (b.getData()) + offset);
    float f;
    std::memcpy (&f, &bits, 4);
    return f;
}

juce::MemoryBlock bytesWithPitch (float pitch)
{
    FxBankSnapshot fx;
    auto block = FxPresetFile::toBytes (fx);
    juce::uint32 bits;
    std::memcpy (&bits, &pitch, 4);
    for (size_t k = 0; k < 4; ++k)
        static_cast<juce::uint8*> (block.getData())[24 + 16 * 3 + k] = (juce::uint8) (bits >> (8 * k));
    return block;
}
}

class FxPresetTest : public PresetFixture
{
};

TEST_F (FxPresetTest, BytesFollowTheFixedLayout)
{
    FxBankSnapshot fx;
    fx.masterMix = 0.75f;
    fx.masterPan = -0.5f;
    fx.enabled[3] = true;
    fx.level[3] = 0.5f;
    fx.pan[3] = -0.2f;
    fx.pitch[3] = 7.0f;
    fx.enabled[11] = true;
    fx.level[11] = 1.0f;

    const auto b = FxPresetFile::toBytes (fx);
    // Effects take 16 bytes each from byte 12: on-byte, then level, pan and pitch as floats.
    ASSERT_EQ (b.getSize(), 1516u);
    const auto* bytes = static_cast<const juce::uint8*> (b.getData());

    // 0.75f is 0x3f400000: little-endian it starts with two zero bytes.
    EXPECT_EQ (std::vector<int> (bytes, bytes + 4), (std::vector<int> { 0x00, 0x00, 0x40, 0x3f }));
    EXPECT_EQ (floatAt (b, 4), -0.5f);
    EXPECT_EQ (bytes[8], 0);
    // Effect 3's on-byte is at 12 + 48 = 60; effect 2's, at 44, stays 0.
    EXPECT_EQ (bytes[12 + 16 * 3], 1);
    EXPECT_EQ (bytes[12 + 16 * 2], 0);
    EXPECT_EQ (floatAt (b, 16 + 16 * 3), 0.5f);
    EXPECT_EQ (floatAt (b, 20 + 16 * 3), -0.2f);
    EXPECT_EQ (floatAt (b, 24 + 16 * 3), 7.0f);
    EXPECT_EQ (bytes[12 + 16 * 11], 1);
    EXPECT_EQ (floatAt (b, 16 + 16 * 11), 1.0f);
    // Effect 11's record ends at byte 204, and eight 164-byte blocks fill the rest: 204 + 8 * 164
    // = 1516.
    for (size_t k = 0; k < 8; ++k)
    {
        const size_t at = 204 + 164 * k;
        EXPECT_EQ (floatAt (b, at), 1.0f) << "reserved block " << k;
        // Each block holds 1.0f in its first four bytes and zeros in its other 160.
        EXPECT_EQ (std::count (bytes + at + 4, bytes + at + 164, 0), 160) << "reserved block " << k;
    }
}

TEST_F (FxPresetTest, SaveAndLoadRoundTripAndHandOver)
{
    FxBankSnapshot fx;
    fx.masterMix = 0.9f;
    fx.enabled[3] = true;
    fx.level[3] = 0.5f;
    fx.pan[3] = -0.2f;
    fx.pitch[3] = 7.0f;
    model->setFxMirror (fx);
    // The name has no extension, so the saved file is named with ".zelvorafx" added.
    ASSERT_TRUE (presets->saveFxPreset (file ("web")));
    const auto saved = file ("web.zelvorafx");
    ASSERT_TRUE (saved.existsAsFile());
    EXPECT_EQ (saved.getSize(), 1516);
    EXPECT_EQ (FxPresetFile::withExtension (saved), saved);

    // The mirror is cleared first, so equality after the load shows that the file was read.
    model->setFxMirror (FxBankSnapshot {});
    ASSERT_TRUE (presets->loadFxPreset (saved));
    EXPECT_EQ (model->getFxMirror(), fx);
    EXPECT_TRUE (processor.getFxWeb().isEffectEnabled (3));
    EXPECT_FLOAT_EQ (processor.getFxWeb().getEffectPitch (3), 7.0f);
    EXPECT_EQ (ProcessorSequencerHost::toBankSnapshot (processor.getFxSnapshot()), fx)
        << "a session saved now stores the loaded settings";
}

TEST_F (FxPresetTest, ShortFilesAreIgnoredAndLongOnesReadFromTheirStart)
{
    model->setFxMirror (FxBankSnapshot {});
    auto data = bytesWithPitch (40.0f);

    // 1515 bytes, one short of the layout, must be rejected.
    ASSERT_TRUE (file ("short.zelvorafx").replaceWithData (data.getData(), 1515));
    EXPECT_FALSE (presets->loadFxPreset (file ("short.zelvorafx")));
    // A rejected file leaves the mirror as it was.
    EXPECT_EQ (model->getFxMirror(), FxBankSnapshot {});
    EXPECT_FALSE (presets->loadFxPreset (file ("missing.zelvorafx")));

    juce::MemoryBlock longer (data);
    longer.append (juce::String::repeatedString ("\xff", 484).toRawUTF8(), 484);
    // 1516 bytes of layout plus 484 extra make 2000; the extra bytes are ignored.
    ASSERT_EQ (longer.getSize(), 2000u);
    ASSERT_TRUE (file ("long.zelvorafx").replaceWithData (longer.getData(), longer.getSize()));
    ASSERT_TRUE (presets->loadFxPreset (file ("long.zelvorafx")));
    EXPECT_EQ (model->getFxMirror().pitch[3], 24.0f) << "pitch 40 reads as 24";
}

TEST_F (FxPresetTest, ValuesAreLimitedAndNonFiniteOnesTakeDefaults)
{
    auto data = bytesWithPitch (std::numeric_limits<float>::quiet_NaN());
    auto* bytes = static_cast<juce::uint8*> (data.getData());
    const float big = 5.0f, inf = std::numeric_limits<float>::infinity();
    std::memcpy (bytes + 0, &big, 4);            // master mix
    // Offset 20 + 16 = 36 is effect 1's pan.
    std::memcpy (bytes + 20 + 16 * 1, &inf, 4);  // pan of effect 1
    bytes[12 + 16 * 5] = 0x7f;                   // any non-zero byte is on

    const auto fx = FxPresetFile::fromBytes (bytes, data.getSize());
    ASSERT_TRUE (fx.has_value());
    // A master mix of 5 is clamped to 1.
    EXPECT_EQ (fx->masterMix, 1.0f);
    EXPECT_EQ (fx->pitch[3], 0.0f);
    // Non-finite values, the NaN pitch and the infinite pan, become 0 instead of being clamped.
    EXPECT_EQ (fx->pan[1], 0.0f);
    EXPECT_TRUE (fx->enabled[5]);
    // Too few bytes yield no value at all.
    EXPECT_FALSE (FxPresetFile::fromBytes (bytes, 1515).has_value());
}
