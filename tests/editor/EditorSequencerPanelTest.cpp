/*
 * Drives the sequencer strip of an open editor: it checks the step and bank pads against the
 * layout, tests how division and time signature set the loop length, and covers the play/free mode
 * switch, the key lock, the bank and loop knobs, the right-click menus, and whether pad edits
 * reach the saved session. Each test changes a control through a click or a synchronous selection,
 * then reads the editor's model, the processor's sequencer state or other controls. UiDriver::pump
 * runs the message loop whenever a change arrives through deferred updates.
 */
#include "EditorFixture.h"

#include "core/Parameters.h"
#include "editor/sequencer/StepPadButton.h"

namespace
{
class EditorSequencerPanel : public EditorFixture
{
protected:
    void selectSync (const juce::String& id, int itemId)
    {
        // Sends the change notification synchronously, so the model has already changed when the
        // next line reads it.
        control<juce::ComboBox> (id).setSelectedId (itemId, juce::sendNotificationSync);
    }

    int loopKnob() { return (int) control<juce::Slider> ("loopKnob").getValue(); }
};

TEST_F (EditorSequencerPanel, PadsAndBankPadsSitInTheStrip)
{
    for (int i = 0; i < numSeqSteps; ++i)
    {
        // Pad component names and captions count from 1, while the layout's pad array counts from
        // 0.
        auto& pad = control<juce::Button> ("stepPad" + juce::String (i + 1));
        EXPECT_EQ (pad.getBounds(), editor->getLayout().stepPads[(size_t) i]);
        EXPECT_EQ (pad.getName(), juce::String (i + 1));
    }
    const char* letters[] = { "A", "B", "C", "D" };
    for (int j = 0; j < numSeqBanks; ++j)
        EXPECT_EQ (control (juce::String ("bankPad") + letters[j]).getBounds(), editor->getLayout().bankPads[(size_t) j]);
}

TEST_F (EditorSequencerPanel, DivisionKeepsTheLoopAt44AndFollowsOtherMeters)
{
    EXPECT_EQ (loopKnob(), 16);
    // Selects item 2 of the division box, 1/8, which shows in the model as division index 1.
    selectSync ("division", 2);   // "1/8" with "4/4": the loop length stays
    EXPECT_EQ (editor->getModel().getNoteDivision(), 1);
    EXPECT_EQ (loopKnob(), 16);

    selectSync ("signature", 3);   // "6/8" at "1/8": one bar is six steps
    // At 1/8 a 6/8 bar is six steps, so only pads 0 to 5 stay in the loop.
    EXPECT_EQ (editor->getModel().getCurrentLoopLength(), 6);
    EXPECT_EQ (loopKnob(), 6);
    for (int i = 0; i < numSeqSteps; ++i)
        EXPECT_EQ (editor->getModel().isPadInLoop (i), i < 6) << i;

    selectSync ("division", 3);   // "1/16" with "6/8": twelve steps
    EXPECT_EQ (loopKnob(), 12);
    selectSync ("signature", 5);   // "7/8"
    // At 1/16 a 7/8 bar needs 7 x 2 = 14 steps.
    EXPECT_EQ (loopKnob(), 14);
}

TEST_F (EditorSequencerPanel, FreeWhileStoppedDisablesPlayAndReleasesTheSequencersNotes)
{
    control<juce::TextButton> ("seq").triggerClick();
    UiDriver::pump (10);
    ASSERT_TRUE (control ("play").isEnabled());

    // A note the sequencer left held (a Snag step, say) while stopped.
    processor->getKeyboardState().noteOn (sequencerMidiChannel, 43, 0.8f);
    ASSERT_FALSE (editor->getModel().isPlaying());

    control<juce::TextButton> ("free").triggerClick();
    UiDriver::pump (10);
    EXPECT_FALSE (control ("play").isEnabled());
    EXPECT_EQ (processor->sequencerLink.noteInputMode.load(), SequencerHost::freeMode);
    EXPECT_FALSE (anySequencerNoteOn());
}

TEST_F (EditorSequencerPanel, KeyLockShowsTheKeyScaleButtonAndALoadedKey)
{
    auto& lock = control<juce::TextButton> ("keyLock");
    auto& keyScale = control<juce::TextButton> ("keyScale");
    EXPECT_FALSE (keyScale.isVisible());

    lock.triggerClick();
    UiDriver::pump (10);
    EXPECT_EQ (lock.getButtonText(), "Locked");
    EXPECT_TRUE (keyScale.isVisible());
    EXPECT_EQ (keyScale.getButtonText(), "C Maj");
    EXPECT_EQ (lock.findColour (juce::TextButton::buttonColourId), juce::Colour (0xffd4af37));

    // A session restored with D# Dorian, locked: the button shows it once the window notices.
    {
        auto& state = processor->getSequencerState();
        const juce::ScopedLock sl (state.lock);
        state.keyLockEnabled = true;
        state.selectedKey = 3;
        state.selectedScale = 4;
        // The fields are written under the state's lock, and then the generation is bumped. The
        // window picks the change up only once it notices the new generation, so the test pumps
        // long enough for that.
        state.restoreGeneration.fetch_add (1);
    }
    UiDriver::pump (120);
    EXPECT_TRUE (keyScale.isVisible());
    EXPECT_EQ (keyScale.getButtonText(), "D# Dorian");

    lock.triggerClick();
    UiDriver::pump (10);
    EXPECT_EQ (lock.getButtonText(), "Lock");
    EXPECT_FALSE (keyScale.isVisible());
}

TEST_F (EditorSequencerPanel, BankKnobFollowsTheBankPadsAndSwitchesBanks)
{
    UiDriver::Window window (*editor);
    window.click (window.centreOf (control ("bankPadC")));
    // Bank pad C is bank index 2, while the bank knob counts from 1 and so reads 3.
    EXPECT_EQ (editor->getModel().getCurrentBank(), 2);
    EXPECT_EQ (control<juce::Slider> ("bankKnob").getValue(), 3.0);

    control<juce::Slider> ("bankKnob").setValue (2.0, juce::sendNotificationSync);
    EXPECT_EQ (editor->getModel().getCurrentBank(), 1);

    // The loop knob sets the current bank's loop length and the pads' loop marks.
    control<juce::Slider> ("loopKnob").setValue (5.0, juce::sendNotificationSync);
    EXPECT_EQ (editor->getModel().getBank (1).loopLength, 5);
    EXPECT_FALSE (editor->getModel().isPadInLoop (5));
}

TEST_F (EditorSequencerPanel, RightClicksOpenTheModelsMenus)
{
    UiDriver::MenuRecorder menus;
    UiDriver::Window window (*editor);

    window.rightClick (window.centreOf (control ("bankKnob")));
    ASSERT_TRUE (menus.any());
    EXPECT_EQ (menus.lastMenu().items.front().text, "BANK (Right-click)");
    EXPECT_NE (menus.lastMenu().findText (juce::String::fromUTF8 ("Loop A\xe2\x86\x92" "B\xe2\x86\x92" "C (48)")), nullptr);

    window.rightClick (window.centreOf (control ("loopKnob")));
    EXPECT_EQ (menus.lastMenu().items.front().text, "NoteCut Options");
    // Choosing the first NoteCut option changes the loop knob's tooltip, and that tooltip is what
    // the test checks.
    ASSERT_TRUE (menus.choose (1));
    EXPECT_EQ (control<juce::Slider> ("loopKnob").getTooltip(), "Loop Length [MONO] (Right-click for NoteCut)");

    window.rightClick (window.centreOf (control ("noteRandom")));
    EXPECT_EQ (menus.lastMenu().items.front().text, "Note Range Severity");
    window.rightClick (window.centreOf (control ("invert")));
    EXPECT_EQ (menus.lastMenu().items.front().text, "MUTATE Pattern");

    window.rightClick (window.centreOf (control ("stepPad3")));
    EXPECT_EQ (menus.last().target, &control ("stepPad3"));
    EXPECT_NE (menus.lastMenu().findText ("Note"), nullptr);
    // The right-click opens the pad's menu without toggling the pad.
    EXPECT_FALSE (editor->getModel().getPad (2).active);

    window.rightClick (window.centreOf (control ("bankPadB")));
    EXPECT_EQ (menus.lastMenu().items.front().text, "Bank B");

    // A plain click on a pattern tool runs it and is undone by StepRan's right click.
    const auto before = editor->getModel().getPad (0).velocity;
    // The randomiser may leave pad 0's velocity unchanged, so the test clicks up to five times
    // before requiring a change.
    for (int tries = 0; tries < 5 && editor->getModel().getPad (0).velocity == before; ++tries)
        window.click (window.centreOf (control ("velocityRandom")));
    ASSERT_NE (editor->getModel().getPad (0).velocity, before);
    const int shown = menus.count();
    window.rightClick (window.centreOf (control ("stepShuffle")));
    // The right-click on stepShuffle opens no menu; instead it restores the velocity the random
    // tool changed.
    EXPECT_EQ (menus.count(), shown);
    EXPECT_EQ (editor->getModel().getPad (0).velocity, before);
}

TEST_F (EditorSequencerPanel, PadEditsReachTheSessionWithoutPlay)
{
    UiDriver::Window window (*editor);
    window.click (window.centreOf (control ("stepPad4")));
    ASSERT_TRUE (editor->getModel().getPad (3).active);
    // The long pump lets the pad edit reach the session state even though playback never started;
    // a separate processor then restores the saved block.
    UiDriver::pump (150);

    juce::MemoryBlock saved;
    processor->getStateInformation (saved);
    ZelvoraAudioProcessor restored;
    restored.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_TRUE (restored.getSequencerState().copyFields().banks[0][3].active);
}
}
