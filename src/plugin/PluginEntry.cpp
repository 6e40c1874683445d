/*
 * Makes the plug-in for the host, returning the CLAP processor when building CLAP and the plain
 * processor otherwise.
 */
#include "core/PluginProcessor.h"
#include "editor/PluginEditor.h"
#include "plugin/ClapEntry.h"
#include "plugin/HostPrograms.h"

namespace
{
juce::AudioProcessorEditor* makeEditor (ZelvoraAudioProcessor& processor)
{
    return new ZelvoraAudioProcessorEditor (processor, processor.getParameterTree(), processor.getKeyboardState());
}
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // Both factories are set on the class before either kind of processor is constructed.
    ZelvoraAudioProcessor::setEditorFactory (&makeEditor);
    ZelvoraAudioProcessor::setProgramSource (HostPrograms::source());
    if (auto* clap = createClapProcessorWhenBuildingClap())
        return clap;
    return new ZelvoraAudioProcessor();
}
