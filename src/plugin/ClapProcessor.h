#pragma once

#include <clap-juce-extensions/clap-juce-extensions.h>

#include <array>

#include "core/PluginProcessor.h"
#include "plugin/ClapNoteRouter.h"
#include "plugin/ClapParameterSource.h"

// The processor as the CLAP build wraps it: the same engine and parameters as every format, and
// what only CLAP can say on top: notes the host names, each note's own tuning, volume and pan
// (note expressions), modulation of single notes (or of the whole instrument) for the parameters
// a bass player moves, and the end of each host note when its voice falls silent. Those reach the
// voice pool as NoteValues at their sample; the shared parameters never see them.
class ZelvoraClapProcessor : public ZelvoraAudioProcessor,
                             public clap_juce_extensions::clap_juce_audio_processor_capabilities,
                             public ClapParameterSource
{
public:
    ZelvoraClapProcessor();

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using ZelvoraAudioProcessor::processBlock;

    // The parameters whose modulation moves each NoteValues offset, in field order.
    static const std::array<const juce::String*, NoteValues::numOffsets>& modulatedParameterIds();

    //==============================================================================
    bool supportsVoiceInfo() override { return true; }
    bool voiceInfoGet (clap_voice_info* info) override;
    bool supportsNoteExpressions() override { return true; }
    // Notes come in both dialects; the sequencer's notes go out as MIDI.
    bool supportsNoteDialectClap (bool isInput) override { return isInput; }
    bool prefersNoteDialectClap (bool isInput) override { return isInput; }

    bool supportsDirectEvent (uint16_t spaceId, uint16_t type) override;
    void handleDirectEvent (const clap_event_header_t* event, int sampleOffset) override;
    bool supportsOutboundEvents() override { return true; }
    void addOutboundEventsToQueue (const clap_output_events* out, const juce::MidiBuffer& midi, int sampleOffset) override;
    bool supportsDirectParamsFlush() override { return true; }
    void clap_direct_paramsFlush (const clap_input_events* in, const clap_output_events* out) noexcept override;

    clap_juce_extensions::clap_juce_parameter_capabilities* clapCapabilitiesFor (const juce::AudioProcessorParameter& parameter) override;

private:
    int modulationField (const clap_event_param_mod& event) noexcept;

    // Every modulatable parameter takes it for the whole instrument and note by note.
    struct NoteModulation : clap_juce_extensions::clap_juce_parameter_capabilities
    {
        bool supportsMonophonicModulation() override { return true; }
        bool supportsPolyphonicModulation() override { return true; }
    };

    NoteModulation noteModulation;
    std::array<const juce::AudioProcessorParameter*, NoteValues::numOffsets> modulated {};
    ClapNoteRouter router;
    NoteValueEvents noteEvents;
    juce::MidiBuffer blockMidi;
    int lastBlockSamples = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZelvoraClapProcessor)
};
