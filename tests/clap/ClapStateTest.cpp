#include <gtest/gtest.h>

#include "ClapSession.h"
#include "plugin/HostedSession.h"

// A session saved by the CLAP restores in the CLAP as in the VST3: the same document either way.
namespace
{
using namespace claptest;

// The VST3 through JUCE's hosting, restored from the plug-in's own state.
std::unique_ptr<juce::AudioPluginInstance> vst3With (const juce::MemoryBlock& pluginState)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, ZELVORA_VST3_PATH);
    if (found.isEmpty())
        return {};
    juce::String error;
    auto instance = format.createInstanceFromDescription (*found[0], 48000.0, 512, error);
    if (instance == nullptr)
        return {};
    juce::XmlElement hosted ("VST3PluginState");
    hosted.createNewChildElement ("IComponent")->addTextElement (pluginState.toBase64Encoding());
    juce::MemoryBlock session;
    juce::AudioProcessor::copyXmlToBinary (hosted, session);
    instance->setStateInformation (session.getData(), (int) session.getSize());
    return instance;
}

// The plug-in's document in what the VST3 saves (its own state inside JUCE's hosting envelope).
std::unique_ptr<juce::XmlElement> vst3Document (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock session;
    instance.getStateInformation (session);
    auto hosted = juce::AudioProcessor::getXmlFromBinary (session.getData(), (int) session.getSize());
    if (hosted == nullptr || hosted->getChildByName ("IComponent") == nullptr)
        return {};
    juce::MemoryBlock component;
    component.fromBase64Encoding (hosted->getChildByName ("IComponent")->getAllSubText());
    return document (component.getData(), component.getSize());
}

std::unique_ptr<juce::XmlElement> clapDocument (const Instance& clap)
{
    const auto saved = clap.saveState();
    return document (saved.data(), saved.size());
}

void expectSameDocument (const juce::XmlElement* a, const juce::XmlElement* b)
{
    ASSERT_NE (a, nullptr);
    ASSERT_NE (b, nullptr);
    EXPECT_TRUE (a->isEquivalentTo (b, false)) << a->toString().toStdString() << "\n----\n" << b->toString().toStdString();
}

// A session with a pattern, its own patch and a MIDI out channel: parameters, sequencer, FX web.
juce::MemoryBlock richSession()
{
    hostedsession::Pattern pattern;
    pattern.midiOutChannel = 5;
    pattern.bpm = 97.0;
    pattern.steps = { { 0, 40 }, { 3, 43, 2 }, { 6, 47 }, { 11, 52, 1 } };
    return hostedsession::pluginState (pattern);
}

TEST (ClapState, ASessionRestoresAsInTheVst3AndRoundTrips)
{
    const auto session = richSession();
    Host host;
    Instance clap (host);
    ASSERT_TRUE (clap.ok());
    ASSERT_TRUE (clap.loadState (session.getData(), session.getSize()));
    auto vst3 = vst3With (session);
    ASSERT_NE (vst3, nullptr) << "ZELVORA.vst3 did not load";

    const auto fromClap = clapDocument (clap);
    expectSameDocument (fromClap.get(), vst3Document (*vst3).get());
    // The host reads the restored values back.
    EXPECT_NEAR (clap.paramValue (clap.paramId ("Master Volume")), 0.5, 1e-6);

    // What the CLAP saved restores in the VST3, and in another CLAP, as the same document.
    const auto saved = clap.saveState();
    juce::MemoryBlock savedBlock (saved.data(), saved.size());
    auto vst3FromClap = vst3With (savedBlock);
    ASSERT_NE (vst3FromClap, nullptr);
    expectSameDocument (fromClap.get(), vst3Document (*vst3FromClap).get());
    Instance again (host);
    ASSERT_TRUE (again.loadState (saved.data(), saved.size()));
    expectSameDocument (fromClap.get(), clapDocument (again).get());
    for (uint32_t i = 0; i < clap.paramCount(); ++i)
    {
        const auto id = clap.paramInfo (i).id;
        EXPECT_EQ (again.paramValue (id), clap.paramValue (id)) << clap.paramInfo (i).name;
    }
    EXPECT_TRUE (host.violations().empty()) << host.violations().front();
}

TEST (ClapState, AnEmptyOrDamagedStreamChangesNothing)
{
    Host host;
    Instance clap (host);
    ASSERT_TRUE (clap.ok());
    const auto session = richSession();
    ASSERT_TRUE (clap.loadState (session.getData(), session.getSize()));
    const auto before = clapDocument (clap);

    EXPECT_FALSE (clap.loadState (nullptr, 0));
    std::vector<uint8_t> garbage (300);
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = (uint8_t) (i * 37 + 11);
    clap.loadState (garbage.data(), garbage.size());
    expectSameDocument (before.get(), clapDocument (clap).get());
}
}
