#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The BPM box. Typing a tempo must not take the window's shortcuts away: Ctrl+A, Ctrl+Shift+A
// and Ctrl+Z pass through to the window (not select-all or text undo), and Return or Escape
// hand the keyboard back to the window, as a click elsewhere does.
class BpmTextBox : public juce::TextEditor
{
public:
    static bool isWindowShortcut (const juce::KeyPress& key)
    {
        if (! key.getModifiers().isCtrlDown())
            return false;
        const auto code = juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) key.getKeyCode());
        return code == 'A' || code == 'Z';
    }

    bool keyPressed (const juce::KeyPress& key) override
    {
        if (isWindowShortcut (key))
            return false;
        return juce::TextEditor::keyPressed (key);
    }

    void returnPressed() override
    {
        juce::TextEditor::returnPressed();
        handFocusBack();
    }

    void escapePressed() override
    {
        juce::TextEditor::escapePressed();
        handFocusBack();
    }

private:
    void handFocusBack()
    {
        if (auto* parent = getParentComponent(); parent != nullptr && parent->isShowing())
            parent->grabKeyboardFocus();
        else
            giveAwayKeyboardFocus();
    }
};
