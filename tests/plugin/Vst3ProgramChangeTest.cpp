// A MIDI program change on the built VST3's input, in JUCE's hosting: the block that carries it
// only passes it on, the plug-in's message thread loads the program, and from then on the
// instance sounds as one whose host chose that program from its menu.
#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <map>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

std::unique_ptr<juce::AudioPluginInstance> loadPlugin()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, ZELVORA_VST3_PATH);
    if (found.isEmpty())
        return {};
    juce::String error;
    auto instance = format.createInstanceFromDescription (*found[0], rate, block, error);
    if (instance != nullptr)
    {
        instance->setPlayConfigDetails (0, 2, rate, block);
        instance->prepareToPlay (rate, block);
    }
    return instance;
}

int programOf (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (int i = 0; i < plugin.getNumPrograms(); ++i)
        if (plugin.getProgramName (i) == name)
            return i;
    ADD_FAILURE() << "no program " << name;
    return 0;
}

// The plug-in's saved cutoff (its session, inside the VST3 wrapper's state).
float savedCutoff (juce::AudioPluginInstance& p)
{
    juce::MemoryBlock hostState, pluginState;
    p.getStateInformation (hostState);
    if (auto host = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        if (auto* component = host->getChildByName ("IComponent"))
            if (pluginState.fromBase64Encoding (component->getAllSubText()))
                if (auto session = juce::AudioProcessor::getXmlFromBinary (pluginState.getData(), (int) pluginState.getSize()))
                    if (auto* params = session->getChildByName ("PARAMS"))
                        for (auto* param : params->getChildIterator())
                            if (param->getStringAttribute ("id") == "cutoff")
                                return (float) param->getDoubleAttribute ("value");
    return -1.0f;
}

void runBlock (juce::AudioPluginInstance& p, juce::MidiBuffer& midi, std::vector<float>* out = nullptr)
{
    juce::AudioBuffer<float> buffer (2, block);
    buffer.clear();
    p.processBlock (buffer, midi);
    if (out != nullptr)
        out->insert (out->end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
}

// Silent blocks, as a host runs them: a load's fade and the values' hand-over settle.
void settle (juce::AudioPluginInstance& p)
{
    for (int b = 0; b < (int) (0.5 * rate / block); ++b)
    {
        juce::MidiBuffer none;
        runBlock (p, none);
    }
}

// One held A1 for half a second.
std::vector<float> heldNote (juce::AudioPluginInstance& p)
{
    std::vector<float> out;
    for (int b = 0; b < (int) (0.5 * rate / block); ++b)
    {
        juce::MidiBuffer midi;
        if (b == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 33, (juce::uint8) 100), 0);
        runBlock (p, midi, &out);
    }
    juce::MidiBuffer off;
    off.addEvent (juce::MidiMessage::allNotesOff (1), 0);
    runBlock (p, off);
    return out;
}

double rms (const std::vector<float>& x)
{
    double sum = 0.0;
    for (auto v : x)
        sum += (double) v * v;
    return std::sqrt (sum / (double) juce::jmax ((size_t) 1, x.size()));
}
}

TEST (Vst3ProgramChange, AProgramChangeOnTheInputSoundsAsTheHostsOwnProgramChoice)
{
    auto byMidi = loadPlugin();
    auto byHost = loadPlugin();
    ASSERT_NE (byMidi, nullptr);
    ASSERT_NE (byHost, nullptr);
    const int twang = programOf (*byMidi, "Pluck: Twang Bass");
    byHost->setCurrentProgram (twang);
    const float wanted = savedCutoff (*byHost);
    ASSERT_GT (wanted, 0.0f);
    ASSERT_NE (savedCutoff (*byMidi), wanted) << "the test needs a program that changes the cutoff";

    // The block that carries the change loads nothing. The host's instance runs the same blocks:
    // whatever runs on freely from block to block stands where it does in the other.
    juce::MidiBuffer change;
    change.addEvent (juce::MidiMessage::programChange (1, twang), 64);
    runBlock (*byMidi, change);
    juce::MidiBuffer none;
    runBlock (*byHost, none);
    EXPECT_NE (savedCutoff (*byMidi), wanted);

    // The plug-in's message thread loads it while the host keeps running blocks.
    const auto end = juce::Time::getMillisecondCounter() + 3000;
    for (;;)
    {
        for (int i = 0; i < 20 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
        {
        }
        if (savedCutoff (*byMidi) == wanted || juce::Time::getMillisecondCounter() >= end)
            break;
        runBlock (*byMidi, none);
        runBlock (*byHost, none);
        juce::Thread::sleep (2);
    }
    ASSERT_FLOAT_EQ (savedCutoff (*byMidi), wanted);
    // The host chooses the program again at the same block, so both sounds start together.
    byHost->setCurrentProgram (twang);

    // It sounds as the host's own choice of the program.
    settle (*byMidi);
    settle (*byHost);
    const auto a = heldNote (*byMidi);
    const auto b = heldNote (*byHost);
    EXPECT_GT (rms (b), 0.01);
    EXPECT_NEAR (rms (a) / rms (b), 1.0, 0.02);
}
