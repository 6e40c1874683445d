#include "editor/EditorMouseListeners.h"

#include "editor/PopupMenuBuilder.h"
#include "editor/synth/SynthPanel.h"

void ZelvoraAudioProcessorEditor::KnobAutoListener::mouseDown (const juce::MouseEvent& e)
{
    if (! e.mods.isRightButtonDown())
        return;
    auto* knob = dynamic_cast<juce::Slider*> (e.eventComponent);
    if (knob == nullptr)
        return;
    if (knob->getProperties()[SynthPanel::paramIdProperty].toString().isNotEmpty())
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
