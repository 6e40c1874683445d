#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

// Loads the built ZELVORA.vst3 through JUCE's own VST3 hosting and plays it as a DAW would.
namespace
{
class Vst3Host : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, ZELVORA_VST3_PATH);
        ASSERT_EQ (found.size(), 1) << "no plug-in found in " << ZELVORA_VST3_PATH;
        description = *found[0];

        juce::String error;
        instance = format.createInstanceFromDescription (description, 48000.0, 512, error);
        ASSERT_NE (instance, nullptr) << error;
    }

    // A suite set-up failure would only skip the tests; make each one fail instead.
    void SetUp() override
    {
        ASSERT_NE (instance, nullptr) << "ZELVORA.vst3 did not load";
    }

    static void TearDownTestSuite()
    {
        instance.reset();
    }

    static juce::AudioProcessorParameter* findParameter (const juce::String& name)
    {
        for (auto* p : instance->getParameters())
            if (p->getName (128) == name)
                return p;
        return nullptr;
    }

    inline static juce::PluginDescription description;
    inline static std::unique_ptr<juce::AudioPluginInstance> instance;
};

TEST_F (Vst3Host, ReportsItsIdentity)
{
    EXPECT_EQ (description.name, "ZELVORA");
    EXPECT_EQ (description.manufacturerName, "Zelvora");
    EXPECT_EQ (description.version, "1.0.0");
    EXPECT_TRUE (description.isInstrument);
    EXPECT_TRUE (description.category.contains ("Instrument"));
    EXPECT_TRUE (description.category.contains ("Synth"));
    EXPECT_EQ (description.numInputChannels, 0);
    EXPECT_EQ (description.numOutputChannels, 2);
    EXPECT_TRUE (instance->acceptsMidi());
    EXPECT_EQ (instance->getBusCount (false), 1);
    EXPECT_EQ (instance->getBusCount (true), 0);
}

TEST_F (Vst3Host, ExposesTheParametersInOrder)
{
    const auto& params = instance->getParameters();
    // Ours come first, in table order. After them the host sees only its own bypass and the
    // wrapper's MIDI-controller stand-ins, which carry controllers into processBlock.
    ASSERT_GE (params.size(), 132);
    EXPECT_EQ (params[0]->getName (128), "Gain");
    EXPECT_EQ (params[6]->getName (128), "Cutoff");
    EXPECT_EQ (params[59]->getName (128), "Master Volume");
    EXPECT_EQ (params[75]->getName (128), "FX Reverb Room");
    EXPECT_EQ (params[122]->getName (128), "FX TapeStop Reserved2");
    EXPECT_EQ (params[123]->getName (128), "Mod Shape");
    EXPECT_EQ (params[131]->getName (128), "Mod Poly");
    for (int i = 132; i < params.size(); ++i)
    {
        const auto name = params[i]->getName (128);
        EXPECT_TRUE (name.startsWith ("MIDI CC") || name.containsIgnoreCase ("bypass")) << i << ": " << name;
    }
}

TEST_F (Vst3Host, PlaysNotesAndRoundTripsItsState)
{
    auto setPlain = [] (const juce::String& name, float normalised) {
        auto* p = findParameter (name);
        ASSERT_NE (p, nullptr) << name;
        p->setValueNotifyingHost (normalised);
    };
    setPlain ("Level", 1.0f / 2.0f * 1.0f);  // modLevel, some level
    setPlain ("Master Volume", 0.5f);       // 100 of 200
    setPlain ("Cutoff", 1.0f);
    setPlain ("Amp Sustain", 1.0f);

    instance->setPlayConfigDetails (0, 2, 48000.0, 512);
    instance->prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    float peak = 0.0f;
    bool finite = true;
    for (int block = 0; block < 40; ++block)
    {
        juce::MidiBuffer midi;
        if (block == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 45, (juce::uint8) 110), 10);
        if (block == 30)
            midi.addEvent (juce::MidiMessage::noteOff (1, 45), 0);
        buffer.clear();
        instance->processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                finite &= std::isfinite (buffer.getSample (c, i));
        peak = std::max (peak, buffer.getMagnitude (0, 512));
    }
    EXPECT_TRUE (finite);
    EXPECT_GT (peak, 0.01f);

    juce::MemoryBlock state;
    instance->getStateInformation (state);
    EXPECT_GT (state.getSize(), 100u);

    auto* cutoff = findParameter ("Cutoff");
    ASSERT_NE (cutoff, nullptr);
    cutoff->setValueNotifyingHost (0.25f);
    instance->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_NEAR (cutoff->getValue(), 1.0f, 1e-4f);
    instance->releaseResources();
}

TEST_F (Vst3Host, MidiControllersReachTheProcessor)
{
    // The wrapper carries controllers as parameters; the plug-in must still see them as MIDI.
    // Master Volume starts at 0, so the note is silent until controller 7 turns it up.
    for (auto [name, value] : { std::pair { "Level", 0.5f }, { "Cutoff", 1.0f }, { "Amp Sustain", 1.0f }, { "Master Volume", 0.0f } })
        findParameter (name)->setValueNotifyingHost (value);
    instance->setPlayConfigDetails (0, 2, 48000.0, 512);
    instance->prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    auto playBlocks = [&] (juce::MidiBuffer midi, int blocks) {
        float peak = 0.0f;
        for (int b = 0; b < blocks; ++b)
        {
            buffer.clear();
            instance->processBlock (buffer, midi);
            midi.clear();
            peak = std::max (peak, buffer.getMagnitude (0, 512));
        }
        return peak;
    };

    juce::MidiBuffer note;
    note.addEvent (juce::MidiMessage::noteOn (1, 45, (juce::uint8) 110), 0);
    EXPECT_EQ (playBlocks (note, 4), 0.0f);

    juce::MidiBuffer cc;
    cc.addEvent (juce::MidiMessage::controllerEvent (1, 7, 127), 0);
    EXPECT_GT (playBlocks (cc, 6), 0.01f);
    instance->releaseResources();
}

TEST_F (Vst3Host, OpensItsEditorAtItsSize)
{
    // The editor also owns the sequencer; opening and closing it must leave the instance playable.
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getWidth(), 1000);
        EXPECT_EQ (editor->getHeight(), 850);
        instance->editorBeingDeleted (editor.get());
    }
    instance->setPlayConfigDetails (0, 2, 48000.0, 512);
    instance->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    instance->processBlock (buffer, midi);
    instance->releaseResources();
}
}
