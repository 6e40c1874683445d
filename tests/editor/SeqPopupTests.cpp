// The pan editor and the menus opened at their controls: knobs, key / scale and tool buttons.
#include "SeqTestSupport.h"
#include "editor/sequencer/PanXYPad.h"
#include "editor/sequencer/SequencerPopups.h"
#include "editor/sequencer/StepPadButton.h"

namespace
{
// Searches depth first, in child order, and returns the first descendant of the given type, or
// null if there is none. The parent itself is never tested.
template <typename Type>
Type* findChild (juce::Component& parent)
{
    for (auto* c : parent.getChildren())
    {
        if (auto* t = dynamic_cast<Type*> (c))
            return t;
        if (auto* t = findChild<Type> (*c))
            return t;
    }
    return nullptr;
}
}

TEST (SeqPanXYPad, PanFromPosition)
{
    struct Case { float x; float pan; };
    // The track runs from x 4 to 176, 172 px wide: x 47 gives (43/172)*2-1 = -0.5. Points outside
    // the track (0 and 400) clamp to the ends.
    for (const auto& c : std::vector<Case> { { 4.0f, -1.0f }, { 176.0f, 1.0f }, { 90.0f, 0.0f }, { 47.0f, -0.5f },
                                             { 0.0f, -1.0f }, { 400.0f, 1.0f } })
        EXPECT_NEAR (PanXYPad::panAt (c.x, PanXYPad::padWidth), c.pan, 1.0e-5f) << c.x;

    // A width of 8 leaves no track between the 4 px margins, so any x maps to the centre.
    EXPECT_FLOAT_EQ (PanXYPad::panAt (5.0f, 8), 0.0f) << "a pad with no track width sets the centre";
    // markerX is the inverse of panAt over the same 4 px margins.
    EXPECT_FLOAT_EQ (PanXYPad::markerX (-1.0f, 180), 4.0f);
    EXPECT_FLOAT_EQ (PanXYPad::markerX (1.0f, 180), 176.0f);
    EXPECT_FLOAT_EQ (PanXYPad::markerX (0.0f, 180), 90.0f);
}

TEST (SeqPanXYPad, DoesNothingOnceItsPadIsGone)
{
    VirtualClock clock;
    FakeSequencerHost host (clock);
    SequencerModel model (host, clock);
    auto pad = std::make_unique<StepPadButton> (model, 3);
    PanXYPad editor (model, *pad);
    // x 20 maps to (16/172)*2-1, about -0.81, so the press alone sets the pan.
    editor.mouseDown (UiDriver::mouseEventFor (editor, { 20.0f, 20.0f }));
    EXPECT_LT (model.getPad (3).pan, -0.5f);

    // The pan is reset to 0 so that any write after the pad is gone would show.
    model.setStepPan (3, 0.0f);
    pad.reset();
    editor.mouseDrag (UiDriver::mouseEventFor (editor, { 170.0f, 20.0f }));
    EXPECT_FLOAT_EQ (model.getPad (3).pan, 0.0f);
}

class SeqPopupTest : public SeqStepPadFixture
{
protected:
    SeqPopupTest() : SeqStepPadFixture (6, { 20, 200, 46, 46 }) {}
};

TEST_F (SeqPopupTest, DraggingThePanEditorSetsThePadsPanAndReleasingClosesIt)
{
    UiDriver::MenuRecorder menus;
    UiDriver::Window window (holder);
    window.rightClick (window.centreOf (pad));
    // Choosing the item only posts the editor's opening; it is not there until messages are
    // pumped.
    ASSERT_TRUE (menus.choose (5000));   // "Pan... [C]"
    EXPECT_EQ (findChild<PanXYPad> (holder), nullptr) << "opened from a later message";
    UiDriver::pump (100);

    auto* box = findChild<juce::CallOutBox> (holder);
    auto* editor = findChild<PanXYPad> (holder);
    ASSERT_NE (box, nullptr);
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getStepIndex(), 6);
    // The editor is 180 by 50, the width the margin arithmetic above assumes.
    EXPECT_EQ (editor->getWidth(), 180);
    EXPECT_EQ (editor->getHeight(), 50);

    // Editor x positions (at y 20) are mapped into the holder, because the window takes the
    // holder's coordinates.
    auto at = [&] (int x) { return holder.getLocalPoint (editor, juce::Point<int> (x, 20)); };
    window.move (at (90));
    window.down (at (90));
    EXPECT_NEAR (model.getPad (6).pan, 0.0f, 1.0e-5f);
    window.drag (at (47));
    EXPECT_NEAR (model.getPad (6).pan, -0.5f, 1.0e-5f);
    window.drag (at (170));
    // x 170 gives 166/172*2-1, about 0.930, which panText shows as "93R".
    EXPECT_NEAR (model.getPad (6).pan, (166.0f / 172.0f) * 2.0f - 1.0f, 1.0e-5f);
    EXPECT_EQ (StepMenu::panText (model.getPad (6).pan), "93R");
    // Releasing the mouse posts the box's dismissal; the pump lets it run, and the pan stays as
    // dragged.
    window.up (at (170));
    UiDriver::pump (100);

    EXPECT_EQ (findChild<juce::CallOutBox> (holder), nullptr) << "mouse up dismisses the box";
    EXPECT_NEAR (model.getPad (6).pan, (166.0f / 172.0f) * 2.0f - 1.0f, 1.0e-5f);

    window.rightClick (window.centreOf (pad));
    EXPECT_NE (menus.lastMenu().findText ("Pan... [93R]"), nullptr) << "the menu shows the new pan";
}

TEST_F (SeqPopupTest, StepMenuEditsReachThePadAndItsRepaint)
{
    UiDriver::MenuRecorder menus;
    UiDriver::Window window (holder);
    window.rightClick (window.centreOf (pad));
    // Item stutterBase + 5 sets the stutter behaviour with a count of 5.
    ASSERT_TRUE (menus.choose (StepMenu::stutterBase + 5));
    EXPECT_EQ (model.getPad (6).behaviour, StepBehaviour::stutter);
    EXPECT_EQ (model.getPad (6).stutterCount, 5);
    // choose returns false when an item is absent or disabled: paste needs a copied step first.
    EXPECT_FALSE (menus.choose (StepMenu::paste)) << "disabled without a copied step";
    EXPECT_FALSE (menus.choose (StepMenu::current));
}

//==============================================================================
TEST_F (SeqPopupTest, BankKnobMenuIsTheBankTheKnobShows)
{
    UiDriver::MenuRecorder menus;
    juce::Slider knob;
    knob.setRange (1.0, 4.0, 1.0);
    // The knob is one-based, so value 2 is bank B while the model reports it as index 1.
    knob.setValue (2.0);   // B
    SequencerPopups::showBankKnobMenu (model, knob);
    ASSERT_EQ (menus.count(), 1);
    const auto arrow = juce::String (juce::CharPointer_UTF8 ("\xe2\x86\x92"));
    EXPECT_EQ (menus.lastMenu().findId (102)->text, "Loop B" + arrow + "C" + arrow + "D (48)");

    ASSERT_TRUE (menus.choose (102));
    // With the sequencer stopped, choosing the chain switches to its first bank at once.
    EXPECT_EQ (model.getCurrentBank(), 1) << "stopped: the chain starts now";
    SequencerPopups::showBankKnobMenu (model, knob);
    EXPECT_TRUE (menus.lastMenu().findId (102)->ticked);
}

TEST_F (SeqPopupTest, LoopKnobMenuSetsTheTooltip)
{
    UiDriver::MenuRecorder menus;
    juce::Slider knob;
    knob.setTooltip ("Loop Length (Right-click for NoteCut)");
    SequencerPopups::showLoopKnobMenu (model, knob);
    ASSERT_TRUE (menus.choose (1));
    // The mode tag goes before the parenthesised hint, and a second choice appends its own tag
    // after the first.
    EXPECT_EQ (knob.getTooltip(), "Loop Length [MONO] (Right-click for NoteCut)");
    SequencerPopups::showLoopKnobMenu (model, knob);
    EXPECT_TRUE (menus.lastMenu().findId (1)->ticked);
    ASSERT_TRUE (menus.choose (2));
    EXPECT_EQ (knob.getTooltip(), "Loop Length [MONO] [CUT@END] (Right-click for NoteCut)");
}

TEST_F (SeqPopupTest, KeyScaleMenuSetsTheButtonText)
{
    UiDriver::MenuRecorder menus;
    juce::TextButton button ("C Maj");
    SequencerPopups::showKeyScaleMenu (model, button);
    ASSERT_TRUE (menus.choose (103));
    // Item 103 picks the key and item 204 changes only the scale, keeping D#.
    EXPECT_EQ (button.getButtonText(), "D# Major");
    SequencerPopups::showKeyScaleMenu (model, button);
    ASSERT_TRUE (menus.choose (204));
    EXPECT_EQ (button.getButtonText(), "D# Dorian");
}

TEST_F (SeqPopupTest, KnobMenuByParamIdAndTheModeSwitchCallback)
{
    UiDriver::MenuRecorder menus;
    // The host parameter is registered as a two-position 0/1 switch starting at 0, so the mode
    // choice can be read back.
    host.params["lpKnobMonoStereoMode"] = { juce::NormalisableRange<float> (0.0f, 1.0f, 1.0f), 0.0f };
    juce::Slider knob;
    std::vector<SequencerModel::KnobMenuAction> rebinds;
    auto onRebind = [&] (SequencerModel::KnobMenuAction a) { rebinds.push_back (a); };

    SequencerPopups::showKnobMenu (model, knob, onRebind);
    // A knob without a "paramId" property gets no menu at all.
    EXPECT_FALSE (menus.any()) << "no paramId, no menu";

    knob.getProperties().set ("paramId", "eqLowPass");
    SequencerPopups::showKnobMenu (model, knob, onRebind);
    ASSERT_EQ (menus.count(), 1);
    EXPECT_NE (menus.lastMenu().findText ("Mono/Stereo control"), nullptr);
    ASSERT_TRUE (menus.choose (3));
    EXPECT_EQ (rebinds, (std::vector<SequencerModel::KnobMenuAction> { SequencerModel::KnobMenuAction::rebindLowPassKnob }));
    EXPECT_FLOAT_EQ (host.getParameterNormalised ("lpKnobMonoStereoMode"), 1.0f);

    // This answers the same recorded menu again: Record Automation arms the automation and does
    // not call the rebind callback.
    ASSERT_TRUE (menus.choose (1));   // the same menu again: Record Automation
    EXPECT_EQ (rebinds.size(), 1u);
    EXPECT_TRUE (model.getKnobAutomation().isArmed());
}

//==============================================================================
TEST_F (SeqPopupTest, SeverityChoiceFlashesTheNoteRanButtonThenRestoresIt)
{
    UiDriver::MenuRecorder menus;
    juce::TextButton button ("NoteRan");
    // A known base colour is set so that the restore after the flash can be checked against it.
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (0xffc0c0c0));

    SequencerPopups::toolRightClicked (model, SequencerModel::ToolButton::noteRan, button);
    ASSERT_TRUE (menus.choose (3));
    EXPECT_EQ (model.getPatternTools().getSeverity(), 3);
    EXPECT_EQ (button.findColour (juce::TextButton::buttonColourId).getARGB(), 0xffffa500u);

    // The second choice comes about 120 ms after the first; at about 270 ms the flash colour still
    // shows, and by about 470 ms the base colour is back.
    UiDriver::pump (120);
    SequencerPopups::toolRightClicked (model, SequencerModel::ToolButton::noteRan, button);
    ASSERT_TRUE (menus.choose (7));   // a second flash before the first ends
    UiDriver::pump (150);
    EXPECT_EQ (button.findColour (juce::TextButton::buttonColourId).getARGB(), 0xffffa500u) << "the second flash still runs";
    UiDriver::pump (200);
    EXPECT_EQ (button.findColour (juce::TextButton::buttonColourId).getARGB(), 0xffc0c0c0u);

    SequencerPopups::toolRightClicked (model, SequencerModel::ToolButton::noteRan, button);
    ASSERT_TRUE (menus.choose (20));
    // Item 20 is not a severity, so the button keeps its base colour.
    EXPECT_EQ (button.findColour (juce::TextButton::buttonColourId).getARGB(), 0xffc0c0c0u) << "only severity flashes";
}

TEST_F (SeqPopupTest, StepRanRightClickUndoesWithoutAMenu)
{
    UiDriver::MenuRecorder menus;
    juce::TextButton button ("StepRan");
    model.setStepActive (0, true);
    model.toolButtonClicked (SequencerModel::ToolButton::invert);
    // Invert turns step 0's velocity into 20, giving the undo something to restore.
    ASSERT_EQ (model.getPad (0).velocity, 20);

    // For StepRan a right click undoes the last tool directly, bringing the velocity back to 80
    // with no menu.
    SequencerPopups::toolRightClicked (model, SequencerModel::ToolButton::stepRan, button);
    EXPECT_FALSE (menus.any());
    EXPECT_EQ (model.getPad (0).velocity, 80);

    // Other tools, such as invert, open a menu on right click instead.
    SequencerPopups::toolRightClicked (model, SequencerModel::ToolButton::invert, button);
    ASSERT_TRUE (menus.any());
    EXPECT_NE (menus.lastMenu().findText ("MUTATE Pattern"), nullptr);
}
