#include "plugin/ClapProcessor.h"

#include "core/Parameters.h"
#include "plugin/ClapEntry.h"

#include <algorithm>

namespace
{
// Room for a dense block of host events and the pool's own beside them, reserved once.
constexpr int blockMidiReserveBytes = 65536;
constexpr int midiOutPort = 0;
}

juce::AudioProcessor* createClapProcessorWhenBuildingClap()
{
    return clap_juce_extensions::clap_properties::building_clap ? new ZelvoraClapProcessor() : nullptr;
}

const std::array<const juce::String*, NoteValues::numOffsets>& ZelvoraClapProcessor::modulatedParameterIds()
{
    static const std::array<const juce::String*, NoteValues::numOffsets> ids { &ParamIDs::cutoff, &ParamIDs::resonance,
                                                                               &ParamIDs::filtEnvAmt, &ParamIDs::drive,
                                                                               &ParamIDs::oscMix, &ParamIDs::pulseWidth,
                                                                               &ParamIDs::detuneCents, &ParamIDs::modPan };
    return ids;
}

ZelvoraClapProcessor::ZelvoraClapProcessor()
{
    blockMidi.ensureSize ((size_t) blockMidiReserveBytes);
    NoteOffsetRanges ranges;
    for (size_t f = 0; f < modulated.size(); ++f)
        if (auto* p = getParameterTree().getParameter (*modulatedParameterIds()[f]))
        {
            modulated[f] = p;
            ranges[f] = p->getNormalisableRange();
        }
    auto& pool = getSynth().synth;
    pool.setNoteOffsetRanges (ranges);
    pool.setNoteValueEvents (&noteEvents);
}

void ZelvoraClapProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // The block runs on a buffer of our own: the host's MIDI, then what the router holds, each
    // at its sample. The host's buffer gets back what goes out (the sequencer's notes).
    blockMidi.clear();
    for (const auto meta : midi)
        blockMidi.addEvent (meta.data, meta.numBytes, meta.samplePosition);
    noteEvents.clear();
    // An empty block renders no voices: what waits for them waits for the next.
    if (buffer.getNumSamples() > 0)
        router.writeBlock (blockMidi, noteEvents, buffer.getNumSamples());

    ZelvoraAudioProcessor::processBlock (buffer, blockMidi);

    midi.clear();
    for (const auto meta : blockMidi)
        midi.addEvent (meta.data, meta.numBytes, meta.samplePosition);
    lastBlockSamples = buffer.getNumSamples();
}

bool ZelvoraClapProcessor::voiceInfoGet (clap_voice_info* info)
{
    info->voice_count = (uint32_t) OversampledSynth::numVoices;
    info->voice_capacity = (uint32_t) OversampledSynth::numVoices;
    // No overlapping notes: as with MIDI, a key played again releases its last note (which ends
    // in its own time) and a note-off names a key, not one of two notes on it.
    info->flags = 0;
    return true;
}

bool ZelvoraClapProcessor::supportsDirectEvent (uint16_t spaceId, uint16_t type)
{
    if (spaceId != CLAP_CORE_EVENT_SPACE_ID)
        return false;
    return type == CLAP_EVENT_NOTE_ON || type == CLAP_EVENT_NOTE_OFF || type == CLAP_EVENT_NOTE_CHOKE
        || type == CLAP_EVENT_NOTE_EXPRESSION || type == CLAP_EVENT_PARAM_MOD;
}

void ZelvoraClapProcessor::handleDirectEvent (const clap_event_header_t* event, int sampleOffset)
{
    if (event == nullptr)
        return;
    const int time = (int) event->time - sampleOffset;
    if (event->space_id == CLAP_CORE_EVENT_SPACE_ID && event->type == CLAP_EVENT_PARAM_MOD)
    {
        const auto& mod = reinterpret_cast<const clap_event_param_mod&> (*event);
        router.receiveModulation (mod, time, modulationField (mod));
        return;
    }
    router.receive (*event, time);
}

void ZelvoraClapProcessor::addOutboundEventsToQueue (const clap_output_events* out, const juce::MidiBuffer& midi, int sampleOffset)
{
    // In time order: the sequencer's notes in the block, then the ends, at its last sample.
    for (const auto meta : midi)
    {
        if (meta.numBytes < 2 || meta.numBytes > 3)
            continue;
        clap_event_midi e {};
        e.header.size = sizeof (e);
        e.header.time = (uint32_t) (meta.samplePosition + sampleOffset);
        e.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
        e.header.type = CLAP_EVENT_MIDI;
        e.header.flags = 0;
        e.port_index = midiOutPort;
        std::copy (meta.data, meta.data + meta.numBytes, e.data);
        out->try_push (out, &e.header);
    }
    const int end = sampleOffset + std::max (0, lastBlockSamples - 1);
    router.reportEnds (getSynth().synth.getNoteEnds(), *out, (uint32_t) end);
}

void ZelvoraClapProcessor::clap_direct_paramsFlush (const clap_input_events* in, const clap_output_events*) noexcept
{
    // Values take effect at once; modulation waits for the next block's start, where the voices are.
    for (uint32_t i = 0, n = in->size (in); i < n; ++i)
    {
        const auto* event = in->get (in, i);
        if (event == nullptr || event->space_id != CLAP_CORE_EVENT_SPACE_ID)
            continue;
        if (event->type == CLAP_EVENT_PARAM_VALUE)
            handleParameterChange (reinterpret_cast<const clap_event_param_value*> (event));
        else if (event->type == CLAP_EVENT_PARAM_MOD)
        {
            const auto& mod = reinterpret_cast<const clap_event_param_mod&> (*event);
            router.receiveModulation (mod, 0, modulationField (mod));
        }
    }
}

int ZelvoraClapProcessor::modulationField (const clap_event_param_mod& event) noexcept
{
    const auto* variant = event.cookie != nullptr ? static_cast<const JUCEParameterVariant*> (event.cookie)
                                                  : findParameterByParameterId (event.param_id);
    if (variant == nullptr)
        return -1;
    for (size_t f = 0; f < modulated.size(); ++f)
        if (modulated[f] != nullptr && modulated[f] == variant->processorParam)
            return (int) f;
    return -1;
}

clap_juce_extensions::clap_juce_parameter_capabilities* ZelvoraClapProcessor::clapCapabilitiesFor (const juce::AudioProcessorParameter& parameter)
{
    for (const auto* p : modulated)
        if (p == &parameter)
            return &noteModulation;
    return nullptr;
}
