#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "sequencer/SequencerModel.h"

class StepPadButton;
class BankPadButton;

// Opens the sequencer's menus at their controls: the model describes each menu, the popup
// shows it, and the chosen id goes back to the model's handler. Nothing here decides what a
// menu holds or what an item does.
namespace SequencerPopups
{
    // The step menu of a pad; "Pan..." opens the pan editor once the menu has gone.
    void showStepMenu (SequencerModel& model, StepPadButton& pad);
    // A PanXYPad for the pad in a call-out box pointing at it, inside the pad's top-level window.
    void openPanEditor (SequencerModel& model, StepPadButton& pad);

    void showBankPadMenu (SequencerModel& model, BankPadButton& pad);
    // For the bank knob (range 1..4): the menu of the bank it shows.
    void showBankKnobMenu (SequencerModel& model, juce::Slider& bankKnob);
    // For the loop knob: the note-cut options; the knob's tooltip follows the choice.
    void showLoopKnobMenu (SequencerModel& model, juce::Slider& loopKnob);
    // The loop knob's tooltip: the model's note-cut flags and the hint to its menu.
    juce::String loopKnobTooltip (const SequencerModel& model);
    // For the key / scale button: its text follows the choice.
    void showKeyScaleMenu (SequencerModel& model, juce::Button& keyScaleButton);

    // A right click on a pattern-tool button: its menu, or undo for "StepRan". A severity
    // choice flashes the button in the colour and for the time the model gives.
    void toolRightClicked (SequencerModel& model, SequencerModel::ToolButton tool, juce::Button& button);
    // Shows the flash on a button (its own colour comes back afterwards, also after overlapping flashes).
    void flashButton (juce::Button& button, SequencerModel::ButtonFlash flash);

    // The knob menu of a synth knob, by its "paramId" property (no menu without one). When the
    // model has flipped an LP / HP mode, onRebind tells the editor which knob to re-attach. A
    // knob that a captured step sound moves gets one more item, which clears the step sounds.
    inline constexpr int clearStepSoundsId = 4;
    inline constexpr const char* clearStepSoundsText = "Clear Captured Step Sounds (this bank)";
    void showKnobMenu (SequencerModel& model, juce::Slider& knob,
                       std::function<void (SequencerModel::KnobMenuAction)> onRebind);
}
