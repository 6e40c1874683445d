#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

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

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZelvoraAudioProcessorEditor)
};
