#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <utility>

// A pad whose right button calls onRightClick (its menu) instead of pressing it. The whole
// right-button gesture stays away from the button, so it can never end in a click.
template <typename Pad>
class RightClickPadButton : public juce::Button
{
public:
    using juce::Button::Button;

    std::function<void (Pad&)> onRightClick;

    void mouseDown (const juce::MouseEvent& e) override
    {
        rightButtonGesture = e.mods.isPopupMenu() && onRightClick != nullptr;
        if (rightButtonGesture)
        {
            onRightClick (static_cast<Pad&> (*this));
            return;
        }
        juce::Button::mouseDown (e);
    }

    void mouseDrag (const juce::MouseEvent& e) override
    {
        if (! rightButtonGesture)
            juce::Button::mouseDrag (e);
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        if (std::exchange (rightButtonGesture, false))
            return;
        juce::Button::mouseUp (e);
    }

private:
    bool rightButtonGesture = false;
};
