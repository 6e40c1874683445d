#include "editor/PluginEditor.h"

#include "core/PluginProcessor.h"

namespace
{
constexpr juce::uint32 backgroundColour = 0xff101418;
}

ZelvoraAudioProcessorEditor::ZelvoraAudioProcessorEditor (ZelvoraAudioProcessor& p)
    : juce::AudioProcessorEditor (p), zelvora (p), sequencerHost (p), model (sequencerHost, sequencerClock)
{
    setSize (defaultWidth, defaultHeight);
}

void ZelvoraAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
}
