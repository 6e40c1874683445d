/*
 * Sets up the plug-in processor, tears it down, runs the audio callback and swaps sessions in and
 * out. Each block clears the output and follows the host play head. It then routes MIDI: optional
 * SEQ capture, controller mapping, program-change notes and clock tempo measurement. Next it runs
 * the step player, takes a de-zipped parameter snapshot and renders the voices, before the effect
 * chain, health monitor, click and meters. Parameters reach the audio thread through atomic
 * raw-value pointers cached in the constructor. Controller-driven effect mixes reach the FX
 * snapshot and the editor through two separate bitmasks. replaceSession writes parameters,
 * sequencer fields and the FX snapshot under the sequencer lock, then hands the rebuilt pattern to
 * the player.
 */
#include "core/PluginProcessor.h"

#include <cmath>

#include "core/Parameters.h"
#include "core/SessionState.h"
#include "core/VectorUnitState.h"
#include "core/PluginSequencerClock.h"
#include "core/ProcessorSequencerHost.h"
#include "sequencer/PlayerPatternBuilder.h"
#include "sequencer/SequencerModel.h"

namespace
{
// Only samples whose magnitude exceeds this are bent by tanh, so quieter voice output passes
// unchanged.
constexpr float voiceClipThreshold = 0.7f;
// This is the time constant of the one-pole parameter smoothing. At 48 kHz with 480-sample blocks,
// coeff = 1 - exp(-480 / 720) ≈ 0.49 per block.
constexpr double deZipSeconds = 0.015;
// MIDI clock sends 24 ticks per quarter note, so one measurement spans one beat and 60000 divided
// by the interval in ms gives BPM directly.
constexpr int midiClocksPerMeasurement = 24;
// At 44.1 kHz this gives a click of (int) 132.3 = 132 samples.
constexpr double clickSeconds = 0.003;
constexpr double clickOmega = 5529.203; // 2 pi x 880 Hz
constexpr float clickLevel = 0.35f;
// This is the weight of the newest block in the CPU-load average. At 0.1, a change takes roughly
// ten blocks to settle.
constexpr float loadSmoothing = 0.1f;
// Reserved in prepareToPlay so that typical blocks of SEQ-mode capture fit without reallocating on
// the audio thread.
constexpr int seqCaptureReserveBytes = 4096;

// Set by setEditorFactory and shared by every processor instance in the process. While it is null,
// createEditor returns no editor.
ZelvoraAudioProcessor::EditorFactory editorFactory = nullptr;

// One row of the fixed MIDI CC routing. A row either sets a parameter or, when parameterId is
// null, drives the FX-web mix of effectIndex.
struct ControllerEntry
{
    int controller;
    const juce::String* parameterId;
    int effectIndex;
};

// The table holds pointers to the inline ParamIDs strings. A function-local static builds it on
// first use rather than during static initialisation, whose order across files is unspecified.
const std::array<ControllerEntry, 13>& controllerTable()
{
    // CC 1 and CC 74 both land on cutoff, so either controller moves it. The effect indices follow
    // ParamGroups::effects order.
    static const std::array<ControllerEntry, 13> table { {
        { 1, &ParamIDs::cutoff, -1 },
        { 5, &ParamIDs::glideMs, -1 },
        { 7, &ParamIDs::masterVolume, -1 },
        { 10, &ParamIDs::modPan, -1 },
        { 71, &ParamIDs::resonance, -1 },
        { 72, &ParamIDs::ampRelease, -1 },
        { 73, &ParamIDs::ampAttack, -1 },
        { 74, &ParamIDs::cutoff, -1 },
        { 75, &ParamIDs::ampDecay, -1 },
        { 79, &ParamIDs::ampSustain, -1 },
        { 91, nullptr, 0 },  // Reverb
        { 93, nullptr, 7 },  // Flanger
        { 94, nullptr, 1 },  // Delay
    } };
    return table;
}
} // namespace

//==============================================================================
ZelvoraAudioProcessor::ZelvoraAudioProcessor()
    : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "PARAMS", createParameterLayout()),
      voiceParamsBinding (parameters)
{
    // Each row is resolved to its parameter object once, so scanMidi sets parameters without a
    // string lookup per message. Rows without a parameterId keep a null parameter and their effect
    // index.
    const auto& table = controllerTable();
    for (size_t i = 0; i < table.size(); ++i)
    {
        const auto& e = table[i];
        controllerMap[i] = { e.controller,
                             e.parameterId != nullptr ? parameters.getParameter (*e.parameterId) : nullptr,
                             e.effectIndex };
    }

    // These pointers follow the fixed order in which masterSettings reads indices 0 to 7.
    // Reordering one list without the other swaps values.
    masterValueSources = { parameters.getRawParameterValue (ParamIDs::eqLow),
                           parameters.getRawParameterValue (ParamIDs::eqMid),
                           parameters.getRawParameterValue (ParamIDs::eqHigh),
                           parameters.getRawParameterValue (ParamIDs::eqLowPass),
                           parameters.getRawParameterValue (ParamIDs::eqHighPass),
                           parameters.getRawParameterValue (ParamIDs::monoLowBand),
                           parameters.getRawParameterValue (ParamIDs::monoHighBand),
                           parameters.getRawParameterValue (ParamIDs::masterVolume) };
    // The flat index is e * 4 + c, the same layout sendEffectControls reads. Effect 11, control 3
    // lands at slot 47, the last of 48.
    for (int e = 0; e < FxWeb::numEffects; ++e)
        for (int c = 0; c < ParamIDs::numEffectControls; ++c)
            effectControlSources[(size_t) (e * ParamIDs::numEffectControls + c)]
                = parameters.getRawParameterValue (ParamIDs::effectControl (e, c));
    // The starting snapshot comes from the web's own initial state, so captureSession has
    // something to return before any restore.
    fxSnapshot = fxWeb.captureSnapshot();
    parameterChanges.attach (*this);
    createSequencer();
    ProgramChangeInput::watch (*this);
}

ZelvoraAudioProcessor::~ZelvoraAudioProcessor()
{
    // The sequencer model, its clock and the hand-over run callbacks on the message thread,
    // and a host may destroy the plug-in from its own thread (the plug-in then has a message
    // thread of its own). They go while that thread is held between messages, so none of their
    // callbacks can be running on half-destroyed members. The parameter state's own timer (it
    // copies values into its tree on the message thread) stops there too, since the state is
    // destroyed after this body, outside the hold. It is a private base of the state, so only
    // a C-style cast reaches it.
    auto release = [this] {
        ProgramChangeInput::unwatch (*this);
        presetBrowser.reset();
        // Pending requests are cancelled before sequencerModel is reset. runMessageThreadRequests
        // also checks the model for null.
        messageThreadHandover.cancel();
        sequencerModel.reset();
        sequencerClock.reset();
        ((juce::Timer&) parameters).stopTimer();
    };
    // On the message thread no message can be running at the same time, so the release runs
    // directly without taking the lock.
    if (MessageThreadHandover::isMessageThread())
    {
        release();
        return;
    }
    // Waits until the message thread is parked between messages, then holds it until the
    // destructor body ends.
    const juce::MessageManagerLock hold;
    release();
}

void ZelvoraAudioProcessor::setEditorFactory (EditorFactory factory) noexcept
{
    editorFactory = factory;
}

juce::AudioProcessorEditor* ZelvoraAudioProcessor::createEditor()
{
    // Without a registered factory the host receives null and gets no custom editor.
    return editorFactory != nullptr ? editorFactory (*this) : nullptr;
}

bool ZelvoraAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // Only mono or stereo output is accepted, and only with the main input disabled, which matches
    // the output-only bus set up in the constructor.
    const auto out = layouts.getMainOutputChannelSet();
    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;
    return layouts.getMainInputChannelSet().isDisabled();
}

//==============================================================================
void ZelvoraAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    // Hosts passing zero or a negative rate get 44.1 kHz. The de-zip coefficient, click phase and
    // CPU load all divide by this rate.
    currentSampleRate = sampleRate > 0.0 ? sampleRate : 44100.0;
    // Clamped to at least one sample, so a host reporting 0 still gets stages prepared for a
    // usable block size.
    preparedBlockSize = std::max (1, samplesPerBlock);

    synth.prepareSynth (currentSampleRate, preparedBlockSize);
    // The switch is applied here and checked again every block, so a change made while stopped
    // still takes effect.
    synth.setOversample (switches.oversample2x.load (std::memory_order_relaxed));
    seqCaptureBuffer.ensureSize ((size_t) seqCaptureReserveBytes);
    stepPlayer.prepare (currentSampleRate);

    globalFx.prepare (currentSampleRate, preparedBlockSize, 2);
    // The effects size their grains from their controls when prepared, so send those first.
    sendEffectControls();
    fxWeb.prepare (currentSampleRate, preparedBlockSize);
    masterChain.prepare (currentSampleRate);
    outputSafety.prepare (currentSampleRate);
    prepareIdleGate();
    // Makes the next snapshot restart the smoothing instead of gliding from values left over at
    // the previous rate.
    smoothingPrimed = false;
    // The user's limiter mode stays: many hosts prepare again on every transport start.
    limiter.prepare (currentSampleRate, preparedBlockSize);
    limiter.setMode (switches.limiterMode.load());
    healthMonitor.prepare (currentSampleRate);

    // The look-ahead delays every limiter mode alike, so hosts can compensate once.
    setLatencySamples (limiter.getLatencySamples());
    loadCrossfade.prepare (currentSampleRate, limiter.getLatencySamples());
}

void ZelvoraAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // The load measurement covers everything up to the health monitor. The click and meter stages
    // are not included.
    const auto startTicks = juce::Time::getHighResolutionTicks();
    juce::ScopedNoDenormals noDenormals;
    vectorunit::clearUpperState();
    const int numSamples = buffer.getNumSamples();

    // There is no audio input, so each block starts silent and every later stage adds into this
    // buffer or processes it.
    buffer.clear();

    const bool wantOversample = switches.oversample2x.load (std::memory_order_relaxed);
    if (wantOversample != synth.isOversampled())
        synth.setOversample (wantOversample);

    updateHostPosition();
    readPlayHead (numSamples);
    // When noteInputMode is 1, captureSeqNotes replaces the MIDI buffer before the keyboard state,
    // the controller scan and the voices see it.
    if (sequencerLink.noteInputMode.load (std::memory_order_relaxed) == 1)
        captureSeqNotes (midi);
    // The final true merges on-screen keyboard presses into the same buffer, so they reach the
    // synth like host notes.
    keyboardState.processNextMidiBuffer (midi, 0, numSamples, true);
    scanMidi (midi);
    runStepPlayer (midi, numSamples);

    // An empty block still scans MIDI and runs the step player but renders nothing. The load
    // figure below would otherwise divide by zero.
    if (numSamples <= 0)
    {
        returnHostMidi (midi);
        return;
    }

    takeParameterSnapshot (numSamples);
    loadCrossfade.followAnnouncements();
    renderVoices (buffer, midi);
    // Safety clip, global FX, FX web, master chain, safety stages and limiter (ProcessorChain.cpp),
    // unless the instrument is idle and they could only turn silence into silence.
    if (! skipIdleChain (midi))
        processChain (buffer);
    else
        loadCrossfade.stop();
    updateHealthMonitor (buffer);

    const double elapsed = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - startTicks);
    // This is the share of the block's real-time length spent here. For example, 2 ms on a
    // 512-sample block at 48 kHz (10.67 ms) gives about 18.8%.
    const double load = elapsed / (numSamples / currentSampleRate) * 100.0;
    // One-pole average: starting from 0 at a steady 20% load, the reading goes to 2% and then
    // 3.8%.
    meters.cpuLoadPercent.store (loadSmoothing * load + (1.0 - loadSmoothing) * meters.cpuLoadPercent.load (std::memory_order_relaxed),
                          std::memory_order_relaxed);

    // These stages run after processChain. The click therefore bypasses the limiter and is missing
    // from the health monitor's peak, but it does appear in the output meter.
    addClick (buffer);
    addSequencerClick (buffer);
    updateOutputPeaks (buffer);
    returnHostMidi (midi);
}

//==============================================================================
void ZelvoraAudioProcessor::updateHostPosition()
{
    // Without a play head or a position, the previous tempo, position and play state stay as they
    // were.
    auto* playHead = getPlayHead();
    if (playHead == nullptr)
        return;
    const auto position = playHead->getPosition();
    if (! position.hasValue())
        return;
    if (const auto bpm = position->getBpm())
        transport.hostBpm.store (*bpm, std::memory_order_relaxed);
    if (const auto ppq = position->getPpqPosition())
        transport.hostPpq.store (*ppq, std::memory_order_relaxed);
    // The play state is written whenever a position exists, whereas BPM and PPQ are written only
    // when the host supplies them.
    transport.hostPlaying.store (position->getIsPlaying(), std::memory_order_relaxed);
}

void ZelvoraAudioProcessor::captureSeqNotes (juce::MidiBuffer& midi)
{
    // In SEQ mode host notes 60..63 pick banks and every other host note is dropped.
    seqCaptureBuffer.clear();
    for (const auto meta : midi)
    {
        const auto msg = meta.getMessage();
        if (msg.isNoteOn())
        {
            const int note = msg.getNoteNumber();
            if (note >= 60 && note <= 63)
                stepPlayer.requestBank (note - 60, meta.samplePosition);
            continue;
        }
        // Releasing a bank key stops the player. Note-offs outside 60 to 63 are dropped like their
        // note-ons.
        if (msg.isNoteOff())
        {
            const int note = msg.getNoteNumber();
            if (note >= 60 && note <= 63)
                stepPlayer.requestStop (meta.samplePosition);
            continue;
        }
        // All sound off (120) and all notes off (123) stop the player and are kept from the synth.
        if (msg.isController() && (msg.getControllerNumber() == 120 || msg.getControllerNumber() == 123))
        {
            stepPlayer.requestStop (meta.samplePosition);
            continue;
        }
        // Every event that is not a note and not one of those controllers is copied through
        // unchanged, at its original sample position.
        seqCaptureBuffer.addEvent (meta.data, meta.numBytes, meta.samplePosition);
    }
    // After the swap, the filtered events are this block's MIDI and seqCaptureBuffer holds the
    // host's original list. captureSwapped marks that the swap happened.
    midi.swapWith (seqCaptureBuffer);
    captureSwapped = true;
}

void ZelvoraAudioProcessor::scanMidi (const juce::MidiBuffer& midi)
{
    for (const auto meta : midi)
    {
        const auto msg = meta.getMessage();
        if (msg.isController())
        {
            const int number = msg.getControllerNumber();
            // CC values 0 to 127 map onto 0 to 1, so 64 gives about 0.504.
            const float value = (float) msg.getControllerValue() / 127.0f;
            // Every row is checked without stopping at the first match.
            for (const auto& target : controllerMap)
            {
                if (target.controller != number)
                    continue;
                if (target.effectIndex >= 0)
                    setEffectMix (target.effectIndex, value);
                else if (target.parameter != nullptr)
                    target.parameter->setValueNotifyingHost (value);
            }
        }
        else if (msg.isProgramChange())
        {
            // Loaded on the message thread: here it is only noted.
            programChanges.noteRequest (msg.getProgramChangeNumber());
        }
        else if (msg.isMidiClock())
        {
            transport.midiClockTick.store (true, std::memory_order_relaxed);
            // Tick positions are recorded only while the array has room. Extra ticks still count
            // toward the tempo measurement below.
            if (playerTiming.numClockTicks < PlayerTiming::maxClockTicks)
                playerTiming.clockTicks[(size_t) playerTiming.numClockTicks++] = meta.samplePosition;
            // Every 24th tick, one quarter note, the tempo is measured from the millisecond clock.
            if (++midiClockCount >= midiClocksPerMeasurement)
                handleMidiClock();
        }
        else if (msg.isMidiStart())
        {
            transport.midiStartSeen.store (true, std::memory_order_relaxed);
            // Start restarts the tick count so the next measurement begins on the start beat,
            // whereas Continue leaves the count running.
            midiClockCount = 0;
            playerTiming.midiStartAt = meta.samplePosition;
        }
        else if (msg.isMidiContinue())
        {
            transport.midiStartSeen.store (true, std::memory_order_relaxed);
            playerTiming.midiStartAt = meta.samplePosition;
        }
        else if (msg.isMidiStop())
        {
            transport.midiStopSeen.store (true, std::memory_order_relaxed);
            playerTiming.midiStopAt = meta.samplePosition;
        }
    }
}

void ZelvoraAudioProcessor::handleMidiClock()
{
    const double now = millisecondClock();
    const double interval = now - midiClockLastMs;
    // The first group has nothing to measure against; non-positive intervals are noise.
    if (midiClockLastMs > 0.0 && interval > 0.0)
    {
        // One beat divided into a minute: 500 ms for 24 ticks gives 60000 / 500 = 120 BPM.
        transport.midiClockBpm.store (60000.0 / interval, std::memory_order_relaxed);
        transport.midiClockBpmFresh.store (true, std::memory_order_relaxed);
    }
    midiClockLastMs = now;
    midiClockCount = 0;
}

void ZelvoraAudioProcessor::takeParameterSnapshot (int numSamples)
{
    // Nothing moved since the last block and its de-zip stood still: the snapshot, the de-zip
    // and the voices' settings would all come out as they are (IdleGate).
    idleGate.followSettings (idleSettings());
    if (idleGate.mayKeepSettings (numSamples))
        return;

    const VoiceParams snapshot = voiceParamsBinding.read();
    // The master chain seeds its own de-zipped master values after each prepare.
    if (! smoothingPrimed)
    {
        smoothedParams = snapshot;
        smoothingPrimed = true;
    }

    // The exponent is the block length over the number of samples in 15 ms, so the glide takes the
    // same time whatever the block size.
    const float coeff = 1.0f - (float) std::exp (-numSamples / (std::max (currentSampleRate, 1.0) * deZipSeconds));
    // Reports whether the smoothed values still moved, which tells the idle gate whether settings
    // may be reused in the next block.
    const bool deZipMoved = VoiceParamsBinding::smoothToward (smoothedParams, snapshot, coeff);

    // With de-zip off the raw snapshot goes to the voices, but the smoothing still runs, so
    // turning de-zip on later starts from current values.
    rawParams = switches.deZipOn.load (std::memory_order_relaxed) ? smoothedParams : snapshot;
    synth.setVoiceParams (rawParams);
    idleGate.settingsBuilt (numSamples, ! deZipMoved);
}

void ZelvoraAudioProcessor::renderVoices (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    if (synth.isOversampled())
        synth.renderSynth (buffer, midi);
    else
        synth.synth.renderNextBlock (buffer, midi, 0, buffer.getNumSamples());
}

void ZelvoraAudioProcessor::voiceSafetyClip (juce::AudioBuffer<float>& buffer) noexcept
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        float* data = buffer.getWritePointer (c);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (std::abs (data[i]) > voiceClipThreshold)
                data[i] = std::tanh (data[i]);
    }
}

//==============================================================================
GlobalFxSettings ZelvoraAudioProcessor::globalFxSettings() const noexcept
{
    // Uses the values the voices received this block, smoothed or raw, so the global FX follow the
    // same settings as the voices.
    const auto& p = rawParams;
    GlobalFxSettings s;
    s.chorusMix = p.chorusMix;
    s.chorusRate = p.chorusRate;
    s.chorusDepth = p.chorusDepth;
    s.bpm = p.bpm;
    s.delayTime = p.delayTime;
    s.delayFeedback = p.delayFeedback;
    s.delayMix = p.delayMix;
    s.fxEnabled = p.fxEnabled;
    s.distDrive = p.distDrive;
    s.distMix = p.distMix;
    s.bitDepth = p.bitDepth;
    s.bitRateDivide = p.bitRateDivide;
    s.fxLow = p.fxLow;
    s.fxMid = p.fxMid;
    s.fxHigh = p.fxHigh;
    s.fxLowXover = p.fxLowXover;
    s.fxHighXover = p.fxHighXover;
    return s;
}

MasterSettings ZelvoraAudioProcessor::masterSettings() const noexcept
{
    // Reads the live atomics rather than rawParams, since the master chain de-zips its own values.
    auto value = [this] (size_t i) { return masterValueSources[i]->load (std::memory_order_relaxed); };
    MasterSettings s;
    s.eqLow = value (0);
    s.eqMid = value (1);
    s.eqHigh = value (2);
    s.eqLowPass = value (3);
    s.eqHighPass = value (4);
    s.monoLowBand = value (5);
    s.monoHighBand = value (6);
    s.masterVolume = value (7);
    return s;
}

void ZelvoraAudioProcessor::updateHealthMonitor (const juce::AudioBuffer<float>& buffer) noexcept
{
    float peak = 0.0f;
    // Takes the largest peak over all channels of the processed block.
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        peak = std::max (peak, buffer.getMagnitude (c, 0, buffer.getNumSamples()));
    // Timed by the audio itself, so a bounce faster than real time is judged as it will sound.
    healthMonitor.update (peak, limiter.getGain(), meters.preLimiterPeak.load (std::memory_order_relaxed),
                          buffer.getNumSamples());
}

void ZelvoraAudioProcessor::sendEffectControls() noexcept
{
    for (int e = 0; e < FxWeb::numEffects; ++e)
        for (int c = 0; c < ParamIDs::numEffectControls; ++c)
            if (auto* source = effectControlSources[(size_t) (e * ParamIDs::numEffectControls + c)])
                if (const float v = source->load (std::memory_order_relaxed); std::isfinite (v))
                    fxWeb.setEffectParam (e, c, v);
}

void ZelvoraAudioProcessor::runFxWeb (juce::AudioBuffer<float>& buffer)
{
    // A tempo that is not finite is sent as 0.
    fxWeb.setTempo (std::isfinite (rawParams.bpm) ? rawParams.bpm : 0.0f);
    sendEffectControls();
    fxWeb.process (buffer, webInputGain);
}

void ZelvoraAudioProcessor::setEffectMix (int effectIndex, float mix) noexcept
{
    if (! std::isfinite (mix))
        return;
    // The web receives the value before the range check. Only indices 0 to 11 are recorded for the
    // snapshot and the editor.
    fxWeb.setEffectMix (effectIndex, mix);
    if (effectIndex < 0 || effectIndex >= FxWeb::numEffects)
        return;
    controllerMixes[(size_t) effectIndex].store (mix, std::memory_order_relaxed);
    // Each effect has one bit. Flanger (7) sets 0x80 in both masks: one mask is consumed by
    // absorbControllerMixes and the other by takeControllerMixesForEditor.
    const auto bit = 1u << effectIndex;
    controllerMixesForSnapshot.fetch_or (bit);
    controllerMixesForEditor.fetch_or (bit);
}

void ZelvoraAudioProcessor::absorbControllerMixes() noexcept
{
    // exchange reads and clears the mask in one step. A mix set after this point raises its bit
    // again and is picked up on the next call.
    const auto changed = controllerMixesForSnapshot.exchange (0);
    for (size_t i = 0; i < controllerMixes.size(); ++i)
        if ((changed & (1u << i)) != 0)
            fxSnapshot.effects[i].mix = controllerMixes[i].load (std::memory_order_relaxed);
}

std::uint32_t ZelvoraAudioProcessor::takeControllerMixesForEditor (std::array<float, FxWeb::numEffects>& mixes) noexcept
{
    // Pending mixes go into the snapshot first. Only entries whose editor bit was set are written
    // into mixes, and the returned mask names those entries.
    absorbControllerMixes();
    const auto changed = controllerMixesForEditor.exchange (0);
    for (size_t i = 0; i < controllerMixes.size(); ++i)
        if ((changed & (1u << i)) != 0)
            mixes[i] = controllerMixes[i].load (std::memory_order_relaxed);
    return changed;
}

void ZelvoraAudioProcessor::discardControllerMixes() noexcept
{
    // Used by replaceSession so that controller moves made before a restore cannot later overwrite
    // the restored mixes in the snapshot.
    controllerMixesForSnapshot.store (0);
    controllerMixesForEditor.store (0);
}

float ZelvoraAudioProcessor::getEffectMix (int effectIndex) const noexcept
{
    return fxWeb.getEffectMix (effectIndex);
}

void ZelvoraAudioProcessor::setFxSnapshot (const FxSnapshot& snapshot)
{
    // Keeps the stored snapshot and the running web in step. captureSession returns the stored
    // copy.
    fxSnapshot = snapshot;
    fxWeb.applySnapshot (snapshot);
}

void ZelvoraAudioProcessor::setDistortionOversample4x (bool on)
{
    // Takes the same lock as captureSession, so a capture never sees the flag changed in the
    // snapshot but not yet in the web.
    const juce::ScopedLock sl (sequencerState.lock);
    fxSnapshot.distortionOversample4x = on;
    fxWeb.setDistortionOversample4x (on);
}

void ZelvoraAudioProcessor::addClick (juce::AudioBuffer<float>& buffer) noexcept
{
    // exchange consumes the request, so each request produces one click.
    if (! sequencerLink.clickRequest.exchange (false))
        return;
    const int n = buffer.getNumSamples();
    // A block shorter than 3 ms cuts the click short, and the rest is not carried into the next
    // block.
    const int length = std::min (n, (int) (currentSampleRate * clickSeconds));
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        float* data = buffer.getWritePointer (c);
        for (int k = 0; k < length; ++k)
            data[k] += (float) std::sin (clickOmega * k / currentSampleRate) * clickLevel * (1.0f - (float) k / (float) length);
    }
}

void ZelvoraAudioProcessor::updateOutputPeaks (const juce::AudioBuffer<float>& buffer) noexcept
{
    meters.outputMeter.publish (buffer, currentSampleRate);
    // A cleared buffer or one with no channels reports zero peaks. A mono output copies the left
    // peak into the right meter.
    if (buffer.hasBeenCleared() || buffer.getNumChannels() == 0)
    {
        meters.outputPeak[0].store (0.0f, std::memory_order_relaxed);
        meters.outputPeak[1].store (0.0f, std::memory_order_relaxed);
        return;
    }
    const int n = buffer.getNumSamples();
    const float left = buffer.getMagnitude (0, 0, n);
    const float right = buffer.getNumChannels() > 1 ? buffer.getMagnitude (1, 0, n) : left;
    meters.outputPeak[0].store (left, std::memory_order_relaxed);
    meters.outputPeak[1].store (right, std::memory_order_relaxed);
}

//==============================================================================
void ZelvoraAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // Edits waiting for their delayed push belong in the session too.
    if (MessageThreadHandover::isMessageThread())
        sequencerModel->flushEditsToSession();
    SessionState::write (*this, destData);
}

void ZelvoraAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    SessionState::read (*this, data, sizeInBytes);
    // The model is updated here only on the message thread.
    if (MessageThreadHandover::isMessageThread())
        sequencerModel->takeRestoredState();
}

//==============================================================================
SessionReplacement ZelvoraAudioProcessor::captureSession()
{
    // The copy as the model last pushed it: edits of the last few milliseconds give way to a
    // restore. A program keeps them (setCurrentProgram flushes them first on the message thread).
    SessionReplacement r;
    const juce::ScopedLock sl (sequencerState.lock);
    // Controller mixes are folded in first, so the captured session includes mix moves made by
    // MIDI CC.
    absorbControllerMixes();
    r.sequencer = sequencerState.copyFields();
    r.fx = ProcessorSequencerHost::toBankSnapshot (fxSnapshot);
    return r;
}

void ZelvoraAudioProcessor::replaceSession (const SessionReplacement& r)
{
    // Announced before anything changes, so the first block that plays a new value fades.
    loadCrossfade.announce();
    // The parameters first and all of them, equal or not: the host reads them back on return.
    for (const auto& v : r.parameters)
        if (auto* p = parameters.getParameter (v.id); p != nullptr && std::isfinite (v.normalised))
            p->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, v.normalised));

    // Decided once from the incoming fields. It sets both the stored input mode and the pattern
    // built below.
    const bool seq = r.sequencer.noteInputMode == SequencerLink::seqMode;
    std::uint32_t restore = 0;
    {
        // Uses the same lock as captureSession, so a capture sees either the whole old session or
        // the whole new one.
        const juce::ScopedLock sl (sequencerState.lock);
        discardControllerMixes();
        sequencerState.assignFields (r.sequencer);
        // The 4x oversample flag is not part of a bank snapshot, so the current setting carries
        // over.
        setFxSnapshot (ProcessorSequencerHost::toEngineSnapshot (r.fx, fxSnapshot.distortionOversample4x));
        // Connections change only when the replacement carries them. Otherwise the web keeps its
        // routing.
        if (r.replacesConnections)
            for (int from = 0; from < FxWeb::numEffects; ++from)
                for (int to = 0; to < FxWeb::numEffects; ++to)
                    fxWeb.setConnection (from, to, r.connections[(size_t) from][(size_t) to]);
        sequencerLink.noteInputMode.store (seq ? SequencerLink::seqMode : SequencerLink::freeMode);
        // fetch_add returns the old value, so this restore gets the new generation: a counter at 4
        // becomes 5 and restore is 5.
        restore = sequencerState.restoreGeneration.fetch_add (1) + 1;
    }

    // The player hears the pattern from its next block, with or without the message thread.
    PlayerPatternBuilder::Context context;
    context.seqMode = seq;
    // publishRestore drops this pattern if a newer restore has already published, and otherwise
    // stamps it with a fresh bank selection.
    patternHandover.publishRestore (PlayerPatternBuilder::build (r.sequencer, context, *sequencerHost), restore);

    // Off the message thread, the model is told later through the handover request.
    if (! MessageThreadHandover::isMessageThread())
        messageThreadHandover.request (MessageThreadHandover::modelTakesRestore);
}

void ZelvoraAudioProcessor::runMessageThreadRequests (std::uint32_t requests)
{
    // Only the modelTakesRestore bit is handled. The null check skips a model already released in
    // the destructor.
    if ((requests & MessageThreadHandover::modelTakesRestore) != 0 && sequencerModel != nullptr)
        sequencerModel->takeRestoredState();
}
