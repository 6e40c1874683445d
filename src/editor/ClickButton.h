#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A text button that tells which mouse button clicked it. "Save", "Load" and the pattern-tool
// buttons fire on mouse down and open a menu (or undo) on the right button.
class ClickButton : public juce::TextButton
{
public:
    explicit ClickButton (const juce::String& text) : juce::TextButton (text) { setTriggeredOnMouseDown (true); }

    std::function<void()> onLeftClick;
    std::function<void()> onRightClick;

private:
    void clicked (const juce::ModifierKeys& mods) override
    {
        if (mods.isPopupMenu())
        {
            if (onRightClick)
                onRightClick();
        }
        else if (onLeftClick)
        {
            onLeftClick();
        }
    }
};
