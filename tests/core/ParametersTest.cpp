#include "ProcessorFixture.h"

namespace
{
using Fixture = ProcessorFixture;

TEST_F (Fixture, HostSeesAllParametersInTableOrder)
{
    const auto& params = processor->getParameters();
    ASSERT_EQ (params.size(), ParamIDs::numParameters);
    ASSERT_EQ (ParamIDs::all().size(), ParamIDs::numParameters);
    for (int i = 0; i < params.size(); ++i)
    {
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (params[i]);
        ASSERT_NE (withId, nullptr);
        EXPECT_EQ (withId->paramID, ParamIDs::all()[i]) << "index " << i;
    }
    EXPECT_EQ (dynamic_cast<juce::AudioProcessorParameterWithID*> (params[0])->paramID, "gain");
    EXPECT_EQ (dynamic_cast<juce::AudioProcessorParameterWithID*> (params[122])->paramID, "fx11_p3");
}

TEST (ParameterDefaults, FreshInstanceHasDocumentedDefaults)
{
    ZelvoraAudioProcessor p;
    auto& tree = p.getParameterTree();
    const std::pair<const char*, float> expected[] = {
        { "cutoff", 20.0f }, { "resonance", 0.1f }, { "bpm", 120.0f }, { "masterVolume", 0.0f },
        { "monoLowBand", 100.0f }, { "monoHighBand", 100.0f }, { "unisonCount", 1.0f },
        { "bitRateDivide", 1.0f }, { "bitDepth", 16.0f }, { "modLevel", 0.0f }, { "bendRange", 2.0f },
        { "transientGravity", 0.5f }, { "pulseWidth", 0.5f }, { "fxLowXover", 60.0f },
        { "fx3_p0", 0.25f }, { "fx5_p0", 0.5f }, { "fx6_p1", 1.0f }, { "fx8_p0", 16.0f },
        { "fx8_p1", 1.0f }, { "fx10_p0", 20.0f }, { "fx11_p0", 100.0f }, { "fx0_p2", 0.0f },
    };
    for (const auto& [id, value] : expected)
        EXPECT_NEAR (tree.getRawParameterValue (id)->load(), value, 1e-4f) << id;

    for (auto* param : p.getParameters())
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (param))
            EXPECT_EQ (choice->getIndex(), 0) << choice->paramID;
}

TEST (ParameterDefaults, IdsWithoutParameterLookUpToNothing)
{
    ZelvoraAudioProcessor p;
    ASSERT_EQ (ParamIDs::withoutParameter().size(), 9);
    for (const auto& id : ParamIDs::withoutParameter())
    {
        EXPECT_EQ (p.getParameterTree().getParameter (id), nullptr) << id;
        EXPECT_EQ (p.getParameterTree().getRawParameterValue (id), nullptr) << id;
    }
}

TEST (ParameterRanges, KindsRangesAndSkewsFollowTheTable)
{
    ZelvoraAudioProcessor p;
    auto& tree = p.getParameterTree();

    auto* cutoff = dynamic_cast<juce::AudioParameterFloat*> (tree.getParameter ("cutoff"));
    ASSERT_NE (cutoff, nullptr);
    EXPECT_FLOAT_EQ (cutoff->range.start, 20.0f);
    EXPECT_FLOAT_EQ (cutoff->range.end, 20000.0f);
    EXPECT_FLOAT_EQ (cutoff->range.skew, 0.25f);

    auto* division = dynamic_cast<juce::AudioParameterFloat*> (tree.getParameter ("fx1_p1"));
    ASSERT_NE (division, nullptr);
    EXPECT_FLOAT_EQ (division->range.interval, 1.0f);
    // A stepped float only takes whole values from the host.
    division->setValueNotifyingHost (0.43f);
    EXPECT_FLOAT_EQ (division->get(), std::round (division->get()));

    EXPECT_NE (dynamic_cast<juce::AudioParameterInt*> (tree.getParameter ("unisonCount")), nullptr);
    EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (tree.getParameter ("oscSync")), nullptr);
    auto* osc = dynamic_cast<juce::AudioParameterChoice*> (tree.getParameter ("osc1Wave"));
    ASSERT_NE (osc, nullptr);
    EXPECT_EQ (osc->choices, juce::StringArray ({ "Sine", "Saw", "Square", "Triangle", "Noise", "Sub", "PWM" }));
    EXPECT_EQ (tree.getParameter ("fx7_p2")->getName (64), "FX Flanger Feedback");
}
}
