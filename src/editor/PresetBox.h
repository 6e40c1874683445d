#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The header's preset box: it shows the loaded preset's name, and a click on the name opens the
// preset browser instead of a menu. Its items stay (choosing one by id still loads that factory
// preset), so hosts' and tests' ways in keep working.
class PresetBox : public juce::ComboBox
{
public:
    std::function<void()> onOpenBrowser;

    void showPopup() override
    {
        if (! onOpenBrowser)
            return juce::ComboBox::showPopup();
        // The box counts itself busy until its menu closes; there is none, so it is free again
        // for the next click.
        hidePopup();
        onOpenBrowser();
    }
};
