#include "sequencer/SequencerModel.h"

#include "sequencer/PlayerPatternBuilder.h"

#include <cmath>

// The model's side of the audio-thread step player: what it publishes after an edit and how
// it follows what the player reports.

namespace
{
constexpr double followedBpmTolerance = 0.1;
constexpr int reportsPerTick = 256;
}

PlayerPattern SequencerModel::buildPlayerPattern() const
{
    auto fields = storedFields();
    // The pads are the working copy of the current bank.
    if (isValidBank (currentBank))
    {
        auto& shown = fields.banks[(size_t) currentBank];
        for (size_t i = 0; i < pads.size(); ++i)
        {
            shown[i].copyPatternFrom (pads[i]);
            shown[i].recordedValues = pads[i].recordedValues;
        }
    }
    PlayerPatternBuilder::Context context;
    context.seqMode = host.getNoteInputMode() == SequencerHost::seqMode;
    context.soundCaptureOn = automation.isSoundCaptureOn();
    context.bankSelection = bankSelection;
    return PlayerPatternBuilder::build (fields, context, host);
}

void SequencerModel::publishToPlayer()
{
    if (player == nullptr)
        return;
    // A restore already handed the player its pattern: take it instead of playing over it (or,
    // while taking one, go round again once it is taken).
    if (! host.publishPattern (buildPlayerPattern()))
        takeRestoredState();
}

void SequencerModel::takeRestoredState()
{
    // Restores from a host thread can come faster than the model takes them: take them one after
    // another here, never from inside a reload, and leave the rest for the next tick.
    if (takingRestore)
        return;
    for (int taken = 0; taken < maxRestoresPerTake && host.takeStateReplaced(); ++taken)
        reloadTakenRestore();
}

void SequencerModel::reloadTakenRestore()
{
    {
        const juce::ScopedValueSetter<bool> taking (takingRestore, true);
        releaseRecorder();
        refreshFromSequencerState();
        // Step sounds that came with it take the knobs from here on: what they hold now is
        // what clearing the sounds gives back.
        stepSoundBase.clear();
        if (anyPadHasStepSound())
            noteStepSoundBase();
    }
    // Refused only when a newer restore came meanwhile; the caller's loop takes that one.
    if (player != nullptr)
        host.publishPattern (buildPlayerPattern());
}

SessionReplacement SequencerModel::captureSession()
{
    // A restore not taken yet is what the edits were made over.
    takeRestoredState();
    commitPadsToBank();
    pushSequencerState();
    sessionPushPending = false;

    SessionReplacement r;
    auto& state = host.getSequencerState();
    const juce::ScopedLock sl (state.lock);
    r.sequencer = state.copyFields();
    r.fx = host.getFxSnapshot();
    return r;
}

void SequencerModel::replaceSession (const SessionReplacement& replacement)
{
    host.replaceSession (replacement);
    host.takeStateReplaced();
    reloadTakenRestore();
    takeRestoredState();   // one that came in meanwhile
}

void SequencerModel::showStep (int step)
{
    if (isValidStep (previousStep) && previousStep != step)
        padIsCurrent[(size_t) previousStep] = false;
    if (isValidStep (step))
        padIsCurrent[(size_t) step] = true;
    else
        padIsCurrent.fill (false);
    notify (highlightChanged);
}

void SequencerModel::handlePlayerReport (const StepReport& r)
{
    if (isValidBank (r.bank) && r.bank != currentBank && r.kind != StepReport::Kind::stopped)
    {
        followingPlayer = true;
        switchToBank (r.bank);
        followingPlayer = false;
    }

    switch (r.kind)
    {
        case StepReport::Kind::started:
            if (! playing)
            {
                playing = true;
                currentStep = 0;
                previousStep = -1;
                if (playLook.text == "PLAY")
                    setPlayLook ("STOP", playRunningColour);
                notify (transportChanged);
            }
            break;

        case StepReport::Kind::stopped:
            if (playing)
            {
                ++runGeneration;
                playing = false;
                if (automation.isCountingIn() || automation.isRecording())
                    automation.cancelRecording();
                playLook = { "PLAY", playIdleColour };
                clearHighlights();
                previousStep = -1;
                notify (transportChanged | automationChanged);
            }
            break;

        case StepReport::Kind::countIn:
        case StepReport::Kind::countInFinished:
        case StepReport::Kind::recorded:
        {
            const auto result = automation.recorderStep (r.step, pads, host);
            if (result == KnobAutomation::RecorderResult::countIn)
            {
                previousStep = r.step;
                notify (automationChanged);
            }
            else if (result == KnobAutomation::RecorderResult::countInFinished)
            {
                currentStep = 0;
                previousStep = r.step;
                setPlayLook ("REC", recordingColour);
                notify (automationChanged);
            }
            else
            {
                if (result == KnobAutomation::RecorderResult::recordingFinished)
                {
                    commitPadsToBank();
                    notify (automationChanged | padsChanged);
                }
                else
                {
                    publishToPlayer();   // the value just recorded
                }
                currentStep = r.step;
                showStep (r.step);
                previousStep = r.step;
            }
            break;
        }

        case StepReport::Kind::step:
            if (! isValidStep (r.step))
            {
                // A bank request restarts the bank: the next step plays index 1.
                currentStep = 0;
                previousStep = -1;
                clearHighlights();
                break;
            }
            currentStep = r.step;
            showStep (r.step);
            previousStep = r.step;
            if (automation.isSoundCaptureOn() && automation.soundCaptureStep (r.step, pads, host))
                stopSoundCapture();
            break;

        case StepReport::Kind::recordingFinished:
            break;
    }
}

void SequencerModel::followPlayer()
{
    std::array<StepReport, reportsPerTick> reports;
    for (;;)
    {
        const int n = player->readReports (reports.data(), (int) reports.size());
        for (int i = 0; i < n; ++i)
            handlePlayerReport (reports[(size_t) i]);
        if (n < (int) reports.size())
            break;
    }

    // Reports are dropped only when nobody read them for a long time: then the flags tell, once
    // every command sent has been taken (before that they still show the old transport).
    const auto dropped = player->getReportsDropped();
    if (dropped != reportsDroppedSeen && ! player->hasCommandsWaiting())
    {
        reportsDroppedSeen = dropped;
        if (playing != player->isPlaying())
            handlePlayerReport ({ player->isPlaying() ? StepReport::Kind::started : StepReport::Kind::stopped,
                                  player->getCurrentStep(), player->getCurrentBank(), 0 });
    }

    if (dawSync || midiSync)
    {
        const double tempo = player->getTempo();
        if (tempo >= minBpm && tempo <= maxBpm && std::abs (tempo - bpm) > followedBpmTolerance)
        {
            bpm = tempo;
            bpmText = juce::String (bpm, 1);
            if (dawSync)
                host.setParameterPlain (SeqParamIds::bpm, (float) bpm);
            listeners.call ([this] (Listener& l) { l.sequencerModelChanged (*this, transportChanged); });
        }
    }
}
