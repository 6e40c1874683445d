// The factory library as data: what each file says of itself, and that loading one gives the
// whole sound, the same whatever was loaded or edited before.
#include "PresetFixture.h"

#include "core/SessionState.h"

namespace
{
// Every test reads the library through this one accessor to the shared factory library.
const FactoryLibrary& library() { return FactoryLibrary::get(); }

// The session document's parts a preset decides: everything but the musician's own switches
// (input mode, "DAW", latency alignment, MIDI out, which FX set is active: both hold the preset's),
// the scenes, the window and the preset name.
juce::String soundOf (ZelvoraAudioProcessor& p)
{
    // Builds the full session document the processor would save, then strips what a preset does
    // not decide, so two processors compare equal on their sound alone, as text.
    auto doc = SessionState::createXml (p);
    // Only the listed attributes are dropped; the rest of the sequencer element, the pattern and
    // its settings, still has to match.
    if (auto* seq = doc->getChildByName ("Sequencer"))
        for (auto* kept : { "noteInputMode", "dawSync", "alignHostLatency", "midiOut", "midiOutChannel" })
            seq->removeAttribute (kept);
    // Both FX sets hold the preset's settings after a load, so which one is active is not part of
    // the sound.
    if (auto* sets = doc->getChildByName ("FxBankSnapshots"))
        sets->removeAttribute ("activeSet");
    // A while loop rather than an if, so that every child of each name is removed, not just the
    // first; passing true deletes the removed element.
    for (auto* kept : { "Switches", "Scenes", "EditorWindow", "LoadedPreset" })
        while (auto* e = doc->getChildByName (kept))
            doc->removeChildElement (e, true);
    // Comparing the text means any leftover attribute, child or ordering difference shows up in
    // the failure message.
    return doc->toString();
}

// Everything a musician may have built before loading: patterns with step sounds, recorded
// values and ramps in every bank, other settings, the other FX set, automation banks, wiring.
void makeItMine (ZelvoraAudioProcessor& p)
{
    // Puts something other than the defaults into every part a load has to overwrite, so anything
    // a load leaves behind shows up against a fresh processor.
    auto& model = p.getSequencerModel();
    for (int b = 0; b < numSeqBanks; ++b)
    {
        SeqBank bank;
        // Each bank gets its own loop length (5, 6, 7 and so on), so a bank left unloaded or
        // swapped with another still differs.
        bank.loopLength = 5 + b;
        for (auto& s : bank.steps)
        {
            s.note = 41 + b;
            s.active = true;
            s.behaviour = StepBehaviour::stutter;
            s.recordedValues["cutoff"] = 0.3f;
            s.sound.stored = true;
            s.ramps[StepRamp::pan] = { 10, 90, 0.5f, true };
        }
        model.setBank (b, bank);
    }
    // Ends in bank 2 so the load must also set the current bank, not only the contents of the
    // banks.
    model.switchToBank (2);
    // Starts from the model's current settings and changes a few fields, so the rest keep valid
    // values.
    auto settings = PresetDocument::currentSettings (model);
    settings.bpm = 151;
    settings.keyLockEnabled = true;
    settings.bankLoopEnabled = true;
    settings.noteCutOnStep = true;
    model.applySettings (settings);
    model.setAutoAdvanceInterval (4);
    model.setTransitionProbability (0.5f);
    model.setTimeSignature (2);
    model.switchAutomationBank (2);
    // Leaves the other FX set active, so a load that fills only one set would leave this one
    // behind.
    model.toggleFxSnapshotSet();
    auto fx = model.getFxMirror();
    fx.enabled.fill (true);
    fx.level.fill (0.7f);
    fx.masterMix = 0.4f;
    model.setFxMirror (fx);
    // Pushes the mirror on to the engine too, so the processor side also holds FX that are not the
    // preset's.
    model.pushFxMirrorToEngine();
    p.getFxWeb().setConnection (3, 7, true);
    // Every parameter goes to the same normalised 0.37 and the host is told, as a musician's edit
    // would be.
    for (auto* param : p.getParameters())
        param->setValueNotifyingHost (0.37f);
    // Commits the pads and hands the sequencer state to the processor, so the built state is what
    // the load replaces.
    model.commitPadsToBank();
    model.pushSequencerState();
}

// ASSERT_TRUE inside a void helper only returns from the helper; the calling test carries on after
// a failed load.
void load (ZelvoraAudioProcessor& p, int entry)
{
    ASSERT_TRUE (PresetManager::applyFactoryPreset (entry, p.getSequencerModel(), p.getParameterTree()));
}
}

//==============================================================================
TEST (FactoryLibrary, InitZeroLeadsInNoCategoryThenTheCategoriesInOrderEachSortedByName)
{
    // Init plus at least one sound, so the ordering loop below has something to check.
    ASSERT_GT (library().size(), 1);
    EXPECT_EQ (library()[0].name, FactoryLibrary::initName);
    EXPECT_TRUE (library()[0].category.isEmpty());
    EXPECT_TRUE (library().getInfo (0).category.isEmpty());

    const auto& order = PresetInfo::factoryCategories();
    // Entry 1 only has to belong to a category; each later entry must either rank later in the
    // category order, or share the category and follow the one before it in natural name order.
    // The comparison is strict, so two equal names in one category fail.
    for (int i = 1; i < library().size(); ++i)
    {
        const auto& e = library()[i];
        SCOPED_TRACE (library().getProgramName (i));
        ASSERT_TRUE (order.contains (e.category)) << "a category of the library";
        if (i > 1)
        {
            const auto& before = library()[i - 1];
            const int rank = order.indexOf (e.category), rankBefore = order.indexOf (before.category);
            EXPECT_TRUE (rankBefore < rank || (rankBefore == rank && before.name.compareNatural (e.name) < 0));
        }
    }
}

TEST (FactoryLibrary, EveryPresetDescribesItselfAsItsFileIsNamedAndFiled)
{
    std::set<juce::String> names;
    // Includes entry 0, Init, so every check below holds for it too.
    for (int i = 0; i < library().size(); ++i)
    {
        const auto& e = library()[i];
        const auto& info = library().getInfo (i);
        SCOPED_TRACE (library().getProgramName (i));
        // Parses the file embedded in the library; a null result means it would not read.
        const auto doc = library().createDocument (i);
        ASSERT_NE (doc, nullptr) << "the embedded file reads";
        EXPECT_TRUE (doc->hasTagName (PresetDocument::rootType));
        EXPECT_EQ (doc->getIntAttribute ("version"), PresetDocument::version);
        ASSERT_NE (doc->getChildByName (PresetInfo::elementName), nullptr);
        EXPECT_EQ (info.name, e.name);
        EXPECT_EQ (info.category, e.category);
        // Reads the description again straight from the file, so what the library reports is
        // checked against the file itself.
        const auto inFile = PresetInfo::read (*doc, {});
        EXPECT_EQ (info.comment, inFile.comment) << "the description the library keeps is the file's";
        EXPECT_EQ (info.tags, inFile.tags);
        EXPECT_EQ (info.author, PresetInfo::factoryAuthor);
        EXPECT_TRUE (info.comment.isNotEmpty());
        EXPECT_EQ (PresetInfo::normaliseTags (info.tags), info.tags) << "tags of the vocabulary, in its order";
        // Only entry 0 may have no tags.
        EXPECT_EQ (info.tags.isEmpty(), i == 0) << "every sound has tags";
        EXPECT_EQ (info.hasTag ("sequenced"), e.category == PresetDocument::sequenceCategory);
        // Names are stored lower-cased, so two names that differ only in case also fail.
        EXPECT_TRUE (names.insert (e.name.toLowerCase()).second) << "names are unique, so a bare name finds one";
        // Both the bare name and the program name the host shows must lead back to the same index.
        EXPECT_EQ (library().indexOf (e.name), i);
        EXPECT_EQ (library().indexOf (library().getProgramName (i)), i);
        // The whole pattern: every step of every bank, so nothing of the sound before remains.
        const auto* seq = doc->getChildByName (PresetDocument::editorStateType)->getChildByName ("Sequencer");
        ASSERT_NE (seq, nullptr);
        int steps = 0;
        // Steps are counted over every bank element, so a bank that stores fewer steps is caught.
        for (auto* bank : seq->getChildWithTagNameIterator ("Bank"))
            steps += bank->getNumChildElements();
        EXPECT_EQ (steps, numSeqBanks * numSeqSteps);
    }
    EXPECT_EQ (library().indexOf ("no such preset"), -1);
}

TEST (FactoryLibrary, EveryPresetIsTheWholeSoundWhateverCameBefore)
{
    // The processors built below need JUCE initialised for as long as the test runs.
    const juce::ScopedJuceInitialiser_GUI juce;
    // Scans down from the last entry to entry 1 for the last Sequence preset, and falls back to 0,
    // Init, when there is none.
    const int lastSequence = [] {
        for (int i = library().size(); --i > 0;)
            if (library()[i].category == PresetDocument::sequenceCategory)
                return i;
        return 0;
    }();
    for (int i = 0; i < library().size(); ++i)
    {
        SCOPED_TRACE (library().getProgramName (i));
        // A fresh pair for each preset: one only loads it, the other loads it on top of a
        // musician's work and a sequence preset.
        ZelvoraAudioProcessor fresh, used;
        load (fresh, i);

        makeItMine (used);
        // Loading a sequence first switches the input mode to seq and brings its pattern, which
        // the final load must then undo.
        load (used, lastSequence);
        load (used, i);

        EXPECT_EQ (soundOf (used), soundOf (fresh));
        auto& model = used.getSequencerModel();
        // These sequencer settings are checked directly against their defaults rather than through
        // the session document.
        EXPECT_EQ (model.getAutoAdvanceInterval(), 0);
        EXPECT_EQ (model.getTransitionMode(), SequencerModel::transitionImmediate);
        EXPECT_EQ (model.getTimeSignature(), 0);
        EXPECT_EQ (model.getCurrentBank(), fresh.getSequencerModel().getCurrentBank());
        for (int pad = 0; pad < numSeqSteps; ++pad)
        {
            EXPECT_TRUE (model.getPad (pad).samePatternAs (fresh.getSequencerModel().getPad (pad))) << "pad " << pad;
            EXPECT_EQ (model.getPad (pad).recordedValues, fresh.getSequencerModel().getPad (pad).recordedValues);
            // A step sound the musician stored must never survive a load.
            EXPECT_FALSE (model.getPad (pad).sound.stored);
        }
    }
}

TEST (FactoryLibrary, SequencePresetsSwitchToSeqAndTheOthersLeaveTheInputMode)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    for (int i = 0; i < library().size(); ++i)
    {
        SCOPED_TRACE (library().getProgramName (i));
        const bool sequence = library()[i].category == PresetDocument::sequenceCategory;
        // Each preset is loaded from both input modes, because a non-sequence preset has to keep
        // whichever mode it finds.
        for (const int before : { SequencerHost::freeMode, SequencerHost::seqMode })
        {
            ZelvoraAudioProcessor p;
            p.getSequencerModel().setInputMode (before);
            load (p, i);
            // The live value the processor reads, and below it the state handed over to the
            // session, must agree.
            EXPECT_EQ (p.sequencerLink.noteInputMode.load(), sequence ? SequencerHost::seqMode : before);
            EXPECT_EQ (p.getSequencerState().copyFields().noteInputMode, sequence ? SequencerHost::seqMode : before)
                << "the session says so too";
            EXPECT_FALSE (p.getSequencerModel().isPlaying()) << "ready, not started";
        }
    }
}

//==============================================================================
class FactoryPresetTest : public PresetFixture
{
protected:
    // The processor's FX snapshot as the model sees it: what a session saved now would store.
    FxBankSnapshot handedOverFx() { return ProcessorSequencerHost::toBankSnapshot (processor.getFxSnapshot()); }

    // A step counts as default when its pattern matches a default-constructed step and it has no
    // stored sound and no recorded values.
    static bool isDefaultStep (const SeqStep& s)
    {
        return s.samePatternAs (SeqStep {}) && ! s.sound.stored && s.recordedValues.empty();
    }

    // Fills every bank with active, recorded steps that have stored sounds, each bank with its own
    // loop length and note, then loads bank 0 onto the pads.
    void fillBanks()
    {
        for (int b = 0; b < numSeqBanks; ++b)
        {
            SeqBank bank;
            bank.loopLength = 4 + 2 * b;
            for (auto& s : bank.steps)
            {
                s.note = 40 + b;
                s.active = true;
                s.recordedValues["cutoff"] = 0.3f;
                s.sound.stored = true;
            }
            model->setBank (b, bank);
        }
        model->reloadBank (0);
    }
};

TEST_F (FactoryPresetTest, EveryPresetsFxSettingsReachTheViewTheEngineAndTheProcessorInEveryBank)
{
    for (int i = 0; i < library().size(); ++i)
    {
        SCOPED_TRACE (library().getProgramName (i));
        // Off-default pan, pitch and mix on both the model and the processor, so FX left behind by
        // the previous state show up.
        FxBankSnapshot before;
        before.pan.fill (0.3f);
        before.pitch.fill (5.0f);
        before.masterMix = 0.5f;
        model->setFxMirror (before);
        processor.setFxSnapshot (ProcessorSequencerHost::toEngineSnapshot (before, false));

        ASSERT_TRUE (presets->applyFactoryPreset (i));
        const auto fx = model->getFxMirror();
        // The processor's snapshot, seen as the model sees it, must equal the model's mirror.
        EXPECT_EQ (handedOverFx(), fx);
        EXPECT_FLOAT_EQ (processor.getFxWeb().getMasterMix(), fx.masterMix);
        for (int e = 0; e < FxBankSnapshot::numEffects; ++e)
            EXPECT_EQ (processor.getFxWeb().isEffectEnabled (e), fx.enabled[(size_t) e]) << "effect " << e;
        // Both FX sets in every bank carry the preset's FX, so switching sets or banks later keeps
        // them.
        for (int set = 0; set < 2; ++set)
            for (int b = 0; b < numSeqBanks; ++b)
                EXPECT_EQ (model->getFxBankSnapshot (set, b), fx) << "set " << set << ", bank " << b;
    }
}

TEST_F (FactoryPresetTest, ASequenceChosenInBankCEndsOnItsOwnBankWithThePadsShowingIt)
{
    fillBanks();
    // Bank 2, bank C, is current before the load, so the test shows the load moves back to bank 0.
    model->switchToBank (2);
    const int seq = factory ("ZelvoraSeq I");

    presets->applyFactoryPreset (seq);

    EXPECT_EQ (model->getCurrentBank(), 0);
    const auto& a = model->getBank (0);
    EXPECT_EQ (a.loopLength, 16);
    for (int i = 0; i < numSeqSteps; ++i)
        EXPECT_TRUE (model->getPad (i).samePatternAs (a.steps[(size_t) i])) << "pad " << i;
    // Banks other than A must come back as default steps, none of the filled content left.
    for (int b = 1; b < numSeqBanks; ++b)
        for (const auto& s : model->getBank (b).steps)
            EXPECT_TRUE (isDefaultStep (s)) << "bank " << b;

    // The state handed over to the processor must show bank 0 too; step 7 is checked as a sample
    // of it.
    const auto handedOver = processor.getSequencerState().copyFields();
    EXPECT_EQ (handedOver.currentBank, 0);
    EXPECT_TRUE (handedOver.banks[0][7].samePatternAs (a.steps[7]));

    // Starting the sequencer plays the preset's first step: note 60 one octave down.
    model->startSequencer();
    EXPECT_TRUE (processor.getKeyboardState().isNoteOn (sequencerMidiChannel, 48));
    model->stopSequencer();
}

TEST_F (FactoryPresetTest, InitZeroResetsEveryBankTheSequencerSettingsAndTheKnobModes)
{
    // Puts every setting, the banks, the current bank and the master volume away from their
    // defaults, so Init has to reset each of them.
    fillBanks();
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
    setPlain ("masterVolume", 80);
    bool knobModesReset = false;
    // Records whether loading Init asks for the knob modes to be reset.
    presets->onKnobModesReset = [&] { knobModesReset = true; };

    presets->applyFactoryPreset (factory (FactoryLibrary::initName));

    for (int b = 0; b < numSeqBanks; ++b)
    {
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
    // Init sets master volume to a plain 0, so it makes no sound.
    EXPECT_EQ (plain ("masterVolume"), 0.0f) << "silent";
    EXPECT_EQ (model->getFxMirror(), FxBankSnapshot {});
    EXPECT_TRUE (knobModesReset);
    EXPECT_FALSE (processor.getSequencerState().copyFields().bankLoopEnabled) << "handed over";
}

// A preset chosen while a note sounds: the old sound fades out and the new one in, and no sample
// jumps further than the sounds themselves do (the old one held, the new one struck afresh).
TEST (FactoryLibrary, ChoosingAPresetWhileANoteSoundsNeverSteps)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    // Each pair is the preset sounding before the change and the one chosen while its note still
    // sounds.
    const std::pair<const char*, const char*> changes[] {
        { "Twang Bass", FactoryLibrary::initName }, { FactoryLibrary::initName, "Bedrock Sine" },
        { "Super Lead", "Rubber Snake" },          { "Tidal Reese", "Glass Tap" },
    };
    constexpr double rate = 48000.0;
    // At 48 kHz, settle is 0.2 s and window is 50 ms. Since play runs whole blocks, 9600 samples
    // become 38 blocks, 9728 samples.
    constexpr int block = 256, settle = 9600, window = 2400;

    struct Player
    {
        explicit Player (const char* preset)
        {
            // No inputs and two outputs, set before the first preset is chosen and before
            // prepareToPlay.
            p.setPlayConfigDetails (0, 2, rate, block);
            choose (preset);
            p.prepareToPlay (rate, block);
        }
        void choose (const char* preset)
        {
            load (p, library().indexOf (preset));
            // Set again after every load, because a sequence preset switches to seq mode and the
            // struck note must reach the synth directly.
            p.getSequencerModel().setInputMode (SequencerHost::freeMode);
        }
        void play (int samples, bool strike = false)
        {
            for (int done = 0; done < samples; done += block)
            {
                juce::AudioBuffer<float> b (2, block);
                juce::MidiBuffer midi;
                // The note-on, E2 (note 40) at velocity 100 on channel 1, goes only at sample 0 of
                // the first block.
                if (strike && done == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 40, (juce::uint8) 100), 0);
                p.processBlock (b, midi);
                // Only the left channel is kept for the step measurement.
                out.insert (out.end(), b.getReadPointer (0), b.getReadPointer (0) + block);
            }
        }
        // Returns the largest absolute difference between neighbouring samples in [from, to); from
        // is raised to at least 1 so out[i - 1] stays in range.
        float largestStep (size_t from, size_t to) const
        {
            float step = 0.0f;
            for (size_t i = std::max<size_t> (from, 1); i < to; ++i)
                step = std::max (step, std::abs (out[i] - out[i - 1]));
            return step;
        }
        ZelvoraAudioProcessor p;
        std::vector<float> out;
    };

    for (const auto& [from, to] : changes)
    {
        SCOPED_TRACE (juce::String (from) + " -> " + to);
        Player changed (from);
        changed.play (settle, true);
        // Index where the new preset takes over: 9728 after one settle.
        const size_t change = changed.out.size();
        // The new preset is chosen with no new note-on, so what follows is the changeover itself.
        changed.choose (to);
        changed.play (settle);

        // The new preset struck from silence, as the measure of how sharply that sound moves on
        // its own.
        Player fresh (to);
        fresh.play (settle, true);

        // The sounds' own movement is the larger of the old sound's last 50 ms before the change
        // and the whole fresh render of the new one.
        const float own = std::max (changed.largestStep (change - window, change), fresh.largestStep (0, fresh.out.size()));
        const float during = changed.largestStep (change, change + (size_t) window);
        // Allows a quarter above the sounds' own largest step, with a floor of 0.002, so that a
        // change to or from silent Init is not held to a near-zero step.
        EXPECT_LE (during, std::max (1.25f * own, 0.002f)) << "largest step " << during << ", the sounds' own " << own;
    }
}
