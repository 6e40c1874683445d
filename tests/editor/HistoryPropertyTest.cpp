// The undo history against the document the host saves: from a restored session, a seeded
// sequence of edits of every kind undoes back to the starting document exactly and redoes to
// the final one exactly; with host automation between the steps; past the memory budget.
#include <gtest/gtest.h>

#include "core/PluginProcessor.h"
#include "core/SessionState.h"
#include "editor/HistoryGestureForwarder.h"
#include "editor/fxweb/FxWebBinding.h"
#include "presets/PresetManager.h"
#include "sequencer/SequencerModel.h"

#include <map>

namespace
{
// What the window's knobs, boxes, switches and popups turn in these runs.
const char* const turnedIds[] = { "cutoff", "resonance", "gain", "ampAttack", "ampRelease", "osc1Wave", "osc2Wave",
                                  "filterType", "lfoTarget", "unisonCount", "detuneCents", "fx0_p0", "fx2_p2",
                                  "masterVolume", "eqLow", "midiDelay", "oscSync", "modDepth" };
// What only the host automates in the second run: no edit there touches them.
const char* const automatedIds[] = { "chorusRate", "chorusDepth", "delayFeedback", "modSpeed", "filtRelease", "accentAmt" };

// Each run makes a hundred edits. The first test expects more than half of them to become undo
// steps, and the budget test makes three times as many.
constexpr int numEdits = 100;

// Rebuilds a processor, its model, presets, gesture forwarder and FX web binding from one saved
// session. Tests call TearDown and SetUp themselves to start over with a new seed, while the view
// member stays for the whole test.
class HistoryProperty : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A new, unused temp folder each time, so the preset files of one run never meet those of
        // another; TearDown deletes it.
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("zelvora-history", "", false);
        ASSERT_TRUE (folder.createDirectory());

        // The session the runs start from, made and saved by another instance as a musician would:
        // a sequence preset with recorded values, an edited bank, a wire, two scenes, two preset
        // files and an FX preset file.
        juce::MemoryBlock saved;
        {
            // The source instance lives only in this block; nothing but the saved bytes reaches
            // the processor under test.
            ZelvoraAudioProcessor source;
            auto& m = source.getSequencerModel();
            PresetManager p (m, source.getParameterTree(), folder);
            // factoryEntry gives -1 for a name it can't find, and the apply is then expected to
            // fail here.
            ASSERT_TRUE (p.applyFactoryPreset (factoryEntry (p, "ZelvoraSeq II")));
            source.loadedPreset.set (p.getEntryName (factoryEntry (p, "ZelvoraSeq II")));
            m.setStepNote (3, 45);
            // A connection matrix with exactly two wires set, 0 to 2 and 5 to 7.
            m.setFxConnections ([] { FxConnections c {}; c[0][2] = true; c[5][7] = true; return c; }());
            p.getScenes().saveScene (1);
            ASSERT_TRUE (p.savePreset (folder.getChildFile ("Wide.zelvora")));
            ASSERT_TRUE (p.applyFactoryPreset (factoryEntry (p, "Twang Bass")));
            m.setLoopLength (12);
            p.getScenes().saveScene (2);
            ASSERT_TRUE (p.savePreset (folder.getChildFile ("Short.zelvora")));
            ASSERT_TRUE (p.saveFxPreset (folder.getChildFile ("Web.zelvorafx")));
            ASSERT_TRUE (p.applyFactoryPreset (factoryEntry (p, "ZelvoraSeq I")));
            source.loadedPreset.set (p.getEntryName (factoryEntry (p, "ZelvoraSeq I")));
            // The saved state ends on ZelvoraSeq I, while Wide, Short and the scenes hold earlier
            // states, so loading any of them later changes the document.
            source.getStateInformation (saved);
        }

        processor = std::make_unique<ZelvoraAudioProcessor>();
        processor->setStateInformation (saved.getData(), (int) saved.getSize());
        model = &processor->getSequencerModel();
        presets = std::make_unique<PresetManager> (*model, processor->getParameterTree(), folder);
        // Built after the restore and before the canUndo check below, so that check covers
        // whatever these objects do on construction.
        gestures = std::make_unique<HistoryGestureForwarder> (*processor, *model);
        // The same size as the FX web region in FxWebTestSupport, 476 by 486.
        view.setSize (476, 486);
        // View edits in cases 14 and 15 of edit reach the model through this binding.
        binding = std::make_unique<FxWebBinding> (*model, *processor, view);
        ASSERT_FALSE (model->canUndo()) << "a restore is no step";
    }

    // Torn down in reverse dependency order: the binding refers to the model inside the processor,
    // so it goes first. The processor goes last, then the folder its presets were read from.
    void TearDown() override
    {
        binding.reset();
        gestures.reset();
        presets.reset();
        processor.reset();
        folder.deleteRecursively();
    }

    // Factory entries come before the user files, so their count is all entries minus the file
    // list: with 30 entries and 2 files, entries 0 to 27 are searched. A name may match exactly or
    // as the part after ": ".
    static int factoryEntry (PresetManager& p, const juce::String& name)
    {
        const int factories = p.getNumEntries() - p.getPresetList().size();
        for (int e = 0; e < factories; ++e)
            if (p.getEntryName (e) == name || p.getEntryName (e).endsWith (": " + name))
                return e;
        return -1;
    }

    // The document the host saves now.
    juce::String document()
    {
        // Pending model edits are written into the session first; otherwise the XML could lag
        // behind the last edit.
        model->flushEditsToSession();
        return SessionState::createXml (*processor)->toString();
    }

    // The same without the parameters the host automates.
    juce::String documentWithout (const std::map<juce::String, float>& automated)
    {
        model->flushEditsToSession();
        auto xml = SessionState::createXml (*processor);
        // The parameter element is found by the tree state's type, and each automated id's child
        // is deleted. This lets the comparison ignore values the host sets between the steps.
        if (auto* params = xml->getChildByName (processor->getParameterTree().state.getType()))
            for (const auto& [id, value] : automated)
                if (auto* p = params->getChildByAttribute ("id", id))
                    params->removeChildElement (p, true);
        return xml->toString();
    }

    // Dereferenced without a check, so every id used must name an existing parameter.
    juce::RangedAudioParameter& parameter (const juce::String& id) { return *processor->getParameterTree().getParameter (id); }

    // A control of the window turned as its attachment turns it.
    void turn (const juce::String& id, float normalised)
    {
        auto& p = parameter (id);
        // The begin and end pair around the set marks one edit, as a control's attachment would
        // send it.
        p.beginChangeGesture();
        p.setValueNotifyingHost (normalised);
        p.endChangeGesture();
    }

    // One musician's edit of a kind chosen at random. Loads (which set every parameter) only
    // when asked for.
    void edit (juce::Random& r, bool withLoads)
    {
        auto& m = *model;
        using Tool = SequencerModel::ToolButton;
        // With loads, cases 18 to 23 become possible; without them, nextInt (18) gives only 0 to
        // 17 and never reaches default.
        const int kinds = withLoads ? 24 : 18;
        // Drawn before the switch on every call, even when the case ignores it, so each seed gives
        // one fixed sequence of random numbers.
        const int step = r.nextInt (numSeqSteps);
        switch (r.nextInt (kinds))
        {
            case 0:
            // Two case labels, so parameter turns come up twice as often as any single other kind.
            case 1: turn (turnedIds[r.nextInt ((int) std::size (turnedIds))], r.nextFloat()); break;
            case 2: m.toggleStep (step); break;
            case 3: m.wheelStep (step, r.nextBool() ? 1 : -12); break;
            // Velocity menu results from the base up to base plus 100, in steps of ten.
            case 4: m.applyStepMenuResult (step, StepMenu::velocityBase + 10 * r.nextInt (11)); break;
            case 5:
                // Five pan changes inside one begin and end, which the first test's step count
                // treats as one edit.
                m.beginEdit ("Step pan");
                for (int k = 0; k < 5; ++k)
                    m.setStepPan (step, r.nextFloat() * 2.0f - 1.0f);
                m.endEdit();
                break;
            // Source and target bank are drawn independently and may be the same.
            case 6: m.copyBank (r.nextInt (numSeqBanks)); m.pasteToBank (r.nextInt (numSeqBanks)); break;
            case 7: m.clearBank (r.nextInt (numSeqBanks)); break;
            case 8: m.setLoopLength (1 + r.nextInt (numSeqSteps)); break;
            case 9: r.nextBool() ? m.setNoteDivision (r.nextInt (6)) : m.setTimeSignature (r.nextInt (6)); break;
            case 10:
                switch (r.nextInt (4))
                {
                    case 0: m.setKeyLockEnabled (! m.getKeyLock().enabled); break;
                    case 1: m.setKey (r.nextInt (12)); break;
                    case 2: m.setScale (r.nextInt (14)); break;
                    // Tempos from 60 to 239, entered as text.
                    default: m.setBpmText (juce::String (60 + r.nextInt (180))); break;
                }
                break;
            case 11:
                switch (r.nextInt (6))
                {
                    case 0: m.setNoteCutOnStep (r.nextBool()); break;
                    case 1: m.setBankLoop (r.nextInt (4), 2 + r.nextInt (3)); break;
                    case 2: m.setAutoAdvanceInterval (r.nextInt (9)); break;
                    case 3: m.setTransitionProbability (0.25f * (float) (1 + r.nextInt (3))); break;
                    case 4: m.setAlignWithHostLatency (r.nextBool()); break;
                    default: m.setMidiOutChannel (r.nextInt (17)); break;
                }
                break;
            case 12:
            {
                // One of six tool buttons, chosen with equal chance.
                const Tool tools[] = { Tool::noteRan, Tool::panRan, Tool::stepRan, Tool::veloRan, Tool::invert, Tool::behavRan };
                m.toolButtonClicked (tools[r.nextInt (6)]);
                break;
            }
            case 13:
            {
                const int menuItems[] = { 20, 21, 22 };
                r.nextBool() ? m.handleToolMenu (Tool::noteRan, menuItems[r.nextInt (3)])
                             : m.handleToolMenu (Tool::invert, r.nextBool() ? 41 : 56);
                // An octave shift follows the menu action in the same case, so this case makes two
                // model calls.
                m.shiftOctave (r.nextBool() ? 1 : -1);
                break;
            }
            // The view's random choices repeat for a given seed because each test seeds the view
            // too.
            case 14: r.nextBool() ? view.randomiseEffects() : view.shiftEffects (r.nextBool()); break;
            case 15:
            {
                // A drag on the web, then a wiring: one step each.
                const int node = r.nextInt (12);
                // Two separate begin and end pairs, so one call of this case can add two steps.
                // The target is never the node itself: node 11 with a draw of 0 gives (11 + 1) %
                // 12 = 0.
                view.onEditBegin ({});
                view.onLevelChanged (node, r.nextFloat());
                view.onPanChanged (node, r.nextFloat() * 2.0f - 1.0f);
                view.onEditEnd();
                view.onEditBegin ({});
                view.onConnectionChanged (node, (node + 1 + r.nextInt (11)) % 12, r.nextBool());
                view.onEditEnd();
                break;
            }
            case 16:
            {
                const char* recorded[] = { "cutoff", "distDrive", "eqMid", "harmonicFocus", "midiDelay", "oscMix", "resonance" };
                m.clearRecordedValues (recorded[r.nextInt (7)]);
                // A knob menu action on one of the EQ pass knobs, following the cleared recording.
                m.handleKnobMenu (r.nextBool() ? "eqLowPass" : "eqHighPass", SequencerPanelMenus::switchKnobMode);
                break;
            }
            case 17:
                // The cast gives both branches of the conditional void type; the load's result is
                // ignored.
                r.nextBool() ? m.toggleFxSnapshotSet() : (void) presets->loadFxPreset (folder.getChildFile ("Web.zelvorafx"));
                break;
            case 18:
            case 19:
            {
                // Any factory entry, counted as in factoryEntry. loadedPreset changes only when
                // the apply succeeds.
                const int factories = presets->getNumEntries() - presets->getPresetList().size();
                const int entry = r.nextInt (factories);
                if (presets->applyFactoryPreset (entry))
                    processor->loadedPreset.set (presets->getEntryName (entry));
                break;
            }
            case 20:
            {
                const auto file = folder.getChildFile (r.nextBool() ? "Wide.zelvora" : "Short.zelvora");
                // The name shown is the file's name without its extension, and only for a
                // successful load.
                if (presets->loadPreset (file).wasOk())
                    processor->loadedPreset.set (file.getFileNameWithoutExtension());
                break;
            }
            case 21: presets->getScenes().loadScene (r.nextInt (2)); break;
            // Saves into scenes 3 and 4, so scenes 1 and 2 from the session stay as SetUp left
            // them.
            case 22: presets->getScenes().saveScene (3 + r.nextInt (2)); break;
            // Reached only by 23, so only with loads.
            default: m.clearStepSounds(); break;
        }
    }

    juce::File folder;
    std::unique_ptr<ZelvoraAudioProcessor> processor;
    // Points into the processor, and becomes stale once TearDown resets it.
    SequencerModel* model = nullptr;
    std::unique_ptr<PresetManager> presets;
    std::unique_ptr<HistoryGestureForwarder> gestures;
    // Not rebuilt by TearDown; SetUp sizes it again and binds it to the new model.
    SpiderWebRouter view;
    std::unique_ptr<FxWebBinding> binding;
};
}

TEST_F (HistoryProperty, UndoAllGivesTheStartingDocumentAndRedoAllTheFinalOne)
{
    for (const juce::int64 seed : { 1, 2, 3 })
    {
        SCOPED_TRACE (seed);
        // The first seed uses the fixture gtest already set up; the later ones rebuild it.
        if (seed > 1)
        {
            TearDown();
            SetUp();
        }
        // Model, view and the edit chooser all take the same seed, so a failing seed repeats
        // exactly.
        model->seedRandom ((std::uint32_t) seed);
        view.seedRandom ((std::uint32_t) seed);
        juce::Random r (seed);

        const auto start = document();
        for (int i = 0; i < numEdits; ++i)
            edit (r, true);
        const auto final = document();
        // The undo count, not numEdits, drives the loops, since edits can add zero, one or two
        // steps.
        const int steps = model->getHistory().numUndo();
        EXPECT_GT (steps, numEdits / 2) << "most edits are steps of their own";
        EXPECT_EQ (model->getHistory().getNumDropped(), 0) << "a hundred steps fit the budget";

        for (int i = 0; i < steps; ++i)
            ASSERT_TRUE (model->undo()) << i;
        EXPECT_FALSE (model->canUndo());
        // Compared as whole XML strings, so any differing attribute fails.
        EXPECT_EQ (document(), start);

        for (int i = 0; i < steps; ++i)
            ASSERT_TRUE (model->redo()) << i;
        EXPECT_FALSE (model->canRedo());
        EXPECT_EQ (document(), final);
    }
}

TEST_F (HistoryProperty, HostAutomationBetweenTheStepsKeepsItsLastValuesAndTheRestMatches)
{
    // Seed 129 redoes an FxRan whose ring-mod frequency reads back through its skewed range a
    // few units in the last place off unless the history looks beside the recorded value.
    for (const juce::int64 seed : { 7, 129 })
    {
        SCOPED_TRACE (seed);
        if (seed > 7)
        {
            TearDown();
            SetUp();
        }
        model->seedRandom ((std::uint32_t) seed);
        view.seedRandom ((std::uint32_t) seed);
        juce::Random r (seed);
        // Filled with the current values of all six ids first, so documentWithout strips them from
        // the starting document too.
        std::map<juce::String, float> automated;
        auto automate = [&] {
            const juce::String id = automatedIds[r.nextInt ((int) std::size (automatedIds))];
            const float value = r.nextFloat();
            parameter (id).setValueNotifyingHost (value);
            // Stores the value read back after the set, since the stored value can differ from the
            // float requested.
            automated[id] = parameter (id).getValue();
        };
        for (const auto* id : automatedIds)
            automated[id] = parameter (id).getValue();

        const auto start = documentWithout (automated);
        for (int i = 0; i < numEdits; ++i)
        {
            // No loads here: a load sets every parameter, the automated ones included, and that
            // would undo the host's values.
            edit (r, false);
            automate();
        }
        const auto final = documentWithout (automated);
        const int steps = model->getHistory().numUndo();
        ASSERT_GT (steps, 0);

        for (int i = 0; i < steps; ++i)
        {
            ASSERT_TRUE (model->undo());
            // Automation after each undo too, so the history must leave the host's parameters
            // where the host last put them.
            automate();
        }
        EXPECT_EQ (documentWithout (automated), start);
        for (const auto& [id, value] : automated)
            EXPECT_EQ (parameter (id).getValue(), value) << id << " keeps the host's last value";

        for (int i = 0; i < steps; ++i)
        {
            ASSERT_TRUE (model->redo());
            automate();
        }
        EXPECT_EQ (documentWithout (automated), final);
        for (const auto& [id, value] : automated)
            EXPECT_EQ (parameter (id).getValue(), value) << id;
    }
}

TEST_F (HistoryProperty, PastTheBudgetTheOldestStepsGoAndTheRestUndoExactly)
{
    model->seedRandom (11);
    view.seedRandom (11);
    juce::Random r (11);
    // Room for some twenty loads: a long run with loads passes it.
    model->setHistoryBudget (2 * 1024 * 1024);

    // The document after each step, by the number of steps taken so far (dropped ones too).
    std::map<int, juce::String> after;
    // Kept plus dropped steps, so the count keeps growing after the oldest steps go. It is used as
    // the key for the document reached at that count.
    auto stepsTaken = [this] { return model->getHistory().numUndo() + model->getHistory().getNumDropped(); };
    // The document before any step, under the key zero.
    after[0] = document();
    for (int i = 0; i < 3 * numEdits; ++i)
    {
        edit (r, true);
        after[stepsTaken()] = document();
    }
    const int dropped = model->getHistory().getNumDropped();
    const int kept = model->getHistory().numUndo();
    EXPECT_GT (dropped, 0);
    // The history's byte count must stay within the 2 MB budget set above.
    EXPECT_LE (model->getHistory().getBytes(), model->getHistory().getBudget());

    for (int i = 0; i < kept; ++i)
        ASSERT_TRUE (model->undo());
    EXPECT_FALSE (model->canUndo());
    // Because one edit can add two steps, some counts never get a document. This assert fails if
    // the dropped count lands on one of those gaps.
    ASSERT_EQ (after.count (dropped), 1u);
    EXPECT_EQ (document(), after[dropped]) << "where the oldest step kept began";
}
