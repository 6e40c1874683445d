/*
 * Three mouse listeners that act only on a right-button press, each passing it to an editor menu
 * call: the knob menu for the slider that got the event, or the bank knob's or the loop knob's
 * menu.
 */
#include "editor/EditorMouseListeners.h"

void ZelvoraAudioProcessorEditor::KnobAutoListener::mouseDown (const juce::MouseEvent& e)
{
    if (! e.mods.isRightButtonDown())
        return;
    // A knob without a "paramId" gets no menu; the popup side checks.
    if (auto* knob = dynamic_cast<juce::Slider*> (e.eventComponent))
        editor.showKnobMenu (*knob);
}

void ZelvoraAudioProcessorEditor::BankKnobMouseListener::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        editor.showBankKnobMenu();
}

void ZelvoraAudioProcessorEditor::LoopKnobMouseListener::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        editor.showLoopKnobMenu();
}
