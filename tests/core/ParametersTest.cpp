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
    // The first 123 keep the order hosts and sessions already know; the mod section's nine follow.
    const std::pair<int, const char*> anchors[] = {
        { 0, "gain" }, { 51, "modWaveform" }, { 57, "modLevel" }, { 58, "PitchShift" }, { 74, "midiDelay" },
        { 75, "fx0_p0" }, { 122, "fx11_p3" }, { 123, "modShape" }, { 124, "modAmtB" }, { 125, "modDestB" },
        { 126, "modSlew" }, { 127, "modKeyFollow" }, { 128, "modPhase" }, { 129, "modRateCurve" },
        { 130, "modSync" }, { 131, "modPoly" },
    };
    EXPECT_EQ (params.size(), 132);
    EXPECT_EQ (ParamIDs::numLegacyParameters, 123);
    for (const auto& [index, id] : anchors)
        EXPECT_EQ (dynamic_cast<juce::AudioProcessorParameterWithID*> (params[index])->paramID, id) << "index " << index;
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
        // The effect controls start where an effect switched on is heard.
        { "fx0_p0", 0.5f }, { "fx0_p1", 0.3f }, { "fx0_p2", 0.0f }, { "fx0_p3", 0.5f },
        { "fx1_p0", 0.5f }, { "fx1_p1", 2.0f }, { "fx2_p0", 0.5f }, { "fx2_p1", 0.5f },
        { "fx3_p0", 0.5f }, { "fx3_p1", 0.5f }, { "fx3_p2", 0.05f }, { "fx4_p0", 1.5f },
        { "fx4_p1", 0.5f }, { "fx4_p2", 0.5f }, { "fx5_p0", 1.5f }, { "fx5_p1", 0.04f },
        { "fx5_p2", 0.5f }, { "fx6_p0", 0.5f }, { "fx6_p1", 4.0f }, { "fx6_p2", 0.5f },
        { "fx6_p3", 0.5f }, { "fx7_p0", 0.5f }, { "fx7_p1", 0.5f }, { "fx7_p2", 0.5f },
        { "fx7_p3", 0.5f }, { "fx8_p0", 8.0f }, { "fx8_p1", 1.0f }, { "fx8_p2", 0.0f },
        { "fx9_p0", 100.0f }, { "fx9_p1", 0.0f }, { "fx9_p2", 0.5f }, { "fx10_p0", 200.0f },
        { "fx10_p1", 0.0f }, { "fx10_p2", 0.5f }, { "fx11_p0", 500.0f }, { "fx11_p1", 0.0f },
    };
    for (const auto& [id, value] : expected)
        EXPECT_NEAR (tree.getRawParameterValue (id)->load(), value, 1e-4f) << id;

    for (auto* param : p.getParameters())
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (param))
            EXPECT_EQ (choice->getIndex(), 0) << choice->paramID;
}

TEST (ParameterDefaults, ModSectionParametersHaveTheirKindsRangesAndNeutralDefaults)
{
    ZelvoraAudioProcessor p;
    auto& tree = p.getParameterTree();
    struct Row
    {
        const char* id;
        float start, end, defaultValue;
    };
    const Row floats[] = {
        { "modShape", 0, 1, 0 }, { "modAmtB", 0, 1, 0 }, { "modSlew", 0, 1, 0 },
        { "modKeyFollow", 0, 1, 0 }, { "modPhase", 0, 360, 0 }, { "modRateCurve", 0, 1, 0 },
    };
    for (const auto& r : floats)
    {
        auto* f = dynamic_cast<juce::AudioParameterFloat*> (tree.getParameter (r.id));
        ASSERT_NE (f, nullptr) << r.id;
        EXPECT_FLOAT_EQ (f->range.start, r.start) << r.id;
        EXPECT_FLOAT_EQ (f->range.end, r.end) << r.id;
        EXPECT_FLOAT_EQ (f->get(), r.defaultValue) << r.id;
    }
    auto* destB = dynamic_cast<juce::AudioParameterChoice*> (tree.getParameter ("modDestB"));
    ASSERT_NE (destB, nullptr);
    EXPECT_EQ (destB->choices, juce::StringArray ({ "Off", "Amp", "Pan", "Pitch", "Cutoff" }));
    EXPECT_EQ (destB->getIndex(), 0);
    for (const char* id : { "modSync", "modPoly" })
    {
        auto* b = dynamic_cast<juce::AudioParameterBool*> (tree.getParameter (id));
        ASSERT_NE (b, nullptr) << id;
        EXPECT_FALSE (b->get()) << id;
    }
    // The editor's Dest B box keeps its own name; it is not a parameter.
    EXPECT_EQ (tree.getParameter (ParamIDs::modDestinationB), nullptr);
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

// The session stores the mod section's nine like every other parameter.
TEST_F (Fixture, ModSectionParametersSurviveTheSession)
{
    const std::pair<const juce::String*, float> values[] = {
        { &ParamIDs::modShape, 0.4f }, { &ParamIDs::modAmtB, 0.7f }, { &ParamIDs::modDestB, 3.0f },
        { &ParamIDs::modSlew, 0.25f }, { &ParamIDs::modKeyFollow, 0.5f }, { &ParamIDs::modPhase, 90.0f },
        { &ParamIDs::modRateCurve, 0.6f }, { &ParamIDs::modSync, 1.0f }, { &ParamIDs::modPoly, 1.0f },
    };
    for (const auto& [id, value] : values)
        setParam (*id, value);
    juce::MemoryBlock block;
    processor->getStateInformation (block);

    ZelvoraAudioProcessor fresh;
    fresh.setStateInformation (block.getData(), (int) block.getSize());
    for (const auto& [id, value] : values)
        EXPECT_NEAR (fresh.getParameterTree().getRawParameterValue (*id)->load(), value, 1e-3f) << *id;
}
}
