#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "core/PluginSequencerClock.h"
#include "core/ProcessorSequencerHost.h"
#include "sequencer/SequencerModel.h"

class ZelvoraAudioProcessor;

class ZelvoraAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    static constexpr int defaultWidth = 1000;
    static constexpr int defaultHeight = 850;

    explicit ZelvoraAudioProcessorEditor (ZelvoraAudioProcessor& processor);
    ~ZelvoraAudioProcessorEditor() override = default;

    void paint (juce::Graphics& g) override;

private:
    ZelvoraAudioProcessor& zelvora;

    // The sequencer lives with the editor: it starts with it and, when the editor closes,
    // stops, releases its notes and hands note input back to the host.
    ProcessorSequencerHost sequencerHost;
    PluginSequencerClock sequencerClock;
    SequencerModel model;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZelvoraAudioProcessorEditor)
};
