#pragma once

#include "sequencer/AutomationBank.h"
#include "sequencer/SequencerHost.h"

using StepPads = std::array<SeqStep, numSeqSteps>;

// The knob automation layer's state and rules: four automation banks, the knob recorder
// (armed -> counting in -> recording -> idle) and sound capture. The sequencer model calls
// it from its step trigger and carries out what it reports back.
class KnobAutomation
{
public:
    static constexpr int numAutomationBanks = ::numAutomationBanks;
    static constexpr int stepsPerPhase = 16;   // counted-in steps, then recorded steps
    static constexpr int clickEvery = 4;       // a count-in click on every fourth counted step

    enum class RecorderResult
    {
        notConsumed,        // the step plays normally
        countIn,            // a count-in step: nothing else happens for it
        countInFinished,    // the last count-in step: recording starts with the next step
        recordingFinished   // the sixteenth recorded step: store the pads and stop shortly
    };

    // Recorder
    void arm (const juce::String& parameterId);
    void beginCountIn();                  // PLAY while armed and stopped
    void cancelRecording();               // PLAY while counting in or recording
    void disarm();
    bool isArmed() const { return knobRecordArmed; }
    bool isCountingIn() const { return knobCountingIn; }
    bool isRecording() const { return knobRecording; }
    int getRecordSteps() const { return knobRecordSteps; }
    const juce::String& getRecordParameterId() const { return knobRecordParamId; }
    RecorderResult recorderStep (int step, StepPads& pads, SequencerHost& host);

    // Writes a pad's recorded values (in identifier order), then its stored step sound.
    static void applyStepAutomation (const SeqStep& pad, SequencerHost& host);

    // Sound capture
    void startSoundCapture (int startStep);
    void endSoundCapture();
    bool isSoundCaptureOn() const { return soundCaptureOn; }
    int getSoundCaptureStartStep() const { return soundCaptureStartStep; }
    // Captures the parameters into the pad; returns true when capture should stop (the start
    // step came back after another step was captured).
    bool soundCaptureStep (int step, StepPads& pads, SequencerHost& host);
    static StepSound captureSound (SequencerHost& host);

    // Automation banks
    int getCurrentAutomationBank() const { return currentAutomationBank; }
    const AutomationBank& getAutomationBank (int k) const { return automationBanks[(size_t) juce::jlimit (0, 3, k)]; }
    bool switchAutomationBank (int k, StepPads& pads);   // false when k is invalid or current

    // The four banks as the session keeps them: the current one holds what the pads hold.
    std::array<AutomationBank, numAutomationBanks> banksWithPads (const StepPads& pads) const;
    // Replaces the four banks and makes bank k (limited to 0..3) current; the pads take its step
    // sounds (their recorded values come with the sequencer bank).
    void restoreBanks (const std::array<AutomationBank, numAutomationBanks>& banks, int k, StepPads& pads);

    // Puts one step's place of automation bank k back as it was (undo); the pads take it when
    // k is the current bank.
    void setAutomationStep (int k, int step, const StepSound& sound, const std::map<juce::String, float>& recordedValues,
                            StepPads& pads);

    static bool clearRecordedValues (const juce::String& parameterId, StepPads& pads);   // true if any was removed
    static bool anyRecordedValues (const juce::String& parameterId, const StepPads& pads);

private:
    std::array<AutomationBank, numAutomationBanks> automationBanks {};
    int currentAutomationBank = 0;

    bool knobRecordArmed = false;
    bool knobCountingIn = false;
    bool knobRecording = false;
    int knobRecordSteps = 0;
    juce::String knobRecordParamId;

    bool soundCaptureOn = false;
    int soundCaptureStartStep = -1;
    bool soundCaptureLeftStart = false;
};
