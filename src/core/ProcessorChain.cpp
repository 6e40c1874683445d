#include "core/PluginProcessor.h"

#include <algorithm>

// The processor's signal chain after the voices, and the idle skip that passes it by when it
// could only turn silence into silence.

void ZelvoraAudioProcessor::processChain (juce::AudioBuffer<float>& buffer)
{
    const int numSamples = buffer.getNumSamples();
    voiceSafetyClip (buffer);

    const auto fxSettings = globalFxSettings();
    globalFx.processDelay (buffer, fxSettings);
    if (rawParams.fxEnabled)
        globalFx.processCrusher (buffer, fxSettings);
    globalFx.processChorus (buffer, fxSettings);
    runFxWeb (buffer);

    const auto master = masterSettings();
    masterChain.setDeZipOn (switches.deZipOn.load (std::memory_order_relaxed));
    masterChain.processTone (buffer, master);
    masterChain.processVolume (buffer, master);

    float peak = 0.0f;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        peak = std::max (peak, buffer.getMagnitude (c, 0, numSamples));
    meters.preLimiterPeak.store (peak, std::memory_order_relaxed);

    outputSafety.setDeClickOn (switches.deClickOn.load (std::memory_order_relaxed));
    outputSafety.setSafeOn (switches.safeOn.load (std::memory_order_relaxed));
    outputSafety.process (buffer);
    limiter.setMode (switches.limiterMode.load (std::memory_order_relaxed));
    loadCrossfade.applyBeforeLookAhead (buffer);
    limiter.process (buffer);
    loadCrossfade.applyAfterLookAhead (buffer);

    watchIdle (buffer);
}

//==============================================================================
void ZelvoraAudioProcessor::prepareIdleGate()
{
    idleGate.prepare (currentSampleRate);
}

IdleGate::Settings ZelvoraAudioProcessor::idleSettings() const noexcept
{
    const auto flag = [] (const std::atomic<bool>& b, int bit) {
        return b.load (std::memory_order_relaxed) ? (std::uint64_t) 1 << bit : 0;
    };
    IdleGate::Settings s;
    // Whatever a host, the window or the sequencer moves wakes the gate.
    s.parameters = parameterChanges.get();
    s.fxWeb = fxWeb.settingsFingerprint();
    s.switches = flag (switches.deClickOn, 0) | flag (switches.deZipOn, 1) | flag (switches.safeOn, 2)
               | flag (switches.oversample2x, 3)
               | ((std::uint64_t) (switches.limiterMode.load (std::memory_order_relaxed) & 0xff) << 8);
    return s;
}

bool ZelvoraAudioProcessor::skipIdleChain (const juce::MidiBuffer& midi) noexcept
{
    // The settings were followed with the block's parameter snapshot.
    if (! idleGate.beginBlock (midi, sequencerIsSilent()))
        return false;
    // The voices rendered silence and nothing after them holds a tail: the block stays silent.
    meters.preLimiterPeak.store (0.0f, std::memory_order_relaxed);
    return true;
}

void ZelvoraAudioProcessor::watchIdle (const juce::AudioBuffer<float>& buffer) noexcept
{
    bool sounding = false;
    for (int i = 0; i < synth.synth.getNumVoices() && ! sounding; ++i)
        sounding = synth.synth.getVoice (i)->isVoiceActive();

    // The output, and the effects before their mix: a tail held back by a mix of 0 counts too.
    float peak = fxWeb.getTailPeak();
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        peak = std::max (peak, buffer.getMagnitude (c, 0, buffer.getNumSamples()));
    idleGate.endBlock (buffer.getNumSamples(), sounding, peak, globalFx.tailsQuiet());
}
