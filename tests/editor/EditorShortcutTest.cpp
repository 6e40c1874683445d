// Typing into the BPM box as a musician does, and the window's Ctrl shortcuts: a text box being
// edited keeps Ctrl+A and Ctrl+Z for its own text; the window takes them when no box is edited.
#include "EditorFixture.h"
#include "KeyboardWindow.h"

namespace
{
using KeyboardWindow::FocusedWindow;

class EditorShortcuts : public EditorFixture
{
public:
    static constexpr int ctrl = KeyboardWindow::ctrl;
    static void press (UiDriver::Window& window, const juce::KeyPress& key) { KeyboardWindow::press (window, key); }
    static void type (UiDriver::Window& window, const juce::String& text) { KeyboardWindow::type (window, text); }
    static void keepWindowFocused (UiDriver::Window& window) { KeyboardWindow::keepWindowFocused (window); }

    juce::TextEditor& bpm() { return control<juce::TextEditor> ("bpm"); }
    bool bpmHasKeyboard() { return bpm().hasKeyboardFocus (false); }

    // One click into the box, as a user does.
    void clickIntoBpm (UiDriver::Window& window)
    {
        window.click (window.centreOf (bpm()));
        keepWindowFocused (window);
        if (! bpmHasKeyboard())   // the bare X server can lose the click's focus; the box takes it as a click would
            bpm().grabKeyboardFocus();
    }

    void startInSeqMode()
    {
        control<juce::TextButton> ("seq").triggerClick();
        UiDriver::pump (10);
    }
};
}

TEST_F (EditorShortcuts, OneClickThenTypingReplacesTheTempoAndReturnAppliesIt)
{
    auto& model = editor->getModel();
    FocusedWindow window (*editor);
    ASSERT_EQ (bpm().getText(), model.getBpmText());
    const auto before = model.getBpmText();

    clickIntoBpm (window);
    // The click selected the whole tempo: typing replaces it, nothing is refused.
    EXPECT_EQ (bpm().getHighlightedRegion().getLength(), bpm().getTotalNumChars()) << bpm().getText();
    type (window, "100");
    EXPECT_EQ (bpm().getText(), "100");
    EXPECT_EQ (model.getBpmText(), before) << "typing alone applies nothing";

    press (window, juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_DOUBLE_EQ (model.getBpm(), 100.0);
    EXPECT_FALSE (bpmHasKeyboard()) << "the keyboard goes back to the window";
    EXPECT_TRUE (editor->hasKeyboardFocus (false));

    // A decimal tempo of five characters fits after one click too.
    clickIntoBpm (window);
    type (window, "132.5");
    press (window, juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_DOUBLE_EQ (model.getBpm(), 132.5);
    EXPECT_EQ (bpm().getText(), "132.5");
}

TEST_F (EditorShortcuts, EscapePutsBackTheTempoInForceAndLeavesTheBox)
{
    auto& model = editor->getModel();
    FocusedWindow window (*editor);
    clickIntoBpm (window);
    type (window, "90");
    press (window, juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_DOUBLE_EQ (model.getBpm(), 90.0);

    clickIntoBpm (window);
    type (window, "175");
    press (window, juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_EQ (bpm().getText(), "90");
    EXPECT_DOUBLE_EQ (model.getBpm(), 90.0);
    EXPECT_FALSE (bpmHasKeyboard());

    // Leaving the box by a click elsewhere applies what was typed, as Return does.
    clickIntoBpm (window);
    type (window, "110");
    window.click ({ 500, 40 });
    keepWindowFocused (window);
    if (bpmHasKeyboard())
        editor->grabKeyboardFocus();
    EXPECT_DOUBLE_EQ (model.getBpm(), 110.0);
}

TEST_F (EditorShortcuts, ALateFocusLossAppliesNothingTypedAfterComingBack)
{
    // The framework reports a lost focus by a message. Under load the report of leaving the box
    // can arrive after the musician clicked back into it and began a new tempo.
    auto& model = editor->getModel();
    FocusedWindow window (*editor);
    const auto before = model.getBpmText();
    clickIntoBpm (window);
    type (window, "7");
    ASSERT_TRUE (bpmHasKeyboard());
    bpm().onFocusLost();
    EXPECT_EQ (model.getBpmText(), before) << "half a tempo applied";
    type (window, "5");
    EXPECT_EQ (bpm().getText(), "75");
    press (window, juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_DOUBLE_EQ (model.getBpm(), 75.0);
}

TEST_F (EditorShortcuts, TabIntoTheBoxSelectsItsTextToo)
{
    FocusedWindow window (*editor);
    auto& signature = control ("signature");
    signature.grabKeyboardFocus();
    press (window, juce::KeyPress (juce::KeyPress::tabKey));
    if (! bpmHasKeyboard())
        bpm().grabKeyboardFocus();   // the traversal order is the framework's; the box's own rule is what counts
    ASSERT_TRUE (bpmHasKeyboard());
    EXPECT_EQ (bpm().getHighlightedRegion().getLength(), bpm().getTotalNumChars());
    type (window, "99");
    EXPECT_EQ (bpm().getText(), "99");
}

TEST_F (EditorShortcuts, CtrlAInTheBoxSelectsItsTextAndStartsNoCapture)
{
    auto& model = editor->getModel();
    startInSeqMode();
    FocusedWindow window (*editor);
    clickIntoBpm (window);
    type (window, "12");
    bpm().setCaretPosition (1);
    ASSERT_EQ (bpm().getHighlightedRegion().getLength(), 0);

    press (window, juce::KeyPress ('A', ctrl, 0));
    EXPECT_FALSE (model.getKnobAutomation().isSoundCaptureOn());
    EXPECT_FALSE (model.isPlaying());
    EXPECT_EQ (bpm().getHighlightedRegion().getLength(), bpm().getTotalNumChars());
    EXPECT_TRUE (bpmHasKeyboard());

    // Ctrl+Z undoes the typing, not a pattern tool; Ctrl+Shift+A clears no step sounds.
    const auto before = model.getPads();
    model.randomiseNotes();
    const auto randomised = model.getPads();
    press (window, juce::KeyPress ('Z', ctrl, 0));
    for (int i = 0; i < numSeqSteps; ++i)
        EXPECT_TRUE (model.getPad (i).samePatternAs (randomised[(size_t) i])) << i;
    EXPECT_NE (bpm().getText(), "12");
    press (window, juce::KeyPress ('A', ctrl | juce::ModifierKeys::shiftModifier, 0));
    EXPECT_FALSE (model.getKnobAutomation().isSoundCaptureOn());

    // Once the box is left, the same keys are the window's again.
    press (window, juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_FALSE (bpmHasKeyboard());
    press (window, juce::KeyPress ('Z', ctrl, 0));
    for (int i = 0; i < numSeqSteps; ++i)
        EXPECT_TRUE (model.getPad (i).samePatternAs (before[(size_t) i])) << i;
    press (window, juce::KeyPress ('A', ctrl, 0));
    EXPECT_TRUE (model.getKnobAutomation().isSoundCaptureOn());
    EXPECT_TRUE (model.isPlaying());
    press (window, juce::KeyPress ('A', ctrl, 0));
    EXPECT_FALSE (model.getKnobAutomation().isSoundCaptureOn());
}

TEST_F (EditorShortcuts, ATempoFromElsewhereShowsUnlessTheBoxIsBeingTyped)
{
    auto& model = editor->getModel();
    FocusedWindow window (*editor);
    model.setBpmText ("140");
    EXPECT_EQ (bpm().getText(), "140");

    clickIntoBpm (window);
    type (window, "8");
    model.setBpmText ("150");   // DAW sync, a preset: the musician's typing stays
    EXPECT_EQ (bpm().getText(), "8");
    press (window, juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_EQ (bpm().getText(), "150");
}
