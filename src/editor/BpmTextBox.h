#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The BPM box. A click or Tab into it selects its whole text, so typing replaces the tempo;
// Return (or leaving the box) applies what was typed, Escape puts back the tempo in force, and
// after either key the keyboard goes back to the window. While it has the keyboard, Ctrl+A and
// Ctrl+Z are the box's own (select all, undo the typing); the window's shortcuts act only when
// no text box is being edited.
class BpmTextBox : public juce::TextEditor
{
public:
    static constexpr int maxCharacters = 5;   // "120.5"

    BpmTextBox()
    {
        setSelectAllWhenFocused (true);
        setInputRestrictions (maxCharacters, "0123456789.");
        onReturnKey = [this] { apply(); handFocusBack(); };
        onEscapeKey = [this] { restore(); handFocusBack(); };
        // The framework reports a lost focus by a message: one that arrives after the musician
        // came back into the box must not apply the half-typed tempo.
        onFocusLost = [this] {
            if (! hasKeyboardFocus (false))
                apply();
        };
    }

    // What the box applies the typed text to, and the text of the tempo in force.
    std::function<void (const juce::String&)> onApply;
    std::function<juce::String()> currentText;

    // The tempo in force changed elsewhere (DAW sync, a preset): shown unless the musician is
    // typing into the box.
    void showTempo (const juce::String& text)
    {
        if (! hasKeyboardFocus (true) && getText() != text)
            setText (text, false);
    }

    bool keyPressed (const juce::KeyPress& key) override
    {
        if (juce::TextEditor::keyPressed (key))
            return true;
        // Ctrl shortcuts the box does not use (Ctrl+Shift+A) do nothing while it is edited.
        return key.getModifiers().isCtrlDown();
    }

private:
    void apply()
    {
        if (onApply && (! currentText || getText() != currentText()))
            onApply (getText());
    }

    void restore()
    {
        if (currentText)
            setText (currentText(), false);
    }

    void handFocusBack()
    {
        if (auto* parent = getParentComponent(); parent != nullptr && parent->isShowing())
            parent->grabKeyboardFocus();
        else
            giveAwayKeyboardFocus();
    }
};
