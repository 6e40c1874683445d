// SequencerModel: the pattern tools and the knob automation layer's operations, each one step
// of the undo history.
#include "sequencer/SequencerModel.h"

void SequencerModel::randomiseNotes()
{
    // Each tool holds a ScopedEdit named after its button for the whole call, so the pad change
    // and afterPadEdit form one undo step.
    const ScopedEdit edit (*this, "NoteRan");
    tools.randomiseNotes (pads, keyLock);
    afterPadEdit();
}

void SequencerModel::randomisePans()
{
    const ScopedEdit edit (*this, "PanRan");
    // Pans are drawn over the full range, -1 to 1.
    tools.randomisePans (pads, -1.0f, 1.0f);
    afterPadEdit();
}

void SequencerModel::shuffleSteps()
{
    const ScopedEdit edit (*this, "StepRan");
    tools.shuffleSteps (pads);
    afterPadEdit();
}

void SequencerModel::randomiseVelocities()
{
    const ScopedEdit edit (*this, "VeloRan");
    // The button always uses the full velocity range; narrower ranges come from the velocity menu.
    tools.randomiseVelocities (pads, PatternTools::VelocityMenu::full);
    afterPadEdit();
}

void SequencerModel::randomiseBehaviours()
{
    const ScopedEdit edit (*this, "BehavRan");
    // The button draws from every behaviour; the behaviour menu can narrow the choice.
    tools.randomiseBehaviours (pads, PatternTools::allBehaviours());
    afterPadEdit();
}

void SequencerModel::invertPattern()
{
    const ScopedEdit edit (*this, "Invert");
    PatternTools::invert (pads);
    afterPadEdit();
}

void SequencerModel::noteMenuResult (int id)
{
    // The undo step takes the clicked item's text, which is empty when the id is not in the menu.
    const ScopedEdit edit (*this, toolMenuItemName (ToolButton::noteRan, id));
    // A false result means the id changed the severity setting and not the pads, so only
    // settingsChanged is sent.
    if (tools.applyNoteMenu (id, pads, keyLock))
        afterPadEdit();
    else
        notify (settingsChanged);   // a severity item
}

void SequencerModel::panMenuResult (int id)
{
    const ScopedEdit edit (*this, toolMenuItemName (ToolButton::panRan, id));
    // When the id does not apply, the pads are left as they are and afterPadEdit is skipped.
    if (tools.applyPanMenu (id, pads))
        afterPadEdit();
}

void SequencerModel::velocityMenuResult (int id)
{
    const ScopedEdit edit (*this, toolMenuItemName (ToolButton::veloRan, id));
    if (tools.applyVelocityMenu (id, pads))
        afterPadEdit();
}

void SequencerModel::behaviourMenuResult (int id)
{
    const ScopedEdit edit (*this, toolMenuItemName (ToolButton::behavRan, id));
    if (tools.applyBehaviourMenu (id, pads))
        afterPadEdit();
}

void SequencerModel::mutateMenuResult (int id)
{
    const ScopedEdit edit (*this, toolMenuItemName (ToolButton::invert, id));
    // isCrossbreed fills a and b with the two parent bank indices.
    int a = 0, b = 0;
    if (PatternTools::MutateMenu::isCrossbreed (id, a, b))
    {
        // Committing first writes the current pads into their bank, so a parent that is the
        // current bank includes unsaved edits.
        commitPadsToBank();
        tools.crossbreed (pads, banks[(size_t) a], banks[(size_t) b]);
        afterPadEdit();
        return;
    }
    if (tools.applyMutateMenu (id, pads, keyLock))
        afterPadEdit();
}

void SequencerModel::shiftOctave (int direction)
{
    // Any direction that is not positive is labelled "Octave down", zero included.
    const ScopedEdit edit (*this, direction > 0 ? "Octave up" : "Octave down");
    PatternTools::shiftOctave (pads, direction);
    afterPadEdit();
}

juce::String SequencerModel::toolMenuItemName (ToolButton tool, int id) const
{
    const auto menu = describeToolMenu (tool);
    const auto* item = menu.findId (id);
    return item != nullptr ? item->text : juce::String();
}

//==============================================================================
void SequencerModel::armKnobRecording (const juce::String& parameterId)
{
    // Arming stops a running sequencer first, and the PLAY button then shows REC.
    if (playing)
        stopSequencer();
    automation.arm (parameterId);
    playLook = { "REC", recorderColour };
    notify (transportChanged | automationChanged);
}

void SequencerModel::clearRecordedValues (const juce::String& parameterId)
{
    // The undo step's name includes the parameter id.
    const ScopedEdit edit (*this, "Clear Automation for " + parameterId);
    KnobAutomation::clearRecordedValues (parameterId, pads);
    // The commit makes the current bank's stored steps lose the values too, and not only the pads.
    commitPadsToBank();
    afterPadEdit (padsChanged | automationChanged);
}

void SequencerModel::switchAutomationBank (int k)
{
    // Notifies only when the automation layer reports that the bank changed.
    if (automation.switchAutomationBank (k, pads))
        afterPadEdit (padsChanged | automationChanged);
}

void SequencerModel::toggleSoundCapture()
{
    if (automation.isSoundCaptureOn())
    {
        stopSoundCapture();
        return;
    }
    // Capture needs the transport running. The knob base is noted before capture starts, so the
    // values from before capture are the ones kept.
    if (! playing)
        startSequencer();
    noteStepSoundBase();
    automation.startSoundCapture (currentStep);
    notify (automationChanged);
}

void SequencerModel::stopSoundCapture()
{
    automation.endSoundCapture();
    // Copies the captured sounds into the current bank's stored steps. No ScopedEdit is held here.
    if (isValidBank (currentBank))
        for (size_t i = 0; i < pads.size(); ++i)
            banks[(size_t) currentBank].steps[i].sound = pads[i].sound;
    notify (automationChanged | padsChanged);
}

void SequencerModel::clearStepSounds()
{
    const ScopedEdit edit (*this, "Clear Captured Step Sounds");
    for (auto& p : pads)
        p.sound.stored = false;
    if (isValidBank (currentBank))
        for (auto& s : banks[(size_t) currentBank].steps)
            s.sound.stored = false;
    // The player stops writing the sounds from its next step on; then the knobs get back what
    // they held before the captured sounds took them.
    notify (automationChanged | padsChanged);

    // Restores the pre-capture knob values as edits inside the same undo step.
    for (const auto& [id, value] : stepSoundBase)
        setParameterAsEdit (id, value);
    bool soundsLeft = false;
    // Looks for sounds still stored in the banks given by banksWithPads. The base is kept while
    // any remain, so a later clear can still restore the knobs.
    for (const auto& bank : automation.banksWithPads (pads))
        for (const auto& sound : bank.sounds)
            soundsLeft = soundsLeft || sound.stored;
    if (! soundsLeft)
        stepSoundBase.clear();
}

void SequencerModel::noteStepSoundBase()
{
    // The first capture keeps what the knobs were set to; later ones add nothing over it.
    if (! stepSoundBase.empty())
        return;
    for (const auto* id : StepSound::parameterIds())
        if (host.hasParameter (id))
            stepSoundBase[id] = host.getParameterNormalised (id);
}

void SequencerModel::releaseRecorder()
{
    // Busy state is read before disarming, because disarming changes these flags.
    const bool recorderBusy = automation.isArmed() || automation.isCountingIn() || automation.isRecording();
    automation.disarm();
    if (automation.isSoundCaptureOn())
        stopSoundCapture();
    // The PLAY button stops showing the recorder once it is idle again.
    if (recorderBusy)
        playLook = playing ? PlayButtonLook { "STOP", playRunningColour } : PlayButtonLook { "PLAY", playIdleColour };
}

void SequencerModel::clearAllAutomation()
{
    // Clearing the base lets the next capture note fresh knob values. No ScopedEdit is held, so
    // this is not an undo step.
    releaseRecorder();
    stepSoundBase.clear();

    // Both the stored banks and the pads are cleared, because the pads are the working copy of the
    // current bank.
    for (auto& bank : banks)
        for (auto& s : bank.steps)
        {
            s.sound.stored = false;
            s.recordedValues.clear();
        }
    for (auto& p : pads)
    {
        p.sound.stored = false;
        p.recordedValues.clear();
    }
    notify (automationChanged | padsChanged | transportChanged);
}
