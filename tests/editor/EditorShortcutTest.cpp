// The window's Ctrl shortcuts reach it whatever has the keyboard, the BPM box included.
#include "EditorFixture.h"

namespace
{
class EditorShortcuts : public EditorFixture
{
public:
    static constexpr int ctrl = juce::ModifierKeys::ctrlModifier;

    // Keys as the desktop delivers them: to the focused component, then up its parents.
    void press (UiDriver::Window& window, const juce::KeyPress& key)
    {
        juce::ModifierKeys::currentModifiers = key.getModifiers();
        window.peer().handleKeyPress (key);
        juce::ModifierKeys::currentModifiers = {};
        UiDriver::pump (10);
        keepWindowFocused (window);
    }

    // The bare X server may take the focus from the window at any moment; the window gets it
    // back as a focused desktop window would, with the component that had the keyboard.
    static void keepWindowFocused (UiDriver::Window& window)
    {
        if (juce::Component::getCurrentlyFocusedComponent() == nullptr)
            window.peer().handleFocusGain();
    }

    juce::TextEditor& bpm() { return control<juce::TextEditor> ("bpm"); }

    void typeBpm (UiDriver::Window& window, const juce::String& text)
    {
        window.click (window.centreOf (bpm()));
        keepWindowFocused (window);
        bpm().selectAll();
        for (auto c : text)
        {
            // The bare X server may move the keyboard away between keys; the box is typed into.
            focusBpm();
            press (window, juce::KeyPress (c, 0, c));
        }
        focusBpm();
    }

    void focusBpm()
    {
        if (! bpm().hasKeyboardFocus (false))
            bpm().grabKeyboardFocus();
        ASSERT_TRUE (bpm().hasKeyboardFocus (false));
    }
};
}

TEST_F (EditorShortcuts, CtrlAAfterTypingABpmStartsSoundCapture)
{
    // Each way of leaving the box: Return, Escape, a click on the window's background.
    const std::pair<const char*, std::function<void (EditorShortcuts&, UiDriver::Window&)>> leaves[] = {
        { "Return", [] (EditorShortcuts& t, UiDriver::Window& w) { t.press (w, juce::KeyPress (juce::KeyPress::returnKey)); } },
        { "Escape", [] (EditorShortcuts& t, UiDriver::Window& w) { t.press (w, juce::KeyPress (juce::KeyPress::escapeKey)); } },
        { "click elsewhere", [] (EditorShortcuts&, UiDriver::Window& w) { w.click ({ 500, 40 }); keepWindowFocused (w); } },
    };

    for (const auto& [name, leave] : leaves)
    {
        SCOPED_TRACE (name);
        editor.reset();
        processor = std::make_unique<ZelvoraAudioProcessor>();
        processor->prepareToPlay (48000.0, 512);
        openEditor();
        auto& model = editor->getModel();
        control<juce::TextButton> ("seq").triggerClick();
        UiDriver::Window window (*editor);

        typeBpm (window, "98");
        EXPECT_EQ (bpm().getText(), "98");
        EXPECT_DOUBLE_EQ (model.getBpm(), 98.0);
        leave (*this, window);
        EXPECT_TRUE (editor->hasKeyboardFocus (false));

        press (window, juce::KeyPress ('A', ctrl, 0));
        EXPECT_TRUE (model.getKnobAutomation().isSoundCaptureOn());
        EXPECT_EQ (bpm().getText(), "98");

        press (window, juce::KeyPress ('A', ctrl, 0));
        EXPECT_FALSE (model.getKnobAutomation().isSoundCaptureOn());
    }
}

TEST_F (EditorShortcuts, TheBpmBoxPassesTheShortcutsOnWhileItHasTheKeyboard)
{
    auto& model = editor->getModel();
    UiDriver::Window window (*editor);
    typeBpm (window, "133");
    ASSERT_TRUE (bpm().hasKeyboardFocus (false));

    // Ctrl+Z undoes the pattern tool, not the typing.
    const auto before = model.getPads();
    model.randomiseNotes();
    focusBpm();
    press (window, juce::KeyPress ('Z', ctrl, 0));
    for (int i = 0; i < numSeqSteps; ++i)
        EXPECT_TRUE (model.getPad (i).samePatternAs (before[(size_t) i])) << i;
    EXPECT_EQ (bpm().getText(), "133");

    // Ctrl+A starts capture rather than selecting the text; Ctrl+Shift+A clears step sounds.
    control<juce::TextButton> ("seq").triggerClick();
    focusBpm();
    press (window, juce::KeyPress ('A', ctrl, 0));
    EXPECT_TRUE (model.getKnobAutomation().isSoundCaptureOn());
    renderBlocks (30);
    UiDriver::pump (60);
    press (window, juce::KeyPress ('A', ctrl, 0));
    ASSERT_TRUE (model.anyPadHasStepSound());
    focusBpm();
    press (window, juce::KeyPress ('A', ctrl | juce::ModifierKeys::shiftModifier, 0));
    EXPECT_FALSE (model.anyPadHasStepSound());
    EXPECT_EQ (bpm().getHighlightedRegion().getLength(), 0);

    // Typing still types.
    typeBpm (window, "90");
    EXPECT_EQ (bpm().getText(), "90");
}
