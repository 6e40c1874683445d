/*
 * Runs the knob recorder as a step-counted state machine (armed, counting in, recording), captures
 * step sounds into pads, and swaps four automation banks in and out of the pads. The pads carry
 * the current bank's recorded values and sounds. The current bank's own slot can lag behind them
 * until switchAutomationBank or banksWithPads copies the pads in. recorderStep and
 * soundCaptureStep are meant to be called once per triggered step, and their return values tell
 * the caller what to do next.
 */
#include "sequencer/KnobAutomation.h"

void KnobAutomation::arm (const juce::String& parameterId)
{
    knobRecordParamId = parameterId;
    knobRecordArmed = true;
    knobCountingIn = false;
    knobRecording = false;
    // Arming resets every phase and the counter, so re-arming during a count-in or a recording
    // starts over from scratch.
    knobRecordSteps = 0;
}

void KnobAutomation::beginCountIn()
{
    knobRecordArmed = false;
    knobCountingIn = true;
    // Restarting the counter here makes the count-in click on counted steps 0, 4, 8 and 12.
    knobRecordSteps = 0;
}

void KnobAutomation::cancelRecording()
{
    knobRecording = false;
    knobCountingIn = false;
    // The step counter is left as it is; arm and beginCountIn both reset it before it is used
    // again.
    knobRecordParamId = {};
}

void KnobAutomation::disarm()
{
    knobRecordArmed = false;
    knobCountingIn = false;
    knobRecording = false;
    knobRecordParamId = {};
}

KnobAutomation::RecorderResult KnobAutomation::recorderStep (int step, StepPads& pads, SequencerHost& host)
{
    if (knobCountingIn)
    {
        // The click test runs before the increment, so sixteen count-in steps give four clicks.
        if (knobRecordSteps % clickEvery == 0)
            host.requestClick();

        // The sixteenth count-in step switches the phase but records nothing itself; the first
        // recorded value comes on the next call.
        if (++knobRecordSteps >= stepsPerPhase)
        {
            knobCountingIn = false;
            knobRecording = true;
            knobRecordSteps = 0;
            return RecorderResult::countInFinished;
        }
        return RecorderResult::countIn;
    }

    if (knobRecording)
    {
        // Overwrites any earlier value for this parameter on that pad with the knob's current
        // normalised value. An invalid step or a missing parameter records nothing but still
        // counts toward the sixteen.
        if (knobRecordParamId.isNotEmpty() && isValidStep (step) && host.hasParameter (knobRecordParamId))
            pads[(size_t) step].recordedValues[knobRecordParamId] = host.getParameterNormalised (knobRecordParamId);

        if (++knobRecordSteps >= stepsPerPhase)
        {
            knobRecording = false;
            knobRecordParamId = {};
            knobRecordSteps = 0;
            // The recorder stops after sixteen calls, not after sixteen distinct pads, and the
            // parameter id is cleared. The caller must re-arm before recording again.
            return RecorderResult::recordingFinished;
        }
    }

    return RecorderResult::notConsumed;
}

void KnobAutomation::applyStepAutomation (const SeqStep& pad, SequencerHost& host)
{
    // Recorded values are written first and the stored sound after them, so when both name the
    // same parameter, the sound's value is the one that stays.
    for (const auto& [id, value] : pad.recordedValues)
        if (host.hasParameter (id))
            host.setParameterNormalised (id, value);

    if (! pad.sound.stored)
        return;

    const auto& ids = StepSound::parameterIds();
    for (int i = 0; i < StepSound::numValues; ++i)
    {
        const juce::String id (ids[(size_t) i]);
        if (! host.hasParameter (id))
            continue;
        // Gain is stored normalised and the other values in plain units; this has to match what
        // captureSound wrote.
        if (i == StepSound::gainIndex)
            host.setParameterNormalised (id, pad.sound.values[(size_t) i]);
        else
            host.setParameterPlain (id, pad.sound.values[(size_t) i]);
    }
}

void KnobAutomation::startSoundCapture (int startStep)
{
    soundCaptureStartStep = startStep;
    soundCaptureOn = true;
    soundCaptureLeftStart = false;
}

void KnobAutomation::endSoundCapture()
{
    soundCaptureOn = false;
    soundCaptureStartStep = -1;
    soundCaptureLeftStart = false;
}

StepSound KnobAutomation::captureSound (SequencerHost& host)
{
    StepSound sound;
    sound.stored = true;
    const auto& ids = StepSound::parameterIds();
    for (int i = 0; i < StepSound::numValues; ++i)
    {
        const juce::String id (ids[(size_t) i]);
        if (! host.hasParameter (id))
            continue;   // keeps the default
        sound.values[(size_t) i] = i == StepSound::gainIndex ? host.getParameterNormalised (id)
                                                              : host.getParameterPlain (id);
    }
    return sound;
}

bool KnobAutomation::soundCaptureStep (int step, StepPads& pads, SequencerHost& host)
{
    // Every step is captured, the start step included. The start step only ends capture once some
    // other step has been seen, so the first call always returns false.
    if (isValidStep (step))
        pads[(size_t) step].sound = captureSound (host);

    if (step != soundCaptureStartStep)
    {
        soundCaptureLeftStart = true;
        return false;
    }
    return soundCaptureLeftStart;
}

bool KnobAutomation::switchAutomationBank (int k, StepPads& pads)
{
    if (k < 0 || k >= numAutomationBanks || k == currentAutomationBank)
        return false;

    // The pads are saved into the outgoing bank first; without this, whatever was recorded or
    // captured since the last switch would be lost.
    auto& old = automationBanks[(size_t) currentAutomationBank];
    for (size_t i = 0; i < pads.size(); ++i)
    {
        old.recordedValues[i] = pads[i].recordedValues;
        old.sounds[i] = pads[i].sound;
    }

    currentAutomationBank = k;

    const auto& next = automationBanks[(size_t) k];
    for (size_t i = 0; i < pads.size(); ++i)
    {
        pads[i].recordedValues = next.recordedValues[i];
        pads[i].sound = next.sounds[i];
    }
    return true;
}

std::array<AutomationBank, KnobAutomation::numAutomationBanks> KnobAutomation::banksWithPads (const StepPads& pads) const
{
    // Works on a copy, so the stored banks themselves stay untouched.
    auto banks = automationBanks;
    auto& current = banks[(size_t) currentAutomationBank];
    for (size_t i = 0; i < pads.size(); ++i)
    {
        current.recordedValues[i] = pads[i].recordedValues;
        current.sounds[i] = pads[i].sound;
    }
    return banks;
}

void KnobAutomation::restoreBanks (const std::array<AutomationBank, numAutomationBanks>& banks, int k, StepPads& pads)
{
    automationBanks = banks;
    currentAutomationBank = juce::jlimit (0, numAutomationBanks - 1, k);
    const auto& current = automationBanks[(size_t) currentAutomationBank];
    for (size_t i = 0; i < pads.size(); ++i)
        pads[i].sound = current.sounds[i];
}

void KnobAutomation::setAutomationStep (int k, int step, const StepSound& sound,
                                        const std::map<juce::String, float>& recordedValues, StepPads& pads)
{
    if (k < 0 || k >= numAutomationBanks || ! isValidStep (step))
        return;
    auto& bank = automationBanks[(size_t) k];
    bank.sounds[(size_t) step] = sound;
    bank.recordedValues[(size_t) step] = recordedValues;
    if (k == currentAutomationBank)
    {
        pads[(size_t) step].sound = sound;
        pads[(size_t) step].recordedValues = recordedValues;
    }
}

bool KnobAutomation::clearRecordedValues (const juce::String& parameterId, StepPads& pads)
{
    bool removed = false;
    for (auto& p : pads)
        removed = p.recordedValues.erase (parameterId) > 0 || removed;
    return removed;
}

bool KnobAutomation::anyRecordedValues (const juce::String& parameterId, const StepPads& pads)
{
    for (const auto& p : pads)
        if (p.recordedValues.count (parameterId) > 0)
            return true;
    return false;
}
