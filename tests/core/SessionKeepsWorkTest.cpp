/*
 * Saves a processor's state through the framework's state callbacks and restores it, into a fresh
 * processor or the same one, to show that the work kept beside the parameters survives. That work
 * is wiring, step sounds, recorded values, ramps, switches, controller mixes and the note input
 * mode. makeSession builds that work on the fixture's processor, and save, restore and wrap carry
 * it as blocks. Other tests check that a controller mix reaches an open editor's mirror, that a
 * later restore replaces it, that version 3 documents leave alone what they never held, and that
 * out-of-range values are limited or dropped.
 */
#include <gtest/gtest.h>

#include "ProcessorFixture.h"
#include "core/ProcessorSequencerHost.h"
#include "core/SessionState.h"
#include "sequencer/SequencerModel.h"
#include "sequencer/VirtualClock.h"

// A session saved yesterday comes back as the musician left it: the work that lives beside the
// parameters (wiring, step sounds, recorded values, ramps, switches, controller mixes, the
// sequencer's input mode) included.
namespace
{
// Index of the effect whose mix the reverb controller sets; the tests read effects[reverb] and
// level[reverb] with it.
constexpr int reverb = 0;
// Controller number that, as these tests show, sets effect 0's mix: a value of 64 arrives as
// 64/127.
constexpr int reverbController = 91;

// Captures the state as a host would store it, through the processor's own state callback.
juce::MemoryBlock save (ZelvoraAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// Hands a block back the way a host reloads a session; the size is narrowed to int because the
// callback takes an int.
void restore (ZelvoraAudioProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}

// Puts hand-written XML into the framework's binary envelope, so tests can restore documents the
// processor never wrote; the parsed result is dereferenced, so the text must parse.
juce::MemoryBlock wrap (const juce::String& text)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (text), block);
    return block;
}
}

class SessionKeepsWork : public ProcessorFixture
{
protected:
    // The user's session: every kind of work the old document lost.
    void makeSession()
    {
        // 37 is set so that the fresh processor can only show it if the parameter was restored.
        setParam (ParamIDs::masterVolume, 37.0f);

        ProcessorSequencerHost host (*processor);
        // SEQ is set through the host, so both the stored sequencer state and the live link hold
        // it; releaseNoteInput below drops only the live link to FREE.
        host.setNoteInputMode (SequencerHost::seqMode);
        {
            auto& state = processor->getSequencerState();
            // Step fields are written under the state's lock, which setStateInformation also waits
            // for (see ReadingWaitsForTheSequencerLock).
            const juce::ScopedLock sl (state.lock);
            auto& step = state.banks[0][4];
            step.active = true;
            step.sound.stored = true;
            step.sound.values[6] = 777.0f;   // cutoff
            step.recordedValues["resonance"] = 0.25f;
            // The brace order is start, end, duration, enabled, as the hostile-values test shows;
            // the restore compares the whole ramp, so every field must survive.
            step.ramps[StepRamp::pan] = { 0, 100, 0.75f, true };
            state.automationBanks[1].sounds[2].stored = true;
            // A non-zero automation bank and FX set, so a restore that fell back to zero would
            // fail the checks.
            state.currentAutomationBank = 1;
            state.fxBankSnapshots[1][2].level[5] = 0.4f;
            state.activeFxSet = 1;
        }
        // Wires effect 2 into effect 10; connections have a direction, so only (2, 10) is checked
        // afterwards.
        processor->getFxWeb().setConnection (2, 10, true);
        // Non-default switch values; limiterMode 2 must outlast the prepareToPlay that follows the
        // restore.
        processor->switches.limiterMode = 2;
        processor->switches.deClickOn = true;
        processor->switches.safeOn = true;

        juce::MidiBuffer cc;
        // Channel 1, reverb controller at 64: run turns this into effect 0's mix of 64/127 before
        // the session is saved.
        cc.addEvent (juce::MidiMessage::controllerEvent (1, reverbController, 64), 0);
        run (cc);

        // The editor closes: the processor plays FREE, the choice stays in the session.
        host.releaseNoteInput();
    }
};

TEST_F (SessionKeepsWork, ASavedSessionRestoresEverythingIntoAFreshProcessor)
{
    makeSession();
    const auto block = save (*processor);

    // A separate processor, so nothing can reach it except through the saved block.
    ZelvoraAudioProcessor fresh;
    // The layout is set before the restore and prepareToPlay is called after it, the order a host
    // uses; the limiterMode check shows that preparing keeps the restored switch.
    fresh.setPlayConfigDetails (0, 2, sampleRate, blockSize);
    restore (fresh, block);
    fresh.prepareToPlay (sampleRate, blockSize);

    auto& tree = fresh.getParameterTree();
    EXPECT_FLOAT_EQ (tree.getRawParameterValue (ParamIDs::masterVolume)->load(), 37.0f);
    EXPECT_TRUE (fresh.getFxWeb().getConnection (2, 10));
    EXPECT_EQ (fresh.switches.limiterMode.load(), 2) << "prepareToPlay after the restore keeps the mode";
    EXPECT_TRUE (fresh.switches.deClickOn.load());
    EXPECT_TRUE (fresh.switches.safeOn.load());
    // deZipOn was never set, so the restore must not switch it on.
    EXPECT_FALSE (fresh.switches.deZipOn.load());
    // The mix is read from the snapshot, then compared with the live FX web to show the saved
    // value is also applied.
    const float mix = fresh.getFxSnapshot().effects[reverb].mix;
    EXPECT_NEAR (mix, 64.0f / 127.0f, 1.0e-6f) << "the controller's mix was saved";
    EXPECT_NEAR (fresh.getFxWeb().getEffectMix (reverb), mix, 1.0e-6f);

    {
        const auto state = fresh.getSequencerState().copyFields();
        const auto& step = state.banks[0][4];
        EXPECT_TRUE (step.sound.stored);
        EXPECT_FLOAT_EQ (step.sound.values[6], 777.0f);
        EXPECT_FLOAT_EQ (step.recordedValues.at ("resonance"), 0.25f);
        EXPECT_EQ (step.ramps[StepRamp::pan], (OverTimeRamp { 0, 100, 0.75f, true }));
        EXPECT_EQ (state.noteInputMode, SequencerHost::seqMode);
        EXPECT_TRUE (state.automationBanks[1].sounds[2].stored);
        EXPECT_EQ (state.currentAutomationBank, 1);
        EXPECT_FLOAT_EQ (state.fxBankSnapshots[1][2].level[5], 0.4f);
        EXPECT_EQ (state.activeFxSet, 1);
    }

    // With no window the stored input mode applies: the processor's sequencer needs none.
    EXPECT_EQ (fresh.sequencerLink.noteInputMode.load(), SequencerHost::seqMode);
    // The processor's own sequencer model holds the restored step value, with no editor model
    // existing yet.
    EXPECT_FLOAT_EQ (fresh.getSequencerModel().getBank (0).steps[4].recordedValues.at ("resonance"), 0.25f);

    // An editor opens: SEQ again, and its store holds the step's sound, values and ramp.
    ProcessorSequencerHost host (fresh);
    // The clock stays at 0; nothing here depends on time passing.
    VirtualClock clock (0);
    {
        // Building the editor model takes the note input back to SEQ and loads its store; leaving
        // the scope destroys it, which is what the FREE check after the block relies on.
        SequencerModel editorModel (host, clock);
        EXPECT_EQ (fresh.sequencerLink.noteInputMode.load(), SequencerHost::seqMode);
        const auto& step = editorModel.getBank (0).steps[4];
        EXPECT_TRUE (step.sound.stored);
        // Only "resonance" was recorded, so the store holds exactly one value.
        EXPECT_EQ (step.recordedValues.size(), 1u);
        EXPECT_TRUE (step.ramps[StepRamp::pan].enabled);
        EXPECT_NEAR (editorModel.getFxMirror().level[reverb], mix, 1.0e-6f);
        EXPECT_TRUE (editorModel.getFxConnections()[2][10]);
    }
    EXPECT_EQ (fresh.sequencerLink.noteInputMode.load(), SequencerHost::freeMode) << "closing the editor hands notes back";
    // The stored state still says SEQ, so a later save or editor gets it back.
    EXPECT_EQ (fresh.getSequencerState().copyFields().noteInputMode, SequencerHost::seqMode);
}

TEST_F (SessionKeepsWork, ControllerMixesReachAnOpenEditorsMirrorAndTheSession)
{
    // The editor model exists before the controller arrives.
    ProcessorSequencerHost host (*processor);
    VirtualClock clock (0);
    SequencerModel editorModel (host, clock);

    juce::MidiBuffer cc;
    // 127 is the top of the controller range, so the mix is exactly 1.0.
    cc.addEvent (juce::MidiMessage::controllerEvent (1, 94, 127), 0);   // Delay
    run (cc);
    clock.advanceTo (100);
    // The mirror is read only after the virtual clock has moved to 100.
    EXPECT_FLOAT_EQ (editorModel.getFxMirror().level[1], 1.0f);

    // A later push of the mirror keeps the controller's value.
    editorModel.pushSequencerState();
    // Pushing the editor's state sends its mirror to the processor; the controller's 1.0 must come
    // back unchanged, not an older value.
    EXPECT_FLOAT_EQ (processor->getFxSnapshot().effects[1].mix, 1.0f);
}

TEST_F (SessionKeepsWork, ARestoreReplacesMixesControllersSetBeforeIt)
{
    juce::MidiBuffer cc;
    // The controller sets the reverb mix to 100/127 before the restore.
    cc.addEvent (juce::MidiMessage::controllerEvent (1, reverbController, 100), 0);
    run (cc);
    // A version 4 document that holds nothing but effect 0's mix of 0.1.
    restore (*processor, wrap ("<ZelvoraState version=\"4\"><FXWeb><Effect index=\"0\" mix=\"0.1\"/></FXWeb></ZelvoraState>"));
    EXPECT_FLOAT_EQ (processor->getFxSnapshot().effects[reverb].mix, 0.1f);
    // createXml builds the document a save would write, and it must carry the restored 0.1 rather
    // than the controller's 100/127.
    const auto xml = SessionState::createXml (*processor);
    EXPECT_DOUBLE_EQ (xml->getChildByName ("FXWeb")->getChildElement (0)->getDoubleAttribute ("mix"), (double) 0.1f);
}

// Sessions written before these elements existed load as they always did: wiring, switches and
// ramps stay as they are.
TEST_F (SessionKeepsWork, OlderDocumentsLeaveWhatTheyNeverHeld)
{
    // Wiring, switches and a ramp that a version 3 document has no element for; each must survive
    // the restore unchanged.
    processor->getFxWeb().setConnection (3, 4, true);
    processor->switches.limiterMode = 3;
    processor->switches.deZipOn = true;
    {
        auto& state = processor->getSequencerState();
        const juce::ScopedLock sl (state.lock);
        state.banks[0][1].ramps[StepRamp::release] = { 5, 95, 0.25f, true };
    }
    setParam (ParamIDs::masterVolume, 12.0f);

    // A version 3 document with parameters, one step note and an FX web without Connection
    // children, and with no Switches element.
    restore (*processor, wrap ("<ZelvoraState version=\"3\"><PARAMS><PARAM id=\"masterVolume\" value=\"64\"/></PARAMS>"
                               "<Sequencer noteInputMode=\"0\"><Bank index=\"0\"><Step index=\"1\" note=\"50\"/></Bank>"
                               "</Sequencer><FXWeb masterMix=\"1\"/></ZelvoraState>"));

    EXPECT_FLOAT_EQ (param (ParamIDs::masterVolume), 64.0f) << "the stored volume, not a forced 100";
    EXPECT_TRUE (processor->getFxWeb().getConnection (3, 4));
    EXPECT_EQ (processor->switches.limiterMode.load(), 3);
    EXPECT_TRUE (processor->switches.deZipOn.load());
    // Step 1 takes note 50 from the document, while its release ramp, absent from version 3, keeps
    // the values set above.
    const auto step = processor->getSequencerState().copyFields().banks[0][1];
    EXPECT_EQ (step.note, 50);
    EXPECT_EQ (step.ramps[StepRamp::release], (OverTimeRamp { 5, 95, 0.25f, true }));
}

TEST_F (SessionKeepsWork, HostileValuesInTheNewElementsAreLimitedOrIgnored)
{
    // The ramps mix overflowing, negative, NaN and odd values, a second pan ramp and an unknown
    // target. Worked example: the first pan ramp's start 1e9 becomes 100, end -40 becomes 0, NaN
    // duration becomes 1.0 and enabled 7 becomes true. The second pan ramp is ignored.
    juce::String doc ("<ZelvoraState version=\"4\"><Sequencer><Bank index=\"0\"><Step index=\"0\">"
                      "<Ramp target=\"pan\" start=\"1e9\" end=\"-40\" duration=\"nan\" enabled=\"7\"/>"
                      "<Ramp target=\"decay\" duration=\"0.6\"/><Ramp target=\"nothing\" start=\"3\"/>"
                      "<Ramp target=\"pan\" start=\"3\"/>"
                      "<Automation cutoff=\"inf\" osc1Wave=\"nan\"/><KnobAutomation cutoff=\"nan\" drive=\"40\"/>"
                      "</Step></Bank></Sequencer><FXWeb>");
    // 3000 connections with from running -20..19 and to running 0..12, so most are out of range or
    // repeated.
    for (int i = 0; i < 3000; ++i)
        doc << "<Connection from=\"" << (i % 40 - 20) << "\" to=\"" << (i % 13) << "\"/>";
    // The NaN source and the 5-to-5 self-connection must not be wired. limiterMode 99 is unknown,
    // and the snapshot set index 9, effect index 40 and automation index -1 point nowhere.
    doc << "<Connection from=\"nan\" to=\"1\"/><Connection from=\"5\" to=\"5\"/></FXWeb>"
           "<Switches limiterMode=\"99\" deClickOn=\"nan\" oversample2x=\"1e300\"/>"
           "<FxBankSnapshots activeSet=\"-3\"><Set index=\"9\"/><Set index=\"0\"><Bank index=\"1\" masterMix=\"1e30\">"
           "<Effect index=\"40\" mix=\"1\"/><Effect index=\"2\" mix=\"-5\" pitch=\"1e9\"/></Bank></Set></FxBankSnapshots>"
           "<AutomationBanks current=\"77\"><AutomationBank index=\"-1\"/></AutomationBanks></ZelvoraState>";

    // A known mode is set first, so an ignored 99 shows as 1 rather than a default.
    processor->switches.limiterMode = 1;
    restore (*processor, wrap (doc));

    const auto state = processor->getSequencerState().copyFields();
    const auto& step = state.banks[0][0];
    EXPECT_EQ (step.ramps[StepRamp::pan], (OverTimeRamp { 100, 0, 1.0f, true })) << "limited; the first for a target counts";
    // The decay ramp's 0.6 becomes 0.5.
    EXPECT_FLOAT_EQ (step.ramps[StepRamp::decay].duration, 0.5f) << "durations snap to quarters";
    // No sustain Ramp was given, and the "nothing" target matched no slot, so sustain stays
    // default.
    EXPECT_EQ (step.ramps[StepRamp::sustain], OverTimeRamp {});
    // The Automation element marks the sound stored even though both its values are non-finite;
    // cutoff, value 6, keeps its default.
    EXPECT_TRUE (step.sound.stored);
    EXPECT_FLOAT_EQ (step.sound.values[6], StepSound::defaultValues()[6]);
    // KnobAutomation's drive of 40 is limited to 1.0, and its NaN cutoff is left out of
    // recordedValues entirely.
    EXPECT_FLOAT_EQ (step.recordedValues.at ("drive"), 1.0f);
    EXPECT_EQ (step.recordedValues.count ("cutoff"), 0u);

    // The expected wiring comes from the same formula, keeping only pairs within 0..11 with from
    // != to.
    FxConnections expected {};
    for (int i = 0; i < 3000; ++i)
    {
        const int from = i % 40 - 20, to = i % 13;
        if (from >= 0 && from < 12 && to < 12 && from != to)
            expected[(size_t) from][(size_t) to] = true;
    }
    for (int from = 0; from < 12; ++from)
        for (int to = 0; to < 12; ++to)
            EXPECT_EQ (processor->getFxWeb().getConnection (from, to), expected[(size_t) from][(size_t) to])
                << from << " -> " << to;

    EXPECT_EQ (processor->switches.limiterMode.load(), 1) << "an unknown mode is ignored";
    EXPECT_FALSE (processor->switches.deClickOn.load());
    // oversample2x of 1e300 counts as on, while deClickOn's NaN counts as off.
    EXPECT_TRUE (processor->isOversampleRequested());
    // activeSet -3 becomes 0, masterMix 1e30 becomes 1, mix -5 becomes 0, pitch 1e9 becomes
    // maxPitch and current automation bank 77 becomes 3.
    EXPECT_EQ (state.activeFxSet, 0);
    EXPECT_FLOAT_EQ (state.fxBankSnapshots[0][1].masterMix, 1.0f);
    EXPECT_FLOAT_EQ (state.fxBankSnapshots[0][1].level[2], 0.0f);
    EXPECT_FLOAT_EQ (state.fxBankSnapshots[0][1].pitch[2], FxBankSnapshot::maxPitch);
    EXPECT_EQ (state.currentAutomationBank, 3);
}
