#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// A parameter's control with its caption and attachment, as the synth panel and the MORE page
// hold them. The attachment is made after the control and destroyed before it.
struct AttachedKnob
{
    juce::Slider slider;
    juce::Label caption;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
};

struct AttachedBox
{
    juce::ComboBox box;
    juce::Label caption;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> attachment;
};

struct AttachedSwitch
{
    juce::ToggleButton button;
    juce::Label caption;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> attachment;
};
