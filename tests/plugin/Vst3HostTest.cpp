#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "FactoryProgramNames.h"

#include <cmath>
#include <map>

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

TEST_F (Vst3Host, ExposesTheParametersInTheirGroups)
{
    // JUCE's hosting lists parameters group by group (the bundle's own order is checked in
    // Vst3BundleTest); ours are all in a group, the host's bypass and the wrapper's
    // MIDI-controller stand-ins (which carry controllers into processBlock) sit at the root.
    const auto& tree = instance->getParameterTree();
    juce::StringArray groups;
    for (auto* group : tree.getSubgroups (false))
        groups.add (group->getName());
    EXPECT_EQ (groups, juce::StringArray ({ "Oscillators", "Filter", "Amp envelope", "Filter envelope", "Voice", "LFO",
                                            "Global FX", "Mod", "Master", "Sequencer", "FX web" }));

    int grouped = 0;
    for (auto* p : instance->getParameters())
    {
        const auto name = p->getName (128);
        if (! tree.getGroupsForParameter (p).isEmpty())
            ++grouped;
        else
            EXPECT_TRUE (name.startsWith ("MIDI CC") || name.containsIgnoreCase ("bypass") || name == "Program") << name;
    }
    EXPECT_EQ (grouped, 132);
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

//==============================================================================
// The factory presets as host programs.
TEST_F (Vst3Host, ListsTheFactoryPresetsAsPrograms)
{
    juce::StringArray listed;
    for (int i = 0; i < instance->getNumPrograms(); ++i)
        listed.add (instance->getProgramName (i));
    EXPECT_TRUE (sameProgramsAsTheLibrary (listed)) << listed.joinIntoString (", ");
}

// Twang Bass chosen from the host's program menu sounds as it does when chosen in the window's
// preset box: with the window open the program goes through the window's own preset box
// operation; without it, through the processor. Both must give the preset's values and sound.
class Vst3Programs : public ::testing::Test
{
protected:
    static constexpr double rate = 48000.0;
    static constexpr int block = 512;

    static std::unique_ptr<juce::AudioPluginInstance> load()
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, ZELVORA_VST3_PATH);
        if (found.isEmpty())
            return {};
        juce::String error;
        return format.createInstanceFromDescription (*found[0], rate, block, error);
    }

    static juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& p, const juce::String& name)
    {
        for (auto* param : p.getParameters())
            if (param->getName (128) == name)
                return param;
        return nullptr;
    }

    // The parameter values in the plug-in's saved session, by identifier.
    static std::map<juce::String, float> savedParameters (juce::AudioPluginInstance& p)
    {
        juce::MemoryBlock hostState, pluginState;
        p.getStateInformation (hostState);
        std::map<juce::String, float> values;
        if (auto host = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
            if (auto* component = host->getChildByName ("IComponent"))
                if (pluginState.fromBase64Encoding (component->getAllSubText()))
                    if (auto session = juce::AudioProcessor::getXmlFromBinary (pluginState.getData(), (int) pluginState.getSize()))
                        if (auto* params = session->getChildByName ("PARAMS"))
                            for (auto* param : params->getChildIterator())
                                values[param->getStringAttribute ("id")] = (float) param->getDoubleAttribute ("value");
        return values;
    }

    // One held note: A1 for a second, then a second of release.
    static std::vector<float> render (juce::AudioPluginInstance& p)
    {
        p.setPlayConfigDetails (0, 2, rate, block);
        p.prepareToPlay (rate, block);
        std::vector<float> out;
        juce::AudioBuffer<float> buffer (2, block);
        const int blocks = (int) (2.0 * rate / block);
        for (int b = 0; b < blocks; ++b)
        {
            juce::MidiBuffer midi;
            if (b == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 33, (juce::uint8) 100), 0);
            if (b == blocks / 2)
                midi.addEvent (juce::MidiMessage::noteOff (1, 33), 0);
            buffer.clear();
            p.processBlock (buffer, midi);
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
        }
        p.releaseResources();
        return out;
    }

    // The host's program number of a factory preset, by the name the host shows.
    static int programOf (juce::AudioPluginInstance& plugin, const juce::String& name)
    {
        for (int i = 0; i < plugin.getNumPrograms(); ++i)
            if (plugin.getProgramName (i) == name)
                return i;
        ADD_FAILURE() << "no program " << name;
        return 0;
    }

    static double rms (const std::vector<float>& x, size_t from, size_t to)
    {
        double sum = 0.0;
        for (size_t i = from; i < to; ++i)
            sum += (double) x[i] * x[i];
        return std::sqrt (sum / (double) (to - from));
    }
};

TEST_F (Vst3Programs, TwangBassFromTheHostSoundsAsFromThePresetBox)
{
    auto throughWindow = load();
    auto withoutWindow = load();
    ASSERT_NE (throughWindow, nullptr);
    ASSERT_NE (withoutWindow, nullptr);

    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (throughWindow->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        throughWindow->setCurrentProgram (programOf (*throughWindow, "Pluck: Twang Bass"));
        throughWindow->editorBeingDeleted (editor.get());
    }
    const int twang = programOf (*withoutWindow, "Pluck: Twang Bass");
    withoutWindow->setCurrentProgram (twang);
    EXPECT_EQ (withoutWindow->getCurrentProgram(), twang);

    // The preset's own values, from its table, as the plug-in saves them.
    const auto viaWindow = savedParameters (*throughWindow);
    const auto viaProcessor = savedParameters (*withoutWindow);
    ASSERT_EQ (viaWindow.size(), 132u);
    for (const auto* values : { &viaWindow, &viaProcessor })
    {
        EXPECT_NEAR (values->at ("cutoff"), 308.364f, 0.01f);
        EXPECT_FLOAT_EQ (values->at ("osc1Wave"), 3.0f); // "Triangle"
        EXPECT_FLOAT_EQ (values->at ("osc2Wave"), 3.0f);
        EXPECT_FLOAT_EQ (values->at ("resonance"), 12.0f);
        EXPECT_FLOAT_EQ (values->at ("pitch"), -24.0f);
    }
    // Every other value agrees between the two ways.
    for (const auto& [id, value] : viaWindow)
        EXPECT_NEAR (viaProcessor.at (id), value, 1e-5f * juce::jmax (1.0f, std::abs (value))) << id;

    const auto a = render (*throughWindow);
    const auto b = render (*withoutWindow);
    const auto half = a.size() / 2;
    const double heldA = rms (a, 0, half), heldB = rms (b, 0, half);
    EXPECT_GT (heldA, 0.01);
    EXPECT_NEAR (heldB / heldA, 1.0, 0.02);
    // Released: the tails agree too.
    EXPECT_NEAR (rms (b, half, a.size()), rms (a, half, a.size()), 0.02 * heldA);
}

TEST_F (Vst3Programs, RestoringASessionKeepsItsOwnValuesOverTheProgram)
{
    auto first = load();
    ASSERT_NE (first, nullptr);
    first->setCurrentProgram (programOf (*first, "Pluck: Twang Bass"));
    render (*first); // hosts keep processing: the program's values reach them block by block
    findParameter (*first, "Cutoff")->setValueNotifyingHost (0.5f);
    render (*first); // and an edit reaches the plug-in with the next block
    juce::MemoryBlock state;
    first->getStateInformation (state);

    // A host that restores the session into an instance whose program menu points elsewhere.
    auto second = load();
    ASSERT_NE (second, nullptr);
    second->setCurrentProgram (programOf (*second, "Lead: Super Lead"));
    render (*second);
    second->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_NEAR (findParameter (*second, "Cutoff")->getValue(), 0.5f, 1e-4f);
    EXPECT_EQ (findParameter (*second, "Osc1 Wave")->getCurrentValueAsText(), "Triangle");
}
}
