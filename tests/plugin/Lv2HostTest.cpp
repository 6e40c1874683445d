/*
 * Loads the built LV2 bundle through JUCE's LV2 hosting. It checks that a single plug-in is found
 * by its URI, named ZELVORA, flagged as an instrument and exposing at least 123 parameters. It
 * then prepares the plug-in, sets a few parameters and plays one note over 20 blocks, requiring
 * every left-channel sample to be finite and the peak to exceed 0.01.
 */
#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

// Loads the built ZELVORA.lv2 through JUCE's own LV2 hosting and plays a note.
namespace
{
TEST (Lv2Host, LoadsAndPlaysTheBundle)
{
    const juce::File bundle (ZELVORA_LV2_PATH);
    ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();

    juce::LV2PluginFormat format;
    // The search path is the folder that holds the bundle.
    const auto ids = format.searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), true);
    ASSERT_TRUE (ids.contains ("urn:zelvora:zelvora")) << ids.joinIntoString (", ");

    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, "urn:zelvora:zelvora");
    ASSERT_EQ (found.size(), 1);
    EXPECT_EQ (found[0]->name, "ZELVORA");
    EXPECT_TRUE (found[0]->isInstrument);

    juce::String error;
    auto instance = format.createInstanceFromDescription (*found[0], 48000.0, 512, error);
    ASSERT_NE (instance, nullptr) << error;
    EXPECT_GE (instance->getParameters().size(), 123);

    // No inputs and two outputs.
    instance->setPlayConfigDetails (0, 2, 48000.0, 512);
    instance->prepareToPlay (48000.0, 512);

    // JUCE's LV2 host rebuilds the plug-in in prepareToPlay and restores its control ports from
    // before any block ran, so values are set after it.
    for (auto* p : instance->getParameters())
    {
        const auto name = p->getName (128);
        if (name == "Level" || name == "Cutoff" || name == "Amp Sustain")
            p->setValueNotifyingHost (name == "Level" ? 0.5f : 1.0f);
        if (name == "Master Volume")
            p->setValueNotifyingHost (0.5f);
    }
    juce::AudioBuffer<float> buffer (2, 512);
    float peak = 0.0f;
    for (int block = 0; block < 20; ++block)
    {
        juce::MidiBuffer midi;
        // A single note-on in the first block, with no note-off, so the note keeps sounding for
        // all 20 blocks.
        if (block == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 45, (juce::uint8) 110), 0);
        buffer.clear();
        instance->processBlock (buffer, midi);
        for (int i = 0; i < 512; ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (0, i)));
        // The peak spans 20 × 512 = 10240 samples of channel 0, about 213 ms.
        peak = std::max (peak, buffer.getMagnitude (0, 512));
    }
    EXPECT_GT (peak, 0.01f);
    instance->releaseResources();
}
}
