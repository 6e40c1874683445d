#include "sequencer/SequencerModel.h"

#include <cmath>

// The model's side of the audio-thread step player: what it publishes after an edit and how
// it follows what the player reports.

namespace
{
constexpr double followedBpmTolerance = 0.1;
constexpr int reportsPerTick = 256;

PlayerStep toPlayerStep (const SeqStep& s)
{
    PlayerStep p;
    p.active = s.active;
    p.note = s.soundingNote();
    p.behaviour = s.behaviour;
    p.stutterCount = s.stutterCount;
    p.pan = std::isfinite (s.pan) ? juce::jlimit (-1.0f, 1.0f, s.pan) : 0.0f;
    p.velocity = s.velocity;
    p.envelope = { s.attack, s.decay, s.sustain, s.release };
    p.ramps = s.ramps;
    return p;
}
}

PlayerPattern SequencerModel::buildPlayerPattern() const
{
    PlayerPattern p;
    const int shownBank = isValidBank (currentBank) ? currentBank : -1;

    for (int b = 0; b < numSeqBanks; ++b)
    {
        for (int i = 0; i < numSeqSteps; ++i)
        {
            // The pads are the working copy of the current bank; step sounds stay at pad places.
            const SeqStep& s = b == shownBank ? pads[(size_t) i] : banks[(size_t) b].steps[(size_t) i];
            auto& out = p.banks[(size_t) b][(size_t) i];
            out = toPlayerStep (s);

            auto addWrite = [&out] (int index, float normalised) {
                if (index >= 0 && out.numWrites < PlayerStep::maxWrites && std::isfinite (normalised))
                    out.writes[(size_t) out.numWrites++] = { index, juce::jlimit (0.0f, 1.0f, normalised) };
            };
            for (const auto& [id, value] : s.recordedValues)
                addWrite (host.getParameterIndex (id), value);

            const auto& sound = pads[(size_t) i].sound;
            if (sound.stored)
            {
                const auto& ids = StepSound::parameterIds();
                for (int k = 0; k < StepSound::numValues; ++k)
                {
                    const juce::String id (ids[(size_t) k]);
                    const float v = sound.values[(size_t) k];
                    addWrite (host.getParameterIndex (id), k == StepSound::gainIndex ? v : host.plainToNormalised (id, v));
                }
            }
        }
        p.loopLengths[(size_t) b] = juce::jlimit (1, numSeqSteps, b == shownBank ? currentLoopLength
                                                                                  : banks[(size_t) b].loopLength);
    }

    p.bpm = bpm;
    p.noteDivision = noteDivision;
    p.noteCutOnStep = noteCutOnStep;
    p.noteCutOnLoopEnd = noteCutOnLoopEnd;
    p.bankLoopEnabled = bankLoopEnabled;
    p.bankLoopStartBank = juce::jlimit (0, numSeqBanks - 1, bankLoopStartBank);
    p.bankLoopNumBanks = juce::jlimit (2, numSeqBanks, bankLoopNumBanks);
    p.autoAdvanceInterval = autoAdvanceInterval;
    p.transitionByProbability = transitionMode == transitionProbability;
    p.transitionProbability = transitionProbabilityValue;
    p.dawSync = dawSync;
    p.midiSync = midiSync;
    p.seqMode = host.getNoteInputMode() == SequencerHost::seqMode;
    p.soundCaptureOn = automation.isSoundCaptureOn();
    p.currentBank = juce::jlimit (0, numSeqBanks - 1, currentBank);
    p.bankSelection = bankSelection;
    return p;
}

void SequencerModel::publishToPlayer()
{
    if (player != nullptr)
        player->publish (buildPlayerPattern());
}

void SequencerModel::takeRestoredState()
{
    if (host.takeStateReplaced())
        refreshFromSequencerState();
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
