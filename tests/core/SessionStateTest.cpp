/*
 * Tests the processor's saved state as bytes and as XML. It covers the binary envelope (a magic
 * int, a text length, the text and a zero byte), the fixed order of elements and attributes, and a
 * round trip that must reproduce the same block. It also checks how older documents are read, how
 * out-of-range values are limited, and that unreadable or malformed data changes nothing at all.
 * envelope builds blocks by hand, and distinctStep gives every step different values so a
 * misplaced step shows. SessionStateTest adds load helpers, SessionLimitTest runs one case per
 * limit, and the last test checks that a restore waits for the sequencer lock.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>

#include "ProcessorFixture.h"
#include "sequencer/SequencerModel.h"
#include "core/SessionState.h"

namespace
{
// Read little-endian from the first four bytes of every saved block, as
// DocumentHasTheStoredLayoutInOrder checks.
constexpr juce::uint32 envelopeMagic = 0x21324356;

// Bytes inside the framework's binary envelope, exactly as a host hands them back.
juce::MemoryBlock envelope (const std::string& bytes)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt ((int) envelopeMagic);
    out.writeInt ((int) bytes.size());
    out.write (bytes.data(), bytes.size());
    // The terminating zero is counted in neither the length field nor the text.
    out.writeByte (0);
    return block;
}

// Lets tests pass juce text or literals; the std::string form carries raw bytes such as malformed
// UTF-8 through unchanged.
juce::MemoryBlock envelope (const juce::String& text) { return envelope (text.toStdString()); }
juce::MemoryBlock envelope (const char* text) { return envelope (std::string (text)); }

// Every stored field of every step differs from its neighbours and from the defaults.
SeqStep distinctStep (int bank, int i)
{
    SeqStep s;
    // Worked example for bank 1, step 3: note 37, octave -1, active, behaviour 3, stutter 6, pan
    // -0.625, velocity 19, attack 9, decay 94, sustain 33, release 23. Octave stays within -4..4,
    // stutter within 2..8 and velocity within 0..100.
    s.note = (bank * 16 + i * 7) % 128;
    s.octave = (i % 9) - 4;
    s.active = (i + bank) % 2 == 0;
    s.behaviour = i % 6;
    s.stutterCount = 2 + (i + bank) % 7;
    s.pan = (float) (i - 8) / 8.0f;
    s.velocity = (i * 6 + bank) % 101;
    s.attack = i * 3;
    s.decay = 100 - i * 2;
    s.sustain = (i * 11) % 101;
    s.release = bank * 20 + i;
    return s;
}
}

class SessionStateTest : public ProcessorFixture
{
protected:
    juce::MemoryBlock save (ZelvoraAudioProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    }

    void load (const juce::MemoryBlock& block)
    {
        processor->setStateInformation (block.getData(), (int) block.getSize());
    }

    void loadText (const juce::String& text) { load (envelope (text)); }

    // The processor's own document with one Sequencer attribute replaced.
    void loadWithSequencerAttribute (const char* name, const juce::String& value)
    {
        // Starts from the processor's current document, so only the named attribute differs; the
        // one-line text is then wrapped in the envelope as a host would return it.
        auto doc = SessionState::createDocument (*processor);
        doc.getChildWithName ("Sequencer").setProperty (name, value, nullptr);
        loadText (doc.toXmlString (juce::XmlElement::TextFormat().singleLine()));
    }

    float masterVolume() { return param (ParamIDs::masterVolume); }

    void setMasterVolume (float v) { setParam (ParamIDs::masterVolume, v); }
};

TEST_F (SessionStateTest, RoundTripRestoresParametersPatternsSettingsFxWebAndConnections)
{
    // Cutoff is later checked within 0.01, and against the source processor's own value, rather
    // than exactly.
    setParam (ParamIDs::cutoff, 1234.5f);
    setParam (ParamIDs::osc1Wave, 3.0f);
    setParam (ParamIDs::unisonCount, 5.0f);
    setParam ("fx7_p2", 0.625f);

    {
        auto& s = processor->getSequencerState();
        const juce::ScopedLock sl (s.lock);
        // Every step of every bank differs, so a restore that shifted or swapped steps fails
        // samePatternAs.
        for (int b = 0; b < numSeqBanks; ++b)
            for (int i = 0; i < numSeqSteps; ++i)
                s.banks[(size_t) b][(size_t) i] = distinctStep (b, i);
        s.currentBank = 2;
        // loopLength 7 matches bankLoopLengths for currentBank 2, its third entry.
        s.bankLoopLengths = { 3, 5, 7, 9 };
        s.loopLength = 7;
        s.bpm = 133.5;
        s.noteDivision = 4;
        s.keyLockEnabled = true;
        s.selectedKey = 5;
        s.selectedScale = 7;
        s.noteCutOnStep = true;
        s.noteCutOnLoopEnd = true;
        s.bankLoopEnabled = true;
        s.bankLoopStartBank = 1;
        s.bankLoopNumBanks = 3;
    }
    setMasterVolume (37.0f);

    FxSnapshot fx;
    fx.masterMix = 0.75f;
    fx.masterPan = -0.25f;
    fx.distortionOversample4x = true;
    for (int i = 0; i < FxSnapshot::numEffects; ++i)
        fx.effects[(size_t) i] = { i % 3 == 0, 0.05f * (float) i, 0.1f * (float) (i - 6), (float) (2 * i - 11) };
    processor->setFxSnapshot (fx);
    processor->getFxWeb().setConnection (1, 0, true);

    const auto first = save (*processor);

    // fresh is never prepared; the restore alone must fill it.
    ZelvoraAudioProcessor fresh;
    fresh.setStateInformation (first.getData(), (int) first.getSize());
    const auto second = save (fresh);

    // Saving the restored processor must give the identical block, so nothing was lost, added or
    // reordered.
    EXPECT_EQ (first.toString(), second.toString());
    EXPECT_FLOAT_EQ (fresh.getParameterTree().getRawParameterValue (ParamIDs::masterVolume)->load(), 37.0f);

    EXPECT_FLOAT_EQ (fresh.getParameterTree().getRawParameterValue (ParamIDs::cutoff)->load(), param (ParamIDs::cutoff));
    EXPECT_NEAR (param (ParamIDs::cutoff), 1234.5f, 0.01f);
    EXPECT_FLOAT_EQ (fresh.getParameterTree().getRawParameterValue (ParamIDs::unisonCount)->load(), 5.0f);
    EXPECT_FLOAT_EQ (fresh.getParameterTree().getRawParameterValue ("fx7_p2")->load(), 0.625f);

    const auto restored = fresh.getSequencerState().copyFields();
    for (int b = 0; b < numSeqBanks; ++b)
        for (int i = 0; i < numSeqSteps; ++i)
        {
            const auto& got = restored.banks[(size_t) b][(size_t) i];
            const auto want = distinctStep (b, i);
            EXPECT_TRUE (got.samePatternAs (want)) << "bank " << b << " step " << i;
        }
    EXPECT_EQ (restored.currentBank, 2);
    EXPECT_EQ (restored.bankLoopLengths, (std::array<int, 4> { 3, 5, 7, 9 }));
    EXPECT_EQ (restored.loopLength, 7);
    EXPECT_DOUBLE_EQ (restored.bpm, 133.5);
    EXPECT_EQ (restored.noteDivision, 4);
    EXPECT_TRUE (restored.keyLockEnabled);
    EXPECT_EQ (restored.selectedKey, 5);
    EXPECT_EQ (restored.selectedScale, 7);
    EXPECT_TRUE (restored.noteCutOnStep && restored.noteCutOnLoopEnd && restored.bankLoopEnabled);
    EXPECT_EQ (restored.bankLoopStartBank, 1);
    EXPECT_EQ (restored.bankLoopNumBanks, 3);

    const auto& got = fresh.getFxSnapshot();
    EXPECT_FLOAT_EQ (got.masterMix, 0.75f);
    EXPECT_FLOAT_EQ (got.masterPan, -0.25f);
    EXPECT_TRUE (got.distortionOversample4x);
    EXPECT_TRUE (fresh.getFxWeb().getDistortionOversample4x());
    for (int i = 0; i < FxSnapshot::numEffects; ++i)
    {
        EXPECT_EQ (got.effects[(size_t) i].enabled, i % 3 == 0);
        EXPECT_FLOAT_EQ (got.effects[(size_t) i].mix, 0.05f * (float) i);
        // Pitch and enabled are also read from the live FX web, showing the restore applied them
        // beyond the snapshot.
        EXPECT_FLOAT_EQ (fresh.getFxWeb().getEffectPitch (i), (float) (2 * i - 11));
        EXPECT_EQ (fresh.getFxWeb().isEffectEnabled (i), i % 3 == 0);
    }
    EXPECT_TRUE (fresh.getFxWeb().getConnection (1, 0));
    EXPECT_FALSE (fresh.getFxWeb().getConnection (0, 1)) << "a connection has a direction";
    // The processor's own sequencer took the restore at once.
    EXPECT_EQ (fresh.getSequencerModel().getBpm(), fresh.getSequencerState().bpm);
}

TEST_F (SessionStateTest, DocumentHasTheStoredLayoutInOrder)
{
    const auto block = save (*processor);
    // More than 9 bytes means at least one byte of text between the 8-byte header and the trailing
    // zero.
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (block.getData()), envelopeMagic);
    // The length field counts only the text, so it equals the size minus the 9 header and
    // terminator bytes.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (block.getData(), 4)), block.getSize() - 9);
    EXPECT_EQ (static_cast<const char*> (block.getData())[block.getSize() - 1], 0);

    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("ZelvoraState"));
    EXPECT_EQ (xml->getIntAttribute ("version"), 4);
    // The root's children are compared position by position, so a reordering fails even with all
    // names present.
    const juce::StringArray order { "PARAMS", "Sequencer", "FXWeb", "Switches", "FxBankSnapshots", "AutomationBanks",
                                    "Scenes", "EditorState", "LoadedPreset" };
    ASSERT_EQ (xml->getNumChildElements(), order.size());
    for (int c = 0; c < order.size(); ++c)
        EXPECT_TRUE (xml->getChildElement (c)->hasTagName (order[c])) << c;
    // One PARAM child for every processor parameter.
    EXPECT_EQ (xml->getChildElement (0)->getNumChildElements(), processor->getParameters().size());

    auto* seq = xml->getChildElement (1);
    ASSERT_TRUE (seq->hasTagName ("Sequencer"));
    const juce::StringArray seqOrder { "currentBank", "loopLength", "loopLengthA", "loopLengthB", "loopLengthC",
                                       "loopLengthD", "bpm", "noteDivision", "keyLockEnabled", "selectedKey",
                                       "selectedScale", "noteCutOnStep", "noteCutOnLoopEnd", "bankLoopEnabled",
                                       "bankLoopStartBank", "bankLoopNumBanks", "noteInputMode", "dawSync",
                                       "alignHostLatency", "midiOut", "midiOutChannel" };
    ASSERT_EQ (seq->getNumAttributes(), seqOrder.size());
    for (int a = 0; a < seqOrder.size(); ++a)
        EXPECT_EQ (seq->getAttributeName (a), seqOrder[a]);
    // Four Bank children; the last step of the fourth bank is the one examined.
    ASSERT_EQ (seq->getNumChildElements(), 4);
    auto* step = seq->getChildElement (3)->getChildElement (15);
    const juce::StringArray stepOrder { "index", "note", "octave", "toggled", "behavior", "stutter", "pan",
                                        "velocity", "attack", "decay", "sustain", "release" };
    ASSERT_EQ (step->getNumAttributes(), stepOrder.size());
    for (int a = 0; a < stepOrder.size(); ++a)
        EXPECT_EQ (step->getAttributeName (a), stepOrder[a]);
    EXPECT_EQ (step->getIntAttribute ("index"), 15);
    ASSERT_EQ (step->getNumChildElements(), 5) << "a default step holds its five ramps only";
    const juce::StringArray rampOrder { "pan", "attack", "decay", "sustain", "release" };
    for (int r = 0; r < rampOrder.size(); ++r)
    {
        auto* ramp = step->getChildElement (r);
        EXPECT_TRUE (ramp->hasTagName ("Ramp"));
        EXPECT_EQ (ramp->getStringAttribute ("target"), rampOrder[r]);
        // A default ramp stores start 50, duration 1 and enabled 0.
        EXPECT_EQ (ramp->getIntAttribute ("start"), 50);
        EXPECT_DOUBLE_EQ (ramp->getDoubleAttribute ("duration"), 1.0);
        EXPECT_EQ (ramp->getIntAttribute ("enabled"), 0);
    }

    auto* web = xml->getChildElement (2);
    ASSERT_TRUE (web->hasTagName ("FXWeb"));
    // Only the 12 Effect children, indexed 0..11, since nothing is wired.
    EXPECT_EQ (web->getNumChildElements(), 12) << "an unwired web has no Connection children";
    EXPECT_EQ (web->getChildElement (11)->getIntAttribute ("index"), 11);
}

//==============================================================================
TEST_F (SessionStateTest, SingleLoopLengthOfOlderDocumentsGivesEveryBankIt)
{
    // Version 3 held a single loopLength, which is copied to all four banks.
    loadText ("<ZelvoraState version=\"3\"><Sequencer loopLength=\"8\"/></ZelvoraState>");
    const auto s = processor->getSequencerState().copyFields();
    EXPECT_EQ (s.bankLoopLengths, (std::array<int, 4> { 8, 8, 8, 8 }));
    EXPECT_EQ (s.loopLength, 8);
}

// One case: the Sequencer attribute, the text placed in it, and the value the restore must
// produce.
struct LimitCase
{
    const char* attribute;
    const char* value;
    int expected;
};

// Runs ReadsWithinLimits once per LimitCase on the SessionStateTest fixture.
class SessionLimitTest : public SessionStateTest, public ::testing::WithParamInterface<LimitCase>
{
};

TEST_P (SessionLimitTest, ReadsWithinLimits)
{
    const auto& c = GetParam();
    loadWithSequencerAttribute (c.attribute, c.value);
    const auto s = processor->getSequencerState().copyFields();
    const juce::String name (c.attribute);
    // Maps the attribute to the field it fills; -999 marks an unmapped name, so such a case fails.
    const int got = name == "loopLengthA"        ? s.bankLoopLengths[0]
                    : name == "loopLengthB"      ? s.bankLoopLengths[1]
                    : name == "bankLoopNumBanks" ? s.bankLoopNumBanks
                    : name == "bankLoopStartBank" ? s.bankLoopStartBank
                    : name == "noteInputMode"    ? s.noteInputMode
                                                 : -999;
    EXPECT_EQ (got, c.expected) << c.attribute << "=" << c.value;
}

// Loop lengths are kept in 1..16, bank loop counts in 2..4, the start bank up to 3 and
// noteInputMode in 0..1. A NaN length and one beyond int range both read as 16.
INSTANTIATE_TEST_SUITE_P (Limits, SessionLimitTest,
                          ::testing::Values (LimitCase { "loopLengthA", "0", 1 }, LimitCase { "loopLengthA", "40", 16 },
                                             LimitCase { "loopLengthB", "-3", 1 },
                                             LimitCase { "bankLoopNumBanks", "1", 2 },
                                             LimitCase { "bankLoopNumBanks", "7", 4 },
                                             LimitCase { "bankLoopStartBank", "9", 3 },
                                             LimitCase { "noteInputMode", "5", 1 },
                                             LimitCase { "noteInputMode", "-2", 0 },
                                             LimitCase { "loopLengthA", "nan", 16 },
                                             LimitCase { "loopLengthA", "99999999999999999999", 16 }));

TEST_F (SessionStateTest, CurrentLoopLengthFollowsTheCurrentBankLimitedToD)
{
    // currentBank 9 is limited to 3, bank D, so loopLength takes loopLengthD's 5.
    loadText ("<ZelvoraState><Sequencer currentBank=\"9\" loopLengthA=\"2\" loopLengthB=\"3\" loopLengthC=\"4\" "
              "loopLengthD=\"5\"/></ZelvoraState>");
    EXPECT_EQ (processor->getSequencerState().copyFields().loopLength, 5);
}

TEST_F (SessionStateTest, StepsAreFoundByIndexInAnyOrderWithExtraAttributes)
{
    // Banks and steps are found by their index attribute, not by element name or position. The
    // Whatever element still fills bank 0, and the unknown colour attribute is ignored.
    loadText ("<ZelvoraState><Sequencer>"
              "<Bank index=\"1\"><Step index=\"9\" note=\"40\" colour=\"red\"/>"
              "<Step index=\"2\" note=\"50\" toggled=\"1\"/></Bank>"
              "<Whatever index=\"0\"><Step note=\"1\"/><Step index=\"15\" velocity=\"12\"/></Whatever>"
              "</Sequencer></ZelvoraState>");
    const auto s = processor->getSequencerState().copyFields();
    EXPECT_EQ (s.banks[1][9].note, 40);
    EXPECT_EQ (s.banks[1][2].note, 50);
    EXPECT_TRUE (s.banks[1][2].active);
    EXPECT_EQ (s.banks[0][15].velocity, 12);
    EXPECT_EQ (s.banks[0][0].note, 60) << "a step without an index is not step 0";
}

TEST_F (SessionStateTest, MissingBanksAndStepsKeepTheirDataWhileStepsTakeDefaults)
{
    {
        // Values the document will not mention: a step in a bank it omits, and a ramp on a step it
        // includes.
        auto& s = processor->getSequencerState();
        const juce::ScopedLock sl (s.lock);
        s.banks[2][4].note = 99;
        s.banks[0][3].note = 98;
        s.banks[0][3].velocity = 3;
        s.banks[0][3].ramps[0].enabled = true;
    }
    loadText ("<ZelvoraState><Sequencer><Bank index=\"0\"><Step index=\"3\" note=\"61\"/></Bank>"
              "</Sequencer></ZelvoraState>");
    const auto s = processor->getSequencerState().copyFields();
    EXPECT_EQ (s.banks[2][4].note, 99);
    EXPECT_EQ (s.banks[0][3].note, 61);
    EXPECT_EQ (s.banks[0][3].velocity, 80) << "a present step takes defaults for missing attributes";
    EXPECT_TRUE (s.banks[0][3].ramps[0].enabled) << "fields that are not stored are not touched";
}

TEST_F (SessionStateTest, DamagedStepValuesAreLimitedToTheirRanges)
{
    // Worked example: note 900 becomes 127, octave -2e9 becomes -4, stutter 2e9 becomes 8,
    // infinite pan becomes 0 and velocity -5 becomes 0. Decay 1e9 becomes 100, NaN sustain becomes
    // 70 and release 12.9 becomes 12.
    loadText ("<ZelvoraState><Sequencer><Bank index=\"0\"><Step index=\"0\" note=\"900\" octave=\"-2000000000\" "
              "behavior=\"77\" stutter=\"2000000000\" pan=\"inf\" velocity=\"-5\" attack=\"abc\" decay=\"1e9\" "
              "sustain=\"nan\" release=\"12.9\"/></Bank></Sequencer></ZelvoraState>");
    const auto st = processor->getSequencerState().copyFields().banks[0][0];
    EXPECT_EQ (st.note, 127);
    EXPECT_EQ (st.octave, -4);
    EXPECT_EQ (st.behaviour, 77) << "an unknown behaviour stays unknown (no note), not Algo";
    EXPECT_EQ (st.stutterCount, 8);
    EXPECT_EQ (st.pan, 0.0f);
    EXPECT_EQ (st.velocity, 0);
    EXPECT_EQ (st.attack, 0) << "text that is not a number reads as 0";
    EXPECT_EQ (st.decay, 100);
    EXPECT_EQ (st.sustain, 70);
    EXPECT_EQ (st.release, 12);
}

TEST_F (SessionStateTest, EffectMixIsKeptAsStoredAndAppliedLimited)
{
    // The snapshot keeps mix 3 and master pan -4 as stored, while the FX web receives them
    // limited: mix 1, pitch 24 and master pan -1.
    loadText ("<ZelvoraState><FXWeb masterMix=\"0.5\" masterPan=\"-4\">"
              "<Effect index=\"2\" enabled=\"1\" mix=\"3\" pan=\"0.5\" pitch=\"40\"/></FXWeb></ZelvoraState>");
    const auto& fx = processor->getFxSnapshot();
    EXPECT_FLOAT_EQ (fx.effects[2].mix, 3.0f);
    EXPECT_FLOAT_EQ (fx.masterPan, -4.0f);
    EXPECT_FLOAT_EQ (processor->getFxWeb().getEffectMix (2), 1.0f);
    EXPECT_FLOAT_EQ (processor->getFxWeb().getEffectPitch (2), 24.0f);
    EXPECT_FLOAT_EQ (processor->getFxWeb().getMasterPan(), -1.0f);
    EXPECT_TRUE (processor->getFxWeb().isEffectEnabled (2));
}

TEST_F (SessionStateTest, NonFiniteFxValuesReadAsDefaults)
{
    // NaN, infinite values and 1e300, beyond float range, all read as 0 in the snapshot, so the FX
    // web never gets a non-finite mix.
    loadText ("<ZelvoraState><FXWeb masterMix=\"nan\" masterPan=\"-inf\">"
              "<Effect index=\"0\" mix=\"1e300\" pan=\"NaN\" pitch=\"inf\"/></FXWeb></ZelvoraState>");
    const auto& fx = processor->getFxSnapshot();
    EXPECT_EQ (fx.masterMix, 0.0f);
    EXPECT_EQ (fx.masterPan, 0.0f);
    EXPECT_EQ (fx.effects[0].mix, 0.0f);
    EXPECT_EQ (fx.effects[0].pan, 0.0f);
    EXPECT_EQ (fx.effects[0].pitch, 0.0f);
    EXPECT_TRUE (std::isfinite (processor->getFxWeb().getEffectMix (0)));
}

TEST_F (SessionStateTest, OlderParameterElementsAreAccepted)
{
    // A PARAMETERS element after an unknown sibling is read, and below a PARAMS root with no
    // ZelvoraState around it is read too.
    loadText ("<ZelvoraState><Other/><PARAMETERS><PARAM id=\"cutoff\" value=\"500\"/></PARAMETERS></ZelvoraState>");
    EXPECT_FLOAT_EQ (param (ParamIDs::cutoff), 500.0f);

    loadText ("<PARAMS><PARAM id=\"cutoff\" value=\"700\"/></PARAMS>");
    EXPECT_FLOAT_EQ (param (ParamIDs::cutoff), 700.0f);
    EXPECT_FLOAT_EQ (param (ParamIDs::modLevel), 0.0f) << "parameters missing from the tree take their defaults";
}

TEST_F (SessionStateTest, UnreadableParameterValuesTakeDefaults)
{
    // Only the first cutoff entry counts, so its NaN gives 20 and the 900 is skipped. Gain's
    // infinity reads 0, resonance's 1e30 reads 12, and the unknown id is dropped.
    loadText ("<ZelvoraState><PARAMS><PARAM id=\"cutoff\" value=\"nan\"/><PARAM id=\"cutoff\" value=\"900\"/>"
              "<PARAM id=\"gain\" value=\"inf\"/><PARAM id=\"resonance\" value=\"1e30\"/>"
              "<PARAM id=\"noSuchParameter\" value=\"1\"/></PARAMS></ZelvoraState>");
    EXPECT_FLOAT_EQ (param (ParamIDs::cutoff), 20.0f) << "the first entry for an id counts";
    EXPECT_FLOAT_EQ (param (ParamIDs::gain), 0.0f);
    EXPECT_FLOAT_EQ (param (ParamIDs::resonance), 12.0f);

    const auto block = save (*processor);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getChildElement (0)->getNumChildElements(), ParamIDs::numParameters) << "unknown entries are not kept";
}

//==============================================================================
// Data that cannot be read changes nothing, the master volume included.
TEST_F (SessionStateTest, UnreadableDataChangesNothing)
{
    // 100000 nested elements that are never closed.
    juce::String deep;
    for (int i = 0; i < 100000; ++i)
        deep << "<a>";

    // An entity whose value refers to itself twice.
    const juce::String laughs = "<?xml version=\"1.0\"?><!DOCTYPE z [<!ENTITY a \"&a;&a;\">]>"
                                "<ZelvoraState><Sequencer loopLength=\"&a;\"/></ZelvoraState>";

    // 5000 Sequencer elements, each with a different attribute name.
    juce::String manyNames ("<ZelvoraState>");
    for (int i = 0; i < 5000; ++i)
        manyNames << "<Sequencer n" << i << "=\"1\"/>";
    manyNames << "</ZelvoraState>";

    // A valid Sequencer followed by 5 MiB of attribute text; the whole document must still be
    // refused, so loopLength stays 16.
    juce::String huge ("<ZelvoraState><Sequencer loopLength=\"4\"/><Pad x=\"");
    huge << juce::String::repeatedString ("x", 5 * 1024 * 1024) << "\"/></ZelvoraState>";

    std::vector<juce::MemoryBlock> blobs;
    // An empty block.
    blobs.emplace_back();
    // Eight bytes only, fewer than the nine that a header and terminator take.
    blobs.emplace_back ("\x56\x43\x32\x21\x00\x00\x00\x00", 8);
    blobs.push_back (envelope ("<ZelvoraState><Sequencer loopLength=\"4\"/>"));   // not closed
    // Well-formed XML whose root is not ZelvoraState.
    blobs.push_back (envelope ("<Foreign><PARAMS/></Foreign>"));
    blobs.push_back (envelope (deep));
    blobs.push_back (envelope (laughs));
    blobs.push_back (envelope (manyNames));
    blobs.push_back (envelope (huge));
    {
        auto zeroLength = envelope ("<ZelvoraState><Sequencer loopLength=\"4\"/></ZelvoraState>");
        // The text is under 256 bytes, so clearing the low byte of the little-endian length field
        // makes the length zero.
        static_cast<char*> (zeroLength.getData())[4] = 0;
        blobs.push_back (zeroLength);
        auto wrongMagic = envelope ("<ZelvoraState><Sequencer loopLength=\"4\"/></ZelvoraState>");
        // The first magic byte is replaced.
        static_cast<char*> (wrongMagic.getData())[0] = 'X';
        blobs.push_back (wrongMagic);
    }

    setParam (ParamIDs::cutoff, 3000.0f);
    // Before each blob the volume is reset to 7 and the restore generation noted; a refused blob
    // must leave volume, cutoff 3000, loopLength 16 and the generation as they were.
    for (size_t k = 0; k < blobs.size(); ++k)
    {
        setMasterVolume (7.0f);
        const auto restores = processor->getSequencerState().restoreGeneration.load();
        load (blobs[k]);
        EXPECT_FLOAT_EQ (masterVolume(), 7.0f) << "blob " << k;
        EXPECT_FLOAT_EQ (param (ParamIDs::cutoff), 3000.0f) << "blob " << k;
        EXPECT_EQ (processor->getSequencerState().copyFields().loopLength, 16) << "blob " << k;
        EXPECT_EQ (processor->getSequencerState().restoreGeneration.load(), restores) << "blob " << k;
    }

    // A null pointer with zero size is refused as well.
    processor->setStateInformation (nullptr, 0);
    EXPECT_FLOAT_EQ (masterVolume(), 7.0f);
}

// The framework decodes malformed UTF-8 into characters its parser then reads past the end of
// the text with; such documents are refused whole.
TEST_F (SessionStateTest, MalformedUtf8IsRefused)
{
    // Each byte sequence sits in an attribute value of an otherwise valid document, which must be
    // refused whole, so loopLength stays 16.
    for (const std::string bad : { "\xe2", "\xc0\x80", "\xc0\xf2", "\x80", "\xed\xa0\x80", "\xf5\x80\x80\x80" })
    {
        setMasterVolume (7.0f);
        load (envelope ("<ZelvoraState><Sequencer loopLength=\"5\" x=\"" + bad + "\"/></ZelvoraState>"));
        // The hex dump names the failing sequence.
        EXPECT_EQ (processor->getSequencerState().copyFields().loopLength, 16) << juce::String::toHexString (bad.data(), (int) bad.size());
        EXPECT_FLOAT_EQ (masterVolume(), 7.0f);
    }

    // Valid multi-byte characters do not cause a refusal, so loopLength 5 is read.
    loadText (juce::String (juce::CharPointer_UTF8 ("<ZelvoraState><Sequencer loopLength=\"5\" name=\"\xc3\xa9\xf0\x9f\x8e\xb8\"/></ZelvoraState>")));
    EXPECT_EQ (processor->getSequencerState().copyFields().loopLength, 5) << "well-formed UTF-8 is read";
}

TEST_F (SessionStateTest, LengthBeyondTheDataIsLimitedToTheBytesPresent)
{
    auto block = envelope ("<ZelvoraState><Sequencer loopLength=\"5\"/></ZelvoraState>");
    // The second 32-bit word, the length field, is set to 0x7fffffff in little-endian order; the
    // reader limits it to the bytes present and still reads loopLength 5.
    static_cast<juce::uint32*> (block.getData())[1] = juce::ByteOrder::swapIfBigEndian ((juce::uint32) 0x7fffffff);
    load (block);
    EXPECT_EQ (processor->getSequencerState().copyFields().loopLength, 5);
}

TEST_F (SessionStateTest, ReadingWaitsForTheSequencerLock)
{
    const auto data = envelope ("<ZelvoraState><Sequencer loopLength=\"3\"/></ZelvoraState>");
    auto& state = processor->getSequencerState();

    std::thread host;
    {
        // The lock is taken before the thread starts, so setStateInformation has to block on it;
        // the 50 ms sleep gives a restore that did not wait time to write.
        const juce::ScopedLock sl (state.lock);
        host = std::thread ([&] { processor->setStateInformation (data.getData(), (int) data.getSize()); });
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
        // Read directly while this thread holds the lock.
        EXPECT_EQ (state.loopLength, 16) << "the reader must not write while the model holds the lock";
    }
    // join waits for the restore, which runs once the lock has been released.
    host.join();
    EXPECT_EQ (state.copyFields().loopLength, 3);
}
