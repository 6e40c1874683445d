// Preset files from outside: damaged ones change nothing and say why, newer ones load what this
// version knows, and no value that reaches the instrument is out of range or not a number.
#include "PresetFixture.h"

#include "core/SessionState.h"

#include <cmath>

namespace
{
// Extends the shared preset fixture with three helpers: a whole-session snapshot for comparing
// before and after a load, a saved preset text to damage, and a check that every value the
// instrument reads lies in range.
class PresetFileDamage : public PresetFixture
{
protected:
    // Serialises the processor's whole saved session to text, so two snapshots are equal only when
    // nothing that a session stores has changed; a refused load is proved harmless by comparing
    // these strings.
    juce::String session() { return SessionState::createXml (processor)->toString(); }

    // A rich starting point: a factory sequence with knob values, plus step sounds and ramps.
    juce::String richPresetText()
    {
        presets->applyFactoryPreset (factory ("ZelvoraSeq II"));
        // getBank hands back a value copy, so these edits reach the model only through setBank
        // below; the stored step sound, the enabled ramp and the recorded knob value give the
        // damage elements of every kind to land in.
        SeqBank bank = model->getBank (2);
        bank.steps[3].sound.stored = true;
        bank.steps[3].ramps[StepRamp::pan] = { 10, 90, 0.5f, true };
        bank.steps[5].recordedValues["cutoff"] = 0.25f;
        model->setBank (2, bank);
        const auto path = file ("rich.zelvora");
        // The save has to succeed, or every copy below would be a damaged empty file rather than a
        // damaged preset.
        EXPECT_TRUE (presets->savePreset (path));
        return path.loadFileAsString();
    }

    // Everything that reaches the instrument lies within its range.
    void expectEverythingInRange (const juce::String& what)
    {
        for (auto* p : processor.getParameters())
        {
            // Parameters are read in their normalised 0..1 form, so one check fits every parameter
            // whatever its plain range; the first failure names the offending parameter.
            const float v = p->getValue();
            ASSERT_TRUE (std::isfinite (v) && v >= 0.0f && v <= 1.0f) << what << ": " << p->getName (64);
        }
        // copyFields reads the sequencer state handed over to the processor, not the model, so the
        // check covers what playback would actually use.
        const auto f = processor.getSequencerState().copyFields();
        ASSERT_TRUE (f.bpm >= SequencerModel::minBpm && f.bpm <= SequencerModel::maxBpm) << what;
        ASSERT_TRUE (f.currentBank >= 0 && f.currentBank < numSeqBanks) << what;
        for (const auto& bank : f.banks)
            for (const auto& s : bank)
            {
                ASSERT_TRUE (s.note >= 0 && s.note <= 127 && s.velocity >= 0 && s.velocity <= 127) << what;
                ASSERT_TRUE (std::isfinite (s.pan) && std::abs (s.pan) <= 1.0f) << what;
                for (const auto& [id, value] : s.recordedValues)
                    ASSERT_TRUE (std::isfinite (value) && value >= 0.0f && value <= 1.0f) << what << ": " << id;
            }
        const auto fx = model->getFxMirror();
        // clamped() leaves an in-range mirror unchanged, so equality with its own clamped copy
        // shows every FX field is already within its limits.
        ASSERT_EQ (fx, fx.clamped()) << what;
    }
};

// What a damaged copy of a file may look like.
juce::MemoryBlock damaged (const juce::String& text, juce::Random& random)
{
    // Replacement attribute values: not-a-number, infinities, numbers beyond float or int range,
    // empty text, plain words and hex notation.
    static const char* values[] { "nan", "inf", "-inf", "1e40", "-1e40", "", "abc", "99999999999", "-2147483649", "0x10" };
    juce::MemoryBlock bytes (text.toRawUTF8(), text.getNumBytesAsUTF8());
    auto* data = static_cast<char*> (bytes.getData());
    const int size = (int) bytes.getSize();
    // nextInt (7) yields 0..6, so cases 0 to 3 each take one copy in seven and the default branch,
    // which edits attribute text, takes three in seven.
    switch (random.nextInt (7))
    {
        case 0:   // cut short, as a crash or a full disk leaves it
            // nextInt (size) is at most size - 1, so a cut copy always loses at least its last
            // byte.
            bytes.setSize ((size_t) random.nextInt (size));
            break;
        case 1:   // bytes flipped
            // Between 1 and 12 random positions get a random byte, which may equal the old one.
            for (int i = 0, n = 1 + random.nextInt (12); i < n; ++i)
                data[random.nextInt (size)] = (char) random.nextInt (256);
            break;
        case 2:   // a stretch lost
        {
            // length runs from 0 to min (400, size - at), so at + length never passes the end; for
            // size 1000 and at 900 the length is 0..100.
            const int at = random.nextInt (size), length = random.nextInt (juce::jmin (400, size - at) + 1);
            bytes.removeSection ((size_t) at, (size_t) length);
            break;
        }
        case 3:   // a stretch twice
        {
            const int at = random.nextInt (size), length = random.nextInt (juce::jmin (400, size - at) + 1);
            // The stretch is copied out first because insert may reallocate the block and leave
            // data pointing at freed memory.
            const juce::MemoryBlock copy (data + at, (size_t) length);
            bytes.insert (copy.getData(), copy.getSize(), (size_t) at);
            break;
        }
        default:  // attribute values nobody wrote
        {
            auto t = text;
            for (int i = 0, n = 1 + random.nextInt (6); i < n; ++i)
            {
                // From a random position the next quote and the one after it are found; the text
                // between them is an attribute value or the gap between two attributes, so a
                // replacement can also break the markup. With no quote found both indices are -1
                // and nothing changes.
                int quote = t.indexOfChar (random.nextInt (t.length()), '"');
                const int end = quote >= 0 ? t.indexOfChar (quote + 1, '"') : -1;
                if (end > quote)
                    t = t.replaceSection (quote + 1, end - quote - 1, values[random.nextInt (juce::numElementsInArray (values))]);
            }
            // This case rebuilds the bytes from the edited text, discarding the raw copy made
            // above.
            bytes = juce::MemoryBlock (t.toRawUTF8(), t.getNumBytesAsUTF8());
            break;
        }
    }
    return bytes;
}
}

// A fixed seed repeats the same 3000 copies every run. Loading Super Lead first makes the session
// differ from the damaged file's source, so a refused copy that changed anything would show up.
TEST_F (PresetFileDamage, ThousandsOfDamagedCopiesEitherChangeNothingOrLoadWithinRange)
{
    const auto text = richPresetText();
    presets->applyFactoryPreset (factory ("Super Lead"));
    juce::Random random (35);
    int refused = 0, loaded = 0;
    auto before = session();
    for (int i = 0; i < 3000; ++i)
    {
        const auto bytes = damaged (text, random);
        // The damaged bytes go straight into the model and parameter tree, with no file in
        // between.
        const auto result = PresetManager::loadPresetData (bytes.getData(), bytes.getSize(), *model, processor.getParameterTree());
        const juce::String what = "copy " + juce::String (i);
        if (result.failed())
        {
            ++refused;
            ASSERT_TRUE (result.getErrorMessage().isNotEmpty()) << what;
            ASSERT_EQ (session(), before) << what << " was refused (" << result.getErrorMessage() << ") but changed the session";
        }
        else
        {
            ++loaded;
            expectEverythingInRange (what);
            // After a successful load the baseline moves, since the next refused copy must leave
            // this newly loaded session unchanged.
            before = session();
        }
    }
    // Both sides were walked.
    EXPECT_GT (refused, 500);
    // Both counts must pass 500, so the damage mix exercises refusal and acceptance alike.
    EXPECT_GT (loaded, 500);
}

TEST_F (PresetFileDamage, RefusedFilesSayWhy)
{
    // Each case pairs raw text with a phrase the error message must contain; the cases are empty
    // input, unclosed XML, plain words, the wrong root element and a document type declaration
    // with an entity, which also counts as damaged.
    struct Case { const char* text; const char* reason; };
    const Case cases[] {
        { "", "damaged or not XML" },
        { "<ZelvoraPreset version=\"4\"><PARAMS><PARAM id=\"cutoff\" value=\"3\"", "damaged or not XML" },
        { "bass bass bass", "damaged or not XML" },
        { "<ZelvoraState version=\"4\"/>", "not a ZELVORA preset" },
        { "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"a\">]><ZelvoraPreset/>", "damaged or not XML" },
    };
    for (const auto& c : cases)
    {
        const juce::String text (c.text);
        const auto before = session();
        const auto result = PresetManager::loadPresetData (text.toRawUTF8(), text.getNumBytesAsUTF8(), *model,
                                                           processor.getParameterTree());
        EXPECT_TRUE (result.failed()) << c.text;
        EXPECT_TRUE (result.getErrorMessage().contains (c.reason)) << c.text << ": " << result.getErrorMessage();
        EXPECT_EQ (session(), before) << c.text;
    }
}

TEST_F (PresetFileDamage, AFileFromANewerVersionLoadsWhatThisOneKnows)
{
    // Version 9, an unknown root attribute, an unknown parameter, an out-of-list tag, effect index
    // 12, bank index 7 and a connection to 40 all appear next to known values; the load must still
    // succeed and take the known ones.
    writeText (file ("newer.zelvora"),
               "<ZelvoraPreset version=\"9\" futureFlag=\"1\">"
               "<PresetInfo name=\"Later\" category=\"Acid\" mood=\"happy\" tags=\"dark hyperbass\"/>"
               "<Macros><Macro index=\"0\" target=\"cutoff\"/></Macros>"
               "<PARAMS><PARAM id=\"cutoff\" value=\"750\"/><PARAM id=\"quantumDrive\" value=\"3\"/>"
               "<PARAM id=\"osc1Wave\" value=\"2\" smoothing=\"1\"/></PARAMS>"
               "<EditorState><Sequencer bpm=\"133\" swingAmount=\"0.2\"><Bank index=\"0\">"
               "<Step index=\"0\" note=\"40\" toggled=\"1\" chance=\"0.5\"/></Bank><Bank index=\"7\"/></Sequencer>"
               "<FXWeb masterMix=\"0.5\"><Effect index=\"3\" enabled=\"1\" mix=\"0.25\"/><Effect index=\"12\" mix=\"1\"/>"
               "<Connection from=\"0\" to=\"3\"/><Connection from=\"0\" to=\"40\"/></FXWeb></EditorState>"
               "</ZelvoraPreset>");
    ASSERT_TRUE (presets->loadPreset (file ("newer.zelvora")).wasOk());
    expectPlain (plain ("cutoff"), 750.0f, "cutoff");
    expectPlain (plain ("osc1Wave"), 2.0f, "osc1Wave");
    EXPECT_DOUBLE_EQ (model->getBpm(), 133.0);
    EXPECT_EQ (model->getBank (0).steps[0].note, 40);
    EXPECT_TRUE (model->getBank (0).steps[0].active);
    EXPECT_TRUE (model->getFxMirror().enabled[3]);
    EXPECT_FLOAT_EQ (model->getFxMirror().level[3], 0.25f);
    EXPECT_TRUE (processor.getFxWeb().getConnection (0, 3));
    const auto info = PresetInfo::read (*juce::parseXML (file ("newer.zelvora")), {});
    EXPECT_EQ (info.category, "Acid");
    // Only "dark" survives, so an unknown tag is dropped rather than refusing the file.
    EXPECT_EQ (info.tags, juce::StringArray { "dark" });
}

TEST_F (PresetFileDamage, ParameterValuesOutOfRangeAreLimitedAndUnreadableOnesTakeTheirDefaults)
{
    struct Case { const char* id; const char* stored; float expected; };
    // Finite values beyond a parameter's range are clamped to the nearer end, for example cutoff
    // 1e9 to 20000 and -5 to 20; nan and infinities give the values listed here.
    const Case cases[] {
        { "cutoff", "1e9", 20000.0f },   { "cutoff", "-5", 20.0f },       { "cutoff", "nan", 20.0f },
        { "cutoff", "inf", 20.0f },      { "resonance", "1e40", 12.0f },   { "gain", "-inf", 0.0f },
        { "masterVolume", "250", 200.0f }, { "osc1Wave", "17", 6.0f },   { "unisonCount", "-3", 1.0f },
        { "oscSync", "2", 1.0f },
    };
    for (const auto& c : cases)
    {
        // Each parameter first goes to the middle of its plain range (cutoff, with the 20 and
        // 20000 limits these cases expect, starts at 10010), so a file value that was ignored
        // would fail the check.
        setPlain (c.id, 0.5f * (parameter (c.id).getNormalisableRange().start + parameter (c.id).getNormalisableRange().end));
        writeText (file ("v.zelvora"), juce::String ("<ZelvoraPreset version=\"4\"><PARAMS><PARAM id=\"") + c.id + "\" value=\""
                                           + c.stored + "\"/></PARAMS></ZelvoraPreset>");
        ASSERT_TRUE (presets->loadPreset (file ("v.zelvora")).wasOk()) << c.id << "=" << c.stored;
        expectPlain (plain (c.id), c.expected, juce::String (c.id) + "=" + c.stored);
    }
}
