#pragma once

// Asked by the CLAP wrapper (the corrected copy cmake/ZelvoraClap.cmake compiles) for what a
// parameter can do beyond what the framework describes, such as modulation note by note. The
// processor answers; the parameter classes stay free of CLAP.
namespace juce
{
class AudioProcessorParameter;
}
namespace clap_juce_extensions
{
struct clap_juce_parameter_capabilities;
}

struct ClapParameterSource
{
    virtual ~ClapParameterSource() = default;
    // Null: the parameter has no capabilities beyond the framework's.
    virtual clap_juce_extensions::clap_juce_parameter_capabilities* clapCapabilitiesFor (const juce::AudioProcessorParameter& parameter) = 0;
};
