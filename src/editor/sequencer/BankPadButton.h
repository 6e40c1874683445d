#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/sequencer/PadLook.h"
#include "editor/sequencer/RightClickPadButton.h"
#include "sequencer/SequencerModel.h"

// One of the four bank pads "A".."D": selected while its bank is the model's current bank. A
// click switches to the bank; the right button calls onRightClick (the bank-pad menu).
// juce::Button is already a SettableTooltipClient (a second base would make it ambiguous).
class BankPadButton : public RightClickPadButton<BankPadButton>, private SequencerModel::Listener
{
public:
    BankPadButton (SequencerModel& model, int bankIndex);
    ~BankPadButton() override;

    int getBankIndex() const { return bankIndex; }
    juce::String getLetter() const;
    bool isSelected() const { return model.getCurrentBank() == bankIndex; }

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    using juce::Button::clicked;
    void clicked() override;
    void sequencerModelChanged (SequencerModel&, int changes) override;

    SequencerModel& model;
    const int bankIndex;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BankPadButton)
};
