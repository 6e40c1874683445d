#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "fxweb/FxSnapshot.h"
#include "sequencer/SequencerHost.h"

class ZelvoraAudioProcessor;

// The sequencer model's view of the processor: notes go into the keyboard state on the
// message thread, parameters through setValueNotifyingHost, requests through the atomics.
class ProcessorSequencerHost : public SequencerHost
{
public:
    // Only the processor's own model drives the audio-thread player (`drivesPlayer`); any other
    // model over the processor (tests) keeps its edits to itself until it pushes them.
    explicit ProcessorSequencerHost (ZelvoraAudioProcessor& processor, bool drivesPlayer = false);

    void noteOn (int channel, int note, float velocity) override;
    void noteOff (int channel, int note) override;
    bool isNoteOn (int channel, int note) const override;

    bool hasParameter (const juce::String& id) const override;
    float getParameterNormalised (const juce::String& id) const override;
    float getParameterPlain (const juce::String& id) const override;
    void setParameterNormalised (const juce::String& id, float normalised) override;
    void setParameterPlain (const juce::String& id, float plainValue) override;

    int getNoteInputMode() const override;
    void setNoteInputMode (int mode) override;
    void releaseNoteInput() override;
    int takeRequestedBank() override;
    bool takeSeqStopRequest() override;
    void requestClick() override;
    double getHostBpm() const override;
    bool isHostPlaying() const override;
    double getHostPpq() const override;
    double getMidiClockBpm() const override;
    bool isMidiClockBpmFresh() const override;
    bool takeMidiClockTick() override;
    bool takeMidiStartSeen() override;
    bool takeMidiStopSeen() override;
    bool takeStateReplaced() override;
    bool publishPattern (const PlayerPattern& pattern) override;
    void replaceSession (const SessionReplacement& replacement) override;

    SequencerState& getSequencerState() override;
    FxBankSnapshot getFxSnapshot() const override;
    void setFxSnapshot (const FxBankSnapshot& snapshot) override;
    void pushFxToEngine (const FxBankSnapshot& settings) override;
    bool getFxConnection (int source, int target) const override;
    void setFxConnection (int source, int target, bool connected) override;
    std::uint32_t takeControllerMixes (std::array<float, FxBankSnapshot::numEffects>& mixes) override;
    StepPlayer* getStepPlayer() override;
    int getParameterIndex (const juce::String& id) const override;
    float plainToNormalised (const juce::String& id, float plainValue) const override;
    juce::StringArray getParameterIds() const override;
    ParameterDisplay describeParameter (const juce::String& id, float normalised) const override;
    PresetNameState getPresetNameState() const override;
    void setPresetNameState (const PresetNameState& state) override;

    // The two representations of the FX web's mix settings.
    static FxBankSnapshot toBankSnapshot (const FxSnapshot& snapshot);
    static FxSnapshot toEngineSnapshot (const FxBankSnapshot& snapshot, bool distortionOversample4x);

private:
    static constexpr int maxNameLength = 64;
    juce::RangedAudioParameter* find (const juce::String& id) const;

    ZelvoraAudioProcessor& processor;
    bool drivesPlayer;
    std::uint32_t takenRestore = 0;   // the restore count this host's model last took
};
