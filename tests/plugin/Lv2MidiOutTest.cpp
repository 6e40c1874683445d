#include <gtest/gtest.h>

#include "HostedSession.h"
#include "Lv2Lilv.h"

// The built ZELVORA.lv2's MIDI output: its description offers MIDI on the output port, and an
// LV2 host driving it through lilv sees the sequencer's notes there.
namespace
{
using namespace lv2test;

TEST (Lv2MidiOut, TheDescriptionHasAMidiOutputPort)
{
    ASSERT_NE (lv2().plugin, nullptr);
    auto* atomPort = lv2().node (LV2_ATOM__AtomPort);
    auto* output = lv2().node (LV2_CORE__OutputPort);
    auto* midiEvent = lv2().node (LV2_MIDI__MidiEvent);
    int midiOutputs = 0;
    juce::String symbol;
    for (uint32_t i = 0; i < lilv_plugin_get_num_ports (lv2().plugin); ++i)
    {
        const auto* port = lilv_plugin_get_port_by_index (lv2().plugin, i);
        if (lilv_port_is_a (lv2().plugin, port, atomPort) && lilv_port_is_a (lv2().plugin, port, output)
            && lilv_port_supports_event (lv2().plugin, port, midiEvent))
        {
            ++midiOutputs;
            symbol = lilv_node_as_string (lilv_port_get_symbol (lv2().plugin, port));
        }
    }
    for (auto* n : { atomPort, output, midiEvent })
        lilv_node_free (n);
    EXPECT_EQ (midiOutputs, 1);
    EXPECT_EQ (symbol, "out");
}

TEST (Lv2MidiOut, TheSequencersNotesComeOutAtTheirFramesAndNothingElse)
{
    // A restored session on its own clock (120 BPM: a sixteenth is 6000 frames, on channel 5);
    // the host's C4 picks bank A and starts it. The C4 itself does not come back.
    hostedsession::Pattern pattern;
    pattern.bpm = 120.0;
    pattern.dawSync = false;
    pattern.midiOutChannel = 5;
    pattern.steps = { { 0, 45 }, { 2, 47 }, { 5, 50 } };
    Instance instance;
    ASSERT_TRUE (instance.ok());
    instance.restore ({ { statePropertyUri, hostedsession::pluginState (pattern).toBase64Encoding().toStdString() } });

    std::vector<std::pair<juce::int64, juce::MidiMessage>> out;
    for (int b = 0; b < 8 * 6000 / block; ++b)
    {
        if (b == 0)
            instance.run ({ juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) });
        else
            instance.run();
        for (const auto& [frame, message] : instance.outputMidi())
            out.push_back ({ (juce::int64) b * block + frame, message });
    }

    std::vector<std::pair<juce::int64, int>> ons;
    for (const auto& [sample, message] : out)
    {
        ASSERT_TRUE (message.isNoteOnOrOff()) << message.getDescription();
        EXPECT_EQ (message.getChannel(), 5) << message.getDescription();
        if (message.isNoteOn())
            ons.push_back ({ sample, message.getNoteNumber() });
    }
    EXPECT_EQ (ons, (std::vector<std::pair<juce::int64, int>> { { 0, 45 }, { 2 * 6000, 47 }, { 5 * 6000, 50 } }));
    EXPECT_EQ (out.size(), 2 * ons.size()) << "each note ended within its step";
}
}
