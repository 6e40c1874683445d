/*
 * Wires the sequencer's context menus to their controls: each show function asks the model to
 * describe a menu and shows it at the control with PopupMenuBuilder. The chosen id then goes back
 * to the model's matching handler. Menu callbacks run after the menu has closed, so any control
 * they touch later is held through a SafePointer and skipped if it has been deleted. The step menu
 * can end in the pan editor, the tool menu in a button flash, and the knob menu in an extra clear
 * item and a rebind callback.
 */
#include "editor/sequencer/SequencerPopups.h"
#include "editor/PopupMenuBuilder.h"
#include "editor/sequencer/BankPadButton.h"
#include "editor/sequencer/PanXYPad.h"
#include "editor/sequencer/StepPadButton.h"
#include "editor/synth/RecordedMark.h"
#include "editor/synth/SynthPanel.h"

namespace SequencerPopups
{
namespace
{
// Button properties that carry a flash's saved colour and its sequence number.
const juce::Identifier flashRestoreColour { "zelvoraFlashRestoreColour" };
const juce::Identifier flashCount { "zelvoraFlashCount" };
}

void showStepMenu (SequencerModel& model, StepPadButton& pad)
{
    const int step = pad.getStepIndex();
    juce::Component::SafePointer<StepPadButton> safePad (&pad);
    PopupMenuBuilder::showAt (pad, model.describeStepMenu (step), [&model, step, safePad] (int id) {
        // Only the pan-editor result needs more work here; the model finishes every other choice
        // itself.
        if (model.handleStepMenu (step, id) != StepMenu::Result::openPanEditor)
            return;
        // Opened from a fresh message, once the menu has closed and released the mouse.
        juce::MessageManager::callAsync ([&model, safePad] {
            if (safePad != nullptr)
                openPanEditor (model, *safePad);
        });
    });
}

void openPanEditor (SequencerModel& model, StepPadButton& pad)
{
    auto* parent = pad.getTopLevelComponent();
    // A pad outside any window is its own top-level component: its screen bounds are used and the
    // box gets no parent, so it opens on the desktop. Otherwise the area is given in the window's
    // coordinates.
    const auto area = parent == &pad ? pad.getScreenBounds() : parent->getLocalArea (&pad, pad.getLocalBounds());
    // Inside the window, the box closes with the editor and never outlives the model.
    juce::CallOutBox::launchAsynchronously (std::make_unique<PanXYPad> (model, pad), area,
                                            parent == &pad ? nullptr : parent);
}

void showBankPadMenu (SequencerModel& model, BankPadButton& pad)
{
    const int bank = pad.getBankIndex();
    PopupMenuBuilder::showAt (pad, model.describeBankPadMenu (bank),
                              [&model, bank] (int id) { model.handleBankPadMenu (bank, id); });
}

void showBankKnobMenu (SequencerModel& model, juce::Slider& bankKnob)
{
    // The knob shows banks 1..4 and the model counts from 0, so a knob value of 3 names bank 2.
    const int bank = (int) bankKnob.getValue() - 1;
    PopupMenuBuilder::showAt (bankKnob, model.describeBankKnobMenu (bank),
                              [&model, bank] (int id) { model.handleBankKnobMenu (bank, id); });
}

juce::String loopKnobTooltip (const SequencerModel& model)
{
    return model.getLoopKnobTooltip() + " (Right-click for NoteCut)";
}

void showLoopKnobMenu (SequencerModel& model, juce::Slider& loopKnob)
{
    juce::Component::SafePointer<juce::Slider> safeKnob (&loopKnob);
    PopupMenuBuilder::showAt (loopKnob, model.describeLoopKnobMenu(), [&model, safeKnob] (int id) {
        model.handleLoopKnobMenu (id);
        if (safeKnob != nullptr)
            safeKnob->setTooltip (loopKnobTooltip (model));
    });
}

void showKeyScaleMenu (SequencerModel& model, juce::Button& keyScaleButton)
{
    juce::Component::SafePointer<juce::Button> safeButton (&keyScaleButton);
    PopupMenuBuilder::showAt (keyScaleButton, model.describeKeyScaleMenu(), [&model, safeButton] (int id) {
        model.handleKeyScaleMenu (id);
        if (safeButton != nullptr)
            safeButton->setButtonText (model.getKeyScaleText());
    });
}

void toolRightClicked (SequencerModel& model, SequencerModel::ToolButton tool, juce::Button& button)
{
    // False means the model has dealt with the click itself, and no menu is shown.
    if (! model.toolButtonRightClicked (tool))
        return;

    juce::Component::SafePointer<juce::Button> safeButton (&button);
    PopupMenuBuilder::showAt (button, model.describeToolMenu (tool), [&model, tool, safeButton] (int id) {
        const auto flash = model.handleToolMenu (tool, id);
        if (flash.has_value() && safeButton != nullptr)
            flashButton (*safeButton, *flash);
    });
}

void flashButton (juce::Button& button, SequencerModel::ButtonFlash flash)
{
    auto& props = button.getProperties();
    // Overlapping flashes restore the colour from before the first one.
    if (! props.contains (flashRestoreColour))
        props.set (flashRestoreColour, (juce::int64) button.findColour (juce::TextButton::buttonColourId).getARGB());
    // Each flash takes the next number. If a 500 ms flash starts as count 1 and a second one
    // starts 200 ms later as count 2, the first timer finds 2 and leaves the colour alone. The
    // second timer restores the colour saved before the first flash and removes both properties.
    const int count = (int) props.getWithDefault (flashCount, 0) + 1;
    props.set (flashCount, count);

    button.setColour (juce::TextButton::buttonColourId, juce::Colour (flash.colour));

    juce::Component::SafePointer<juce::Button> safeButton (&button);
    juce::Timer::callAfterDelay (flash.durationMs, [safeButton, count] {
        if (safeButton == nullptr)
            return;
        auto& p = safeButton->getProperties();
        if ((int) p.getWithDefault (flashCount, 0) != count)
            return;   // a later flash restores
        safeButton->setColour (juce::TextButton::buttonColourId,
                               juce::Colour ((juce::uint32) (juce::int64) p.getWithDefault (flashRestoreColour, 0)));
        p.remove (flashRestoreColour);
        p.remove (flashCount);
    });
}

void showKnobMenu (SequencerModel& model, juce::Slider& knob, std::function<void (SequencerModel::KnobMenuAction)> onRebind)
{
    const juce::String parameterId = knob.getProperties().getWithDefault (SynthPanel::paramIdProperty, {}).toString();
    if (parameterId.isEmpty())
        return;

    // A knob a captured step sound moves can clear it here too (as Ctrl+Shift+A does): the
    // mark on the knob says it carries one.
    auto menu = model.describeKnobMenu (parameterId);
    if (RecordedMark::carriesStepSound (parameterId, model.getPads()))
        menu.addSeparator().add (clearStepSoundsText, clearStepSoundsId);

    PopupMenuBuilder::showAt (knob, menu, [&model, parameterId, onRebind = std::move (onRebind)] (int id) {
        // Handled here, before the model's handler, which is never given this id.
        if (id == clearStepSoundsId)
        {
            model.clearStepSounds();
            return;
        }
        const auto action = model.handleKnobMenu (parameterId, id);
        // onRebind runs only for a real action, and only if a callback was passed.
        if (action != SequencerModel::KnobMenuAction::none && onRebind)
            onRebind (action);
    });
}
}
