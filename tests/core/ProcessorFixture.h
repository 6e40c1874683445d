/*
 * Builds a fresh processor for every test with no inputs and two outputs at 48 kHz and 512-sample
 * blocks, and loads the audible patch before prepareToPlay. Tests then change parameters through
 * setParam in plain units, run blocks with optional MIDI through run or runBlocks, and inspect the
 * results through param and activeVoices.
 */
#pragma once

#include <gtest/gtest.h>

#include "core/Parameters.h"
#include "core/PluginProcessor.h"
#include "support/TestSupport.h"

// A prepared processor with a plainly audible patch: a sine voice at full level, the
// filter open, the envelope at full sustain and the output at unity.
class ProcessorFixture : public ::testing::Test
{
protected:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 512;

    void SetUp() override
    {
        processor = std::make_unique<ZelvoraAudioProcessor>();
        processor->setPlayConfigDetails (0, 2, sampleRate, blockSize);
        setAudiblePatch();
        processor->prepareToPlay (sampleRate, blockSize);
    }

    void setAudiblePatch()
    {
        setParam (ParamIDs::modLevel, 1.0f);
        setParam (ParamIDs::masterVolume, 100.0f);
        setParam (ParamIDs::cutoff, 20000.0f);
        setParam (ParamIDs::ampAttack, 1.0f);
        setParam (ParamIDs::ampDecay, 1.0f);
        setParam (ParamIDs::ampSustain, 1.0f);
        setParam (ParamIDs::ampRelease, 30.0f);
        setParam (ParamIDs::gain, -6.0f);
    }

    void setParam (const juce::String& id, float plainValue)
    {
        auto* p = processor->getParameterTree().getParameter (id);
        // When this assertion fails it returns only from setParam, so the calling test continues
        // with the parameter unchanged.
        ASSERT_NE (p, nullptr) << id;
        // The plain value is mapped into the parameter's normalized 0 to 1 range before it is set,
        // and the host is notified.
        p->setValueNotifyingHost (p->convertTo0to1 (plainValue));
    }

    float param (const juce::String& id)
    {
        // Reads the value in plain units, not normalized.
        return processor->getParameterTree().getRawParameterValue (id)->load();
    }

    // Runs one block of `numSamples` with the given MIDI and returns the audio.
    juce::AudioBuffer<float> run (juce::MidiBuffer midi = {}, int numSamples = blockSize, int channels = 2)
    {
        juce::AudioBuffer<float> buffer (channels, numSamples);
        processor->processBlock (buffer, midi);
        return buffer;
    }

    // Runs several blocks and concatenates channel 0.
    std::vector<float> runBlocks (int numBlocks, juce::MidiBuffer firstBlockMidi = {})
    {
        std::vector<float> out;
        for (int b = 0; b < numBlocks; ++b)
        {
            // Only the first block gets the MIDI, so the later blocks show how the notes sustain.
            auto buffer = run (b == 0 ? firstBlockMidi : juce::MidiBuffer {});
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples());
        }
        return out;
    }

    static juce::MidiBuffer noteOn (int note, int channel = 1, int position = 0, juce::uint8 velocity = 100)
    {
        juce::MidiBuffer m;
        m.addEvent (juce::MidiMessage::noteOn (channel, note, velocity), position);
        return m;
    }

    static juce::MidiBuffer noteOff (int note, int channel = 1, int position = 0)
    {
        juce::MidiBuffer m;
        m.addEvent (juce::MidiMessage::noteOff (channel, note), position);
        return m;
    }

    int activeVoices() const
    {
        int n = 0;
        // Counts every voice that reports itself active, whatever its state.
        for (int i = 0; i < processor->getSynth().synth.getNumVoices(); ++i)
            n += processor->getSynth().synth.getVoice (i)->isVoiceActive() ? 1 : 0;
        return n;
    }

    std::unique_ptr<ZelvoraAudioProcessor> processor;
};
