// What blocked a musician's work in the window: "<" and ">" walking every preset (no filter set),
// a held knob that recorded values must not overwrite, and a reopened session that forgot the
// preset's name.
#include "EditorFixture.h"

#include "core/Parameters.h"
#include "editor/sequencer/SequencerPopups.h"
#include "editor/synth/RecordedMark.h"
#include "presets/PresetSearch.h"
#include "support/FactoryEntry.h"

namespace
{
class EditorBrowseAndHold : public EditorFixture
{
protected:
    juce::ComboBox& box() { return control<juce::ComboBox> ("presetBox"); }
    juce::String shown() { return box().getTextWhenNothingSelected(); }

    void choose (int factoryIndex)
    {
        box().setSelectedId (factoryIndex + 2, juce::sendNotificationSync);
        UiDriver::pump (20);   // the model takes the loaded pattern on the message thread
        editor->runDisplayFrame();
    }

    // What the arrows walk with no filter, in order: the factory presets, then the files at the
    // folder's top level (the category "User", named after the file), by name as people read it.
    juce::StringArray listed()
    {
        auto& library = editor->getPresetBrowser().getLibrary();
        for (int i = 0; i < 5000 && library.isScanning(); ++i)
            UiDriver::settle (1);
        auto names = FactoryLibrary::get().getProgramNames();
        auto files = editor->getPresetManager().getPresetFolder().findChildFiles (juce::File::findFiles, false, "*.zelvora");
        std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b) {
            return PresetSearch::compareNatural (PresetSearch::fold (a.getFileNameWithoutExtension()),
                                                 PresetSearch::fold (b.getFileNameWithoutExtension())) < 0;
        });
        for (const auto& f : files)
            names.add (juce::String (PresetInfo::userCategory) + ": " + f.getFileNameWithoutExtension());
        return names;
    }

    float plain (const juce::String& id) { return parameter (id).convertFrom0to1 (parameter (id).getValue()); }
};
}

TEST_F (EditorBrowseAndHold, ArrowsWalkTheFactoryPresetsThenTheFolderAndWrap)
{
    auto& manager = editor->getPresetManager();
    const auto mine = manager.getPresetFolder().getChildFile ("zz Browse Test.zelvora");
    ASSERT_TRUE (manager.savePreset (mine));
    const auto names = listed();
    ASSERT_GE (names.size(), 7);
    auto& next = control<juce::TextButton> ("next");
    auto& previous = control<juce::TextButton> ("previous");
    EXPECT_EQ (next.getTooltip(), "Next preset");
    EXPECT_EQ (previous.getTooltip(), "Previous preset");

    // From "Twang Bass", ">" goes through every later entry, wraps to "Init (Zero)" and comes back.
    const int twang = factoryEntry ("Twang Bass");
    choose (twang);
    juce::StringArray seen;
    for (int k = 0; k < names.size(); ++k)
    {
        next.triggerClick();
        UiDriver::pump (5);
        seen.add (shown());
    }
    juce::StringArray expected;
    for (int k = 0; k < names.size(); ++k)
        expected.add (names[(twang + 1 + k) % names.size()]);
    EXPECT_EQ (seen, expected);
    EXPECT_EQ (shown(), "Pluck: Twang Bass");

    // Each entry really loads: "Super Lead" sets its own cutoff.
    choose (factoryEntry ("Super Lead") - 1);
    next.triggerClick();
    UiDriver::pump (5);
    ASSERT_EQ (shown(), "Lead: Super Lead");
    EXPECT_NEAR (plain (ParamIDs::cutoff), 2500.0f, 1.0f);

    // "<" from the first entry wraps to the folder's last file.
    choose (factoryEntry ("Init (Zero)"));
    previous.triggerClick();
    UiDriver::pump (5);
    EXPECT_EQ (shown(), names[names.size() - 1]);
    previous.triggerClick();
    UiDriver::pump (5);
    EXPECT_EQ (shown(), names[names.size() - 2]);
    mine.deleteFile();
}

TEST_F (EditorBrowseAndHold, ArrowsStartFromAPresetTheHostLoaded)
{
    // A program set by the host names the preset; ">" continues from it.
    processor->loadedPreset.set ("Growl: Zelvora I");
    editor->runDisplayFrame();
    control<juce::TextButton> ("next").triggerClick();
    UiDriver::pump (5);
    EXPECT_EQ (shown(), FactoryLibrary::get().getProgramName (factoryEntry ("Zelvora I") + 1));
}

TEST_F (EditorBrowseAndHold, AHeldKnobKeepsItsValueWhileRecordedValuesPlay)
{
    // "ZelvoraSeq II" records cutoff on every step; the sequencer plays it.
    choose (factoryEntry ("ZelvoraSeq II"));
    auto& model = editor->getModel();
    control<juce::TextButton> ("seq").triggerClick();
    UiDriver::pump (10);
    model.playButtonClicked();
    renderBlocks (40);
    ASSERT_TRUE (model.isPlaying());

    auto& knob = control<juce::Slider> ("knob:cutoff");
    EXPECT_TRUE (RecordedMark::isMarked (knob)) << "the knob shows that it carries recorded values";
    EXPECT_FALSE (RecordedMark::isMarked (control<juce::Slider> ("knob:gain")));

    UiDriver::Window window (*editor);
    const auto centre = window.centreOf (knob);
    window.move (centre);
    window.down (centre);
    window.drag (centre.translated (0, -25));
    window.drag (centre.translated (0, -50));
    UiDriver::pump (5);
    const float held = parameter (ParamIDs::cutoff).getValue();

    // Many steps play while the hand stays on the knob: the value stays where the hand put it.
    for (int k = 0; k < 6; ++k)
    {
        renderBlocks (12);
        UiDriver::pump (2);
        EXPECT_EQ (parameter (ParamIDs::cutoff).getValue(), held) << k;
    }
    // Other recorded knobs still play.
    const float resonanceBefore = parameter (ParamIDs::resonance).getValue();
    renderBlocks (30);
    EXPECT_NE (parameter (ParamIDs::resonance).getValue(), resonanceBefore);

    // Let go: the recording takes the knob again from the next step.
    window.up (centre.translated (0, -50));
    UiDriver::pump (5);
    renderBlocks (30);
    EXPECT_NE (parameter (ParamIDs::cutoff).getValue(), held);

    // A window closed in the middle of a drag lets go of the knob.
    window.down (centre);
    window.drag (centre.translated (0, -30));
    ASSERT_TRUE (processor->heldParameters.anyHeld());
    {
        ZelvoraAudioProcessorEditor other (*processor, processor->getParameterTree(), processor->getKeyboardState());
    }
    EXPECT_FALSE (processor->heldParameters.anyHeld());
    window.up (centre.translated (0, -30));

    // Its menu clears what it carries, and the mark goes.
    UiDriver::MenuRecorder menus;
    window.rightClick (centre);
    ASSERT_TRUE (menus.any());
    ASSERT_TRUE (menus.choose (2)) << "Clear Automation for cutoff";
    EXPECT_FALSE (RecordedMark::isMarked (knob));
    renderBlocks (2);
    parameter (ParamIDs::cutoff).setValueNotifyingHost (0.42f);
    renderBlocks (30);
    EXPECT_EQ (parameter (ParamIDs::cutoff).getValue(), 0.42f);
}

TEST_F (EditorBrowseAndHold, ACapturedStepSoundMarksItsKnobsAndTheirMenuClearsIt)
{
    // The musician's case: Release at 1 ms is captured into the steps (Ctrl+A), then the hand
    // sets it to 47 ms while the pattern plays.
    auto& model = editor->getModel();
    const auto ctrl = juce::ModifierKeys::ctrlModifier;
    for (int i = 0; i < numSeqSteps; ++i)
        if (! model.getPad (i).active)
            model.toggleStep (i);
    control<juce::TextButton> ("seq").triggerClick();
    UiDriver::pump (10);
    parameter (ParamIDs::ampRelease).setValueNotifyingHost (parameter (ParamIDs::ampRelease).convertTo0to1 (1.0f));
    ASSERT_TRUE (editor->keyPressed (juce::KeyPress ('A', ctrl, 0)));
    ASSERT_TRUE (model.getKnobAutomation().isSoundCaptureOn());
    for (int k = 0; k < 20 && model.getKnobAutomation().isSoundCaptureOn(); ++k)
    {
        renderBlocks (12);
        UiDriver::pump (5);
    }
    if (model.getKnobAutomation().isSoundCaptureOn())
        editor->keyPressed (juce::KeyPress ('A', ctrl, 0));
    ASSERT_TRUE (model.anyPadHasStepSound());
    UiDriver::pump (5);

    auto& release = control<juce::Slider> ("knob:ampRelease");
    EXPECT_TRUE (RecordedMark::isMarked (release));
    EXPECT_TRUE (RecordedMark::isMarked (control<juce::Slider> ("knob:cutoff")));   // a step sound holds cutoff too
    EXPECT_FALSE (RecordedMark::isMarked (control<juce::Slider> ("knob:modDepth")));

    if (! model.isPlaying())
        model.playButtonClicked();
    ASSERT_TRUE (model.isPlaying());
    UiDriver::Window window (*editor);
    const auto centre = window.centreOf (release);
    window.move (centre);
    window.down (centre);
    window.drag (centre.translated (0, -40));
    UiDriver::pump (5);
    const float held = plain (ParamIDs::ampRelease);
    ASSERT_GT (held, 10.0f);
    renderBlocks (60);
    EXPECT_EQ (plain (ParamIDs::ampRelease), held) << "the captured 1 ms does not overrule the hand";
    window.up (centre.translated (0, -40));
    UiDriver::pump (5);
    renderBlocks (30);
    EXPECT_NEAR (plain (ParamIDs::ampRelease), 1.0f, 0.01f) << "let go, the capture plays again";

    UiDriver::MenuRecorder menus;
    window.rightClick (centre);
    ASSERT_TRUE (menus.any());
    const auto* clear = menus.lastMenu().findId (SequencerPopups::clearStepSoundsId);
    ASSERT_NE (clear, nullptr);
    EXPECT_EQ (clear->text, SequencerPopups::clearStepSoundsText);
    ASSERT_TRUE (menus.choose (SequencerPopups::clearStepSoundsId));
    EXPECT_FALSE (model.anyPadHasStepSound());
    EXPECT_FALSE (RecordedMark::isMarked (release));
}

TEST_F (EditorBrowseAndHold, AReopenedSessionShowsThePresetNameAndItsStar)
{
    choose (factoryEntry ("ZelvoraSeq II"));
    {
        UiDriver::Window window (*editor);
        const auto centre = window.centreOf (control ("knob:gain"));
        window.move (centre);
        window.down (centre);
        // Down: the preset's gain is at its top already.
        window.drag (centre.translated (0, 20));
        window.up (centre.translated (0, 20));
        UiDriver::pump (5);
    }
    editor->runDisplayFrame();
    ASSERT_EQ (shown(), "Sequence: ZelvoraSeq II*");

    juce::MemoryBlock saved;
    processor->getStateInformation (saved);
    editor.reset();
    processor.reset();

    processor = std::make_unique<ZelvoraAudioProcessor>();
    processor->setStateInformation (saved.getData(), (int) saved.getSize());
    UiDriver::pump (20);
    openEditor();
    editor->runDisplayFrame();
    EXPECT_EQ (shown(), "Sequence: ZelvoraSeq II*");

    // An unedited preset comes back without the star; a session from before names nothing.
    choose (factoryEntry ("Twang Bass"));
    processor->getStateInformation (saved);
    processor->setStateInformation (saved.getData(), (int) saved.getSize());
    UiDriver::pump (20);
    editor->runDisplayFrame();
    EXPECT_EQ (shown(), "Pluck: Twang Bass");

    auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    xml->deleteAllChildElementsWithTagName ("LoadedPreset");
    juce::AudioProcessor::copyXmlToBinary (*xml, saved);
    processor->setStateInformation (saved.getData(), (int) saved.getSize());
    UiDriver::pump (20);
    editor->runDisplayFrame();
    EXPECT_EQ (shown(), "-- Factory --");
}
