#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>

#include "core/EditorWindowSettings.h"
#include "core/IdleGate.h"
#include "core/LoadCrossfade.h"
#include "core/ParameterChangeCount.h"
#include "core/HeldParameters.h"
#include "core/LoadedPresetName.h"
#include "core/MessageThreadHandover.h"
#include "core/OutputMeterFigures.h"
#include "core/PatternHandover.h"
#include "core/ProgramChangeInput.h"
#include "core/ProcessorThreadSurface.h"
#include "core/SequencerMidiOut.h"
#include "core/VoiceParamsBinding.h"
#include "fxweb/FxWeb.h"
#include "master/GlobalFxChain.h"
#include "master/HealthMonitor.h"
#include "master/MasterChain.h"
#include "master/MasterLimiter.h"
#include "master/OutputSafety.h"
#include "sequencer/SequencerState.h"
#include "sequencer/SessionReplacement.h"
#include "sequencer/StepPlayer.h"
#include "voice/StepShape.h"
#include "voice/OversampledSynth.h"

class SequencerModel;
class ProcessorSequencerHost;
class PluginSequencerClock;

class ZelvoraAudioProcessor : public juce::AudioProcessor
{
public:
    ZelvoraAudioProcessor();
    ~ZelvoraAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override { return "ZELVORA"; }
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override {}
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlockBypassed;

    // The longest the current settings can ring after the last note, capped (ProcessorHostInfo.cpp).
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override { return true; }
    // The sequencer's notes go out to the host (SequencerMidiOut).
    bool producesMidi() const override { return true; }
    bool isMidiEffect() const override { return false; }
    bool supportsMPE() const override { return false; }

    // Host programs are the factory presets once the plug-in entry has installed them
    // (ProcessorHostInfo.cpp); without them there is one empty program, as the engine alone has.
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}

    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    //==============================================================================
    // The engine never includes the editor: the plug-in entry point tells it how to make one.
    using EditorFactory = juce::AudioProcessorEditor* (*) (ZelvoraAudioProcessor&);
    static void setEditorFactory (EditorFactory factory) noexcept;

    // The factory presets live above the engine: the plug-in entry tells it their names and how
    // to make a program's session from the current one (on whatever thread selects it).
    struct ProgramSource
    {
        juce::StringArray names;
        bool (*build) (int index, SessionReplacement& session, const juce::AudioProcessorValueTreeState& parameters) = nullptr;
    };
    static void setProgramSource (ProgramSource source);

    //==============================================================================
    // Restores and program changes, from any thread, whether a window is open or not. They take
    // one path: the current session is captured, the document or program changes it, and
    // replaceSession sets the parameters at once (the host reads them back when the call
    // returns), writes the sequencer copy and FX settings, hands the step player the new pattern
    // for its next block and lets the sequencer model take the rest on the message thread.
    SessionReplacement captureSession();
    void replaceSession (const SessionReplacement& replacement);
    // The model's patterns, refused while a restore it has not taken is newer.
    bool publishModelPattern (const PlayerPattern& pattern, std::uint32_t takenRestore)
    {
        return patternHandover.publishFromModel (pattern, takenRestore);
    }

    juce::AudioProcessorValueTreeState& getParameterTree() noexcept { return parameters; }
    juce::MidiKeyboardState& getKeyboardState() noexcept { return keyboardState; }
    OversampledSynth& getSynth() noexcept { return synth; }
    const VoiceParams& getRawParams() const noexcept { return rawParams; }
    const VoiceParams& getSmoothedParams() const noexcept { return smoothedParams; }

    // "2x HQ": taken by the audio thread at the start of its next block.
    void requestOversample (bool on) noexcept { switches.oversample2x.store (on, std::memory_order_relaxed); }
    bool isOversampleRequested() const noexcept { return switches.oversample2x.load (std::memory_order_relaxed); }

    // FX-web mix of one effect, as controllers 91, 93 and 94 set it (audio thread). The engine
    // plays it at once; the stored snapshot and the editor take it on the message thread.
    void setEffectMix (int effectIndex, float mix) noexcept;
    float getEffectMix (int effectIndex) const noexcept;

    // Message thread, under the sequencer state's lock: writes the mixes controllers set since
    // the last call into the FX snapshot.
    void absorbControllerMixes() noexcept;
    // The same, and hands them to the editor: bit i of the result says mixes[i] is new to it.
    std::uint32_t takeControllerMixesForEditor (std::array<float, FxWeb::numEffects>& mixes) noexcept;
    // A restored snapshot replaces whatever controllers set before it.
    void discardControllerMixes() noexcept;

    FxWeb& getFxWeb() noexcept { return fxWeb; }
    // The FX web settings that the session stores, as last handed to the engine.
    const FxSnapshot& getFxSnapshot() const noexcept { return fxSnapshot; }
    // Stores the snapshot as given and sends it to the engine, which limits its values.
    void setFxSnapshot (const FxSnapshot& snapshot);
    // Stores it without touching the engine (the sequencer pushes to the engine itself).
    void storeFxSnapshot (const FxSnapshot& snapshot) { fxSnapshot = snapshot; }

    // The sequencer settings and patterns saved with the session. Its lock also guards the
    // FX snapshot against the state calls arriving on another thread.
    SequencerState& getSequencerState() noexcept { return sequencerState; }

    // The sequencer the musician builds, owned for the instance's life (message thread), and
    // the audio-thread player that plays it (ProcessorSequencer.cpp).
    SequencerModel& getSequencerModel() noexcept { return *sequencerModel; }
    StepPlayer& getStepPlayer() noexcept { return stepPlayer; }
    void setDistortionOversample4x (bool on);

    // The millisecond clock used to measure MIDI clock; replaceable for deterministic tests.
    using MillisecondClock = double (*)();
    void setMillisecondClock (MillisecondClock clock) noexcept { millisecondClock = clock; }

    //==============================================================================
    // Shared across threads (ProcessorThreadSurface.h says who writes each group).
    TransportReport transport;
    SequencerLink sequencerLink;
    OutputSwitches switches;
    AudioReport meters;
    // The window's scale and page, saved with the session (not parameters).
    EditorWindowSettings editorWindow;
    // The preset box's name: the last preset loaded, "*" once edited.
    LoadedPresetName loadedPreset { *this };
    // Parameters a hand holds (a dragged knob): the sequencer's recorded values pass them by.
    HeldParameters heldParameters { *this };
    // MIDI program changes on the input (saved switch, on by default).
    ProgramChangeInput programChanges;
    // Message thread: a program change the input asked for, loaded as the host's programs are
    // (through setCurrentProgram, not undoable).
    void loadProgramFromMidi (int program);

    // Parts of the instance's model that live in libraries above the engine's core (the preset
    // browser's list): made on the message thread when first wanted, kept for the instance's life
    // and released, before the sequencer model they work on, with the instance.
    struct ModelPart
    {
        virtual ~ModelPart() = default;
    };
    std::unique_ptr<ModelPart> presetBrowser;

    // Idle skip: off, every block runs the whole chain (a reference for tests and renders).
    void setIdleSkipEnabled (bool on) noexcept { idleGate.setEnabled (on); }
    // The last block found the instrument idle and skipped the chain after the voices.
    bool isIdle() const noexcept { return idleGate.isIdle(); }

    HealthMonitor& getHealthMonitor() noexcept { return healthMonitor; }
    const OutputSafety& getOutputSafety() const noexcept { return outputSafety; }
    const MasterLimiter& getLimiter() const noexcept { return limiter; }

private:
    //==============================================================================
    void captureSeqNotes (juce::MidiBuffer& midi);
    void scanMidi (const juce::MidiBuffer& midi);
    void handleMidiClock();
    void updateHostPosition();
    void createSequencer();
    void readPlayHead (int numSamples) noexcept;
    void runStepPlayer (juce::MidiBuffer& midi, int numSamples) noexcept;
    void addSequencerClick (juce::AudioBuffer<float>& buffer) noexcept;
    void returnHostMidi (juce::MidiBuffer& midi) noexcept;
    void runMessageThreadRequests (std::uint32_t requests);
    void takeParameterSnapshot (int numSamples);
    void renderVoices (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);
    void processChain (juce::AudioBuffer<float>& buffer);
    void prepareIdleGate();
    bool skipIdleChain (const juce::MidiBuffer& midi) noexcept;
    void watchIdle (const juce::AudioBuffer<float>& buffer) noexcept;
    IdleGate::Settings idleSettings() const noexcept;
    // Part of the idle condition: the step player is stopped, holds no note and has nothing
    // scheduled.
    bool sequencerIsSilent() const noexcept { return stepPlayer.isSilent(); }
    static void voiceSafetyClip (juce::AudioBuffer<float>& buffer) noexcept;
    GlobalFxSettings globalFxSettings() const noexcept;
    MasterSettings masterSettings() const noexcept;
    void runFxWeb (juce::AudioBuffer<float>& buffer);
    void sendEffectControls() noexcept;
    void updateHealthMonitor (const juce::AudioBuffer<float>& buffer) noexcept;
    void addClick (juce::AudioBuffer<float>& buffer) noexcept;
    void updateOutputPeaks (const juce::AudioBuffer<float>& buffer) noexcept;

    struct ControllerTarget
    {
        int controller;
        juce::RangedAudioParameter* parameter; // null for the FX-web mixes
        int effectIndex;                       // -1 for parameters
    };

    //==============================================================================
    juce::AudioProcessorValueTreeState parameters;
    OversampledSynth synth;
    GlobalFxChain globalFx;
    VoiceParams rawParams;
    VoiceParams smoothedParams;
    bool smoothingPrimed = false;
    juce::MidiKeyboardState keyboardState;

    VoiceParamsBinding voiceParamsBinding;
    std::array<ControllerTarget, 13> controllerMap {};
    std::array<std::atomic<float>*, 8> masterValueSources {};
    FxWeb fxWeb;
    FxSnapshot fxSnapshot;
    std::array<std::atomic<float>, FxWeb::numEffects> controllerMixes {};
    std::atomic<std::uint32_t> controllerMixesForSnapshot { 0 }, controllerMixesForEditor { 0 };
    SequencerState sequencerState;
    std::array<std::atomic<float>*, FxWeb::numEffects * 4> effectControlSources {};

    MasterChain masterChain;
    OutputSafety outputSafety;
    MasterLimiter limiter;
    // A replaced session fades the old sound out and the new one in through the limiter's look-ahead.
    LoadCrossfade loadCrossfade;
    HealthMonitor healthMonitor;
    IdleGate idleGate;
    ParameterChangeCount parameterChanges;

    float webInputGain = 0.8f;
    double currentSampleRate = 44100.0;
    int preparedBlockSize = 512;
    MillisecondClock millisecondClock = &juce::Time::getMillisecondCounterHiRes;
    juce::MidiBuffer seqCaptureBuffer;
    // MIDI clock measurement (audio thread only).
    int midiClockCount = 0;
    double midiClockLastMs = 0.0;

    std::atomic<int> currentProgram { 0 };

    // Sequencer: the player and what it hands the voices; the model last, so it goes first.
    StepPlayer stepPlayer;
    PlayerTiming playerTiming;
    PlayerEvents playerEvents;
    StepShapeEvents shapeEvents;
    juce::MidiBuffer sequencedMidi;
    SequencerMidiOut sequencerMidiOut;
    std::array<juce::RangedAudioParameter*, StepShape::numFields> shapeParameters {};
    std::atomic<float>* midiDelaySource = nullptr;
    int clickOffset = -1, clickPosition = 0;
    bool captureSwapped = false, sequencedSwapped = false;
    std::unique_ptr<ProcessorSequencerHost> sequencerHost;
    std::unique_ptr<PluginSequencerClock> sequencerClock;
    std::unique_ptr<SequencerModel> sequencerModel;
    PatternHandover patternHandover { stepPlayer };
    // Declared last, so it is destroyed (and its requests cancelled) first.
    MessageThreadHandover messageThreadHandover { [this] (std::uint32_t r) { runMessageThreadRequests (r); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZelvoraAudioProcessor)
};
