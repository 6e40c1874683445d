/*
 * Tests the parameter table as hosts and sessions meet it: count and host order, defaults, kinds,
 * ranges and skews, choice labels and steps, groups, automatability, and state restored from a
 * save or from a hand-built XML session. Fixture tests use ProcessorFixture's processor and
 * setParam. The rest build a fresh processor, so they see values straight after construction.
 * getParameterTree on the processor returns the value tree state. Cast to juce::AudioProcessor, it
 * returns the framework's group tree instead.
 */
#include "ProcessorFixture.h"
#include "core/SwitchParameter.h"

#include <map>
#include <set>

namespace
{
using Fixture = ProcessorFixture;

TEST_F (Fixture, HostSeesAllParametersInTableOrder)
{
    const auto& params = processor->getParameters();
    ASSERT_EQ (params.size(), ParamIDs::numParameters);
    ASSERT_EQ (ParamIDs::all().size(), ParamIDs::numParameters);
    // Index i in the host list must carry the ID at ParamIDs::all()[i]. A parameter without an ID
    // fails the cast check.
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
    // 132 is the 123 legacy parameters plus the mod section's nine.
    EXPECT_EQ (params.size(), 132);
    EXPECT_EQ (ParamIDs::numLegacyParameters, 123);
    for (const auto& [index, id] : anchors)
        EXPECT_EQ (dynamic_cast<juce::AudioProcessorParameterWithID*> (params[index])->paramID, id) << "index " << index;
}

TEST (ParameterDefaults, FreshInstanceHasDocumentedDefaults)
{
    ZelvoraAudioProcessor p;
    auto& tree = p.getParameterTree();
    // Plain values read through getRawParameterValue, compared within 1e-4.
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

    // Every choice parameter starts on its first item.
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
    // Start, end and default in plain units. modPhase spans 0 to 360, and the rest span 0 to 1.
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
        // SwitchParameter is the project's on/off kind; get returns the switch state as a bool.
        auto* b = dynamic_cast<SwitchParameter*> (tree.getParameter (id));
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
    EXPECT_NE (dynamic_cast<SwitchParameter*> (tree.getParameter ("oscSync")), nullptr);
    auto* osc = dynamic_cast<juce::AudioParameterChoice*> (tree.getParameter ("osc1Wave"));
    ASSERT_NE (osc, nullptr);
    EXPECT_EQ (osc->choices, juce::StringArray ({ "Sine", "Saw", "Square", "Triangle", "Noise", "Sub", "PWM" }));
    EXPECT_EQ (tree.getParameter ("fx7_p2")->getName (64), "FX Flanger Feedback");
}

// The session stores the mod section's nine like every other parameter.
TEST_F (Fixture, ModSectionParametersSurviveTheSession)
{
    // Pairs of ID and plain value. modDestB's 3 is a choice index, and the switches use 1 for on.
    const std::pair<const juce::String*, float> values[] = {
        { &ParamIDs::modShape, 0.4f }, { &ParamIDs::modAmtB, 0.7f }, { &ParamIDs::modDestB, 3.0f },
        { &ParamIDs::modSlew, 0.25f }, { &ParamIDs::modKeyFollow, 0.5f }, { &ParamIDs::modPhase, 90.0f },
        { &ParamIDs::modRateCurve, 0.6f }, { &ParamIDs::modSync, 1.0f }, { &ParamIDs::modPoly, 1.0f },
    };
    for (const auto& [id, value] : values)
        setParam (*id, value);
    juce::MemoryBlock block;
    // Saves the state and loads it into a separate processor, so nothing carries over except the
    // block.
    processor->getStateInformation (block);

    ZelvoraAudioProcessor fresh;
    fresh.setStateInformation (block.getData(), (int) block.getSize());
    for (const auto& [id, value] : values)
        EXPECT_NEAR (fresh.getParameterTree().getRawParameterValue (*id)->load(), value, 1e-3f) << *id;
}
}

namespace
{
// Every choice and switch: the steps a host sees and the label of each, from the parameter table
// (the effect controls' labels are the names of their modes).
struct ChoiceRow
{
    const char* id;
    juce::StringArray labels;
};

// The rows are built once, on the first call. Together they must cover every discrete parameter
// except AudioParameterInt ones, as the test below checks.
const std::vector<ChoiceRow>& choiceRows()
{
    static const juce::StringArray waves { "Sine", "Saw", "Square", "Triangle", "Noise", "Sub", "PWM" };
    static const juce::StringArray lfoWaves { "Sine", "Triangle", "Saw", "Square", "S&H" };
    static const juce::StringArray lfoTargets { "Off", "Pitch", "Cutoff", "PWM" };
    static const juce::StringArray onOff { "Off", "On" };
    static const std::vector<ChoiceRow> rows {
        { "osc1Wave", waves },
        { "osc2Wave", waves },
        { "lfoWave", lfoWaves },
        { "lfoDest", lfoTargets },
        { "lfoTarget", lfoTargets },
        { "fxEnabled", onOff },
        { "modWaveform", lfoWaves },
        { "modDestination", { "Amp", "Pan", "Pitch", "Cutoff" } },
        { "filterType", { "LowPass", "HighPass", "BandPass", "Notch" } },
        { "oscSync", onOff },
        { "lpKnobMonoStereoMode", { "Low Pass", "Mono Low Band" } },
        { "hpKnobMonoStereoMode", { "High Pass", "Mono High Band" } },
        { "fx1_p1", { "1/1", "1/2", "1/4", "1/8", "1/16", "1/32", "1/4T" } },
        { "fx2_p2", { "Soft", "Hard", "Fold", "Rectify" } },
        { "fx9_p1", { "Up", "Down", "Both" } },
        { "fx10_p1", { "Sine", "Triangle", "Saw", "Square" } },
        { "fx11_p1", { "Exponential", "Linear", "Logarithmic" } },
        { "modDestB", { "Off", "Amp", "Pan", "Pitch", "Cutoff" } },
        { "modSync", onOff },
        { "modPoly", onOff },
    };
    return rows;
}

TEST (ParameterChoices, EveryChoiceIsDiscreteWithOneLabelPerStep)
{
    ZelvoraAudioProcessor p;
    auto& tree = p.getParameterTree();
    std::set<juce::String> listed;
    for (const auto& row : choiceRows())
    {
        SCOPED_TRACE (row.id);
        listed.insert (row.id);
        auto* param = tree.getParameter (row.id);
        ASSERT_NE (param, nullptr);
        EXPECT_TRUE (param->isDiscrete());
        const int n = row.labels.size();
        ASSERT_EQ (param->getNumSteps(), n);
        for (int i = 0; i < n; ++i)
        {
            // Step i sits at i / (n − 1) normalised. For fx1_p1's seven labels, step 4 sits at 4/6
            // ≈ 0.667.
            const float normalised = (float) i / (float) (n - 1);
            EXPECT_EQ (param->getText (normalised, 64), row.labels[i]) << "step " << i;
            // The plain value of step i is i: what sessions store and readers truncate.
            EXPECT_FLOAT_EQ (param->convertFrom0to1 (normalised), (float) i);
            // A host may type the label back in.
            EXPECT_NEAR (param->getValueForText (row.labels[i]), normalised, 1e-6f);
        }
    }

    // No other parameter is a list, apart from the two counters, which are whole numbers.
    for (auto* param : p.getParameters())
    {
        // Any discrete parameter missing from choiceRows must be an AudioParameterInt.
        const auto& id = dynamic_cast<juce::AudioProcessorParameterWithID*> (param)->paramID;
        if (param->isDiscrete() && listed.count (id) == 0)
            EXPECT_NE (dynamic_cast<juce::AudioParameterInt*> (param), nullptr) << id;
    }
}

TEST (ParameterChoices, StepsBetweenLabelsLandOnTheNearestLabel)
{
    ZelvoraAudioProcessor p;
    auto* division = p.getParameterTree().getParameter ("fx1_p1");
    // Hosts that treat a list as a slider still send in-between values.
    division->setValueNotifyingHost (0.74f);
    EXPECT_FLOAT_EQ (p.getParameterTree().getRawParameterValue ("fx1_p1")->load(), 4.0f);
    EXPECT_EQ (division->getCurrentValueAsText(), "1/16");
    EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (division), nullptr);
}

// The groups hosts show, by each parameter's place in the host order (first index of a stretch).
TEST (ParameterGroups, EveryParameterSitsInItsSectionsGroup)
{
    // Index i takes the name of the last stretch whose first index is at most i. For example, 29
    // gives "Voice" and 30 gives "Global FX". Names repeat, so one group holds parameters that are
    // not adjacent in host order.
    const std::pair<int, const char*> stretches[] = {
        { 0, "Oscillators" }, { 6, "Filter" }, { 10, "Amp envelope" }, { 15, "Filter envelope" },
        { 19, "Voice" }, { 23, "LFO" }, { 29, "Voice" }, { 30, "Global FX" }, { 37, "Filter" },
        { 41, "Global FX" }, { 51, "Mod" }, { 58, "Voice" }, { 59, "Master" }, { 60, "Filter" },
        { 61, "Oscillators" }, { 65, "Master" }, { 74, "Sequencer" }, { 75, "FX web" }, { 123, "Mod" },
    };
    const char* effectNames[] = { "Reverb", "Delay", "Distortion", "HalfTime", "StereoWidth", "TimeStretch",
                                  "Stutter", "Flanger", "Bitcrush", "FreqShift", "RingMod", "TapeStop" };

    ZelvoraAudioProcessor p;
    const auto& params = p.getParameters();
    // The framework's group tree (the processor's own getParameterTree is the value tree state).
    const auto& tree = static_cast<juce::AudioProcessor&> (p).getParameterTree();
    // Maps group ID to name. emplace keeps the first name seen, and a later mismatch on the same
    // ID fails. The eleven distinct section names give eleven IDs.
    std::map<juce::String, juce::String> nameOfGroupId;
    for (int i = 0; i < params.size(); ++i)
    {
        SCOPED_TRACE (ParamIDs::all()[i]);
        juce::String expected;
        for (const auto& [first, name] : stretches)
            if (i >= first)
                expected = name;
        const auto groups = tree.getGroupsForParameter (params[i]);
        ASSERT_GE (groups.size(), 1);
        EXPECT_EQ (groups[0]->getName(), expected);
        // One ID per group name, so hosts that key groups by ID show each section once.
        auto [it, added] = nameOfGroupId.emplace (groups[0]->getID(), groups[0]->getName());
        EXPECT_EQ (it->second, groups[0]->getName());

        // FX web parameters nest under a per-effect group, four per effect from index 75. Index
        // 122 gives (122 − 75) / 4 = 11, "TapeStop".
        if (expected == "FX web")
        {
            ASSERT_EQ (groups.size(), 2);
            EXPECT_EQ (groups[1]->getName(), effectNames[(i - 75) / 4]);
        }
        else
        {
            EXPECT_EQ (groups.size(), 1);
        }
    }
    EXPECT_EQ (nameOfGroupId.size(), 11u);
}

TEST (ParameterGroups, OnlyThePlaceholdersAndTheUnheardTwinsAreHiddenFromAutomation)
{
    const std::set<juce::String> reserved { "fx2_p3", "fx3_p3", "fx4_p3", "fx5_p3", "fx8_p3",
                                            "fx9_p3", "fx10_p3", "fx11_p2", "fx11_p3" };
    // Read by no audio stage; each has a heard twin (PitchShift, glideMs, lfoRate, lfoTarget, the drives).
    const std::set<juce::String> unheard { "pitch", "glide", "lfoSpeed", "lfoDest", "ampDrive" };
    ZelvoraAudioProcessor p;
    for (auto* param : p.getParameters())
    {
        const auto& id = dynamic_cast<juce::AudioProcessorParameterWithID*> (param)->paramID;
        // A parameter is automatable exactly when it is in neither set.
        EXPECT_EQ (param->isAutomatable(), reserved.count (id) == 0 && unheard.count (id) == 0) << id;
        if (reserved.count (id) != 0)
            EXPECT_TRUE (param->getName (64).contains ("Reserved")) << id;
    }

    // They keep their place and range, so stored values and host order are as before.
    const std::pair<const char*, int> places[] = { { "ampDrive", 14 }, { "pitch", 19 }, { "glide", 20 },
                                                   { "lfoSpeed", 25 }, { "lfoDest", 27 } };
    for (const auto& [id, index] : places)
        EXPECT_EQ (dynamic_cast<juce::AudioProcessorParameterWithID*> (p.getParameters()[index])->paramID, id);
    auto& tree = p.getParameterTree();
    EXPECT_EQ (tree.getParameter ("pitch")->getNormalisableRange().start, -24.0f);
    EXPECT_EQ (tree.getParameter ("glide")->getNormalisableRange().end, 500.0f);
    EXPECT_EQ (tree.getParameter ("lfoSpeed")->getNormalisableRange().skew, 0.3f);
    EXPECT_EQ (tree.getParameter ("ampDrive")->getNormalisableRange().end, 24.0f);
    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice*> (tree.getParameter ("lfoDest"))->choices,
               juce::StringArray ({ "Off", "Pitch", "Cutoff", "PWM" }));
}

// A session as earlier versions wrote it: the parameter tree holds plain values by identifier.
// Every parameter gets a legal value of its own (whole numbers where the range steps), so a
// change of kind, range or stored scale in any of them shows up here.
TEST (ParameterSessions, SessionsWrittenBeforeLoadWithIdenticalValues)
{
    // Used only to list every parameter's ID and range; its values are never read.
    ZelvoraAudioProcessor reference;
    juce::XmlElement root ("ZelvoraState");
    root.setAttribute ("version", 4);
    auto* params = root.createNewChildElement ("PARAMS");
    std::map<juce::String, float> written;
    int i = 0;
    for (auto* param : reference.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
        const auto& range = ranged->getNormalisableRange();
        // Spreads values over each range: i = 0, 1, 2, 3 give fractions 0, 0.37, 0.74 and 0.10.
        const float fraction = (float) ((i++ * 37) % 101) / 100.0f;
        float value = range.start + (range.end - range.start) * fraction;
        // Stepped ranges are snapped to the nearest step so that every written value is legal.
        if (range.interval > 0.0f)
            value = range.start + std::round ((value - range.start) / range.interval) * range.interval;
        written[ranged->paramID] = value;
        auto* e = params->createNewChildElement ("PARAM");
        e->setAttribute ("id", ranged->paramID);
        e->setAttribute ("value", value);
    }
    // The kinds that hosts now see as lists, as old sessions hold them.
    const std::pair<const char*, float> literal[] = {
        { "fx1_p1", 5.0f }, { "fx2_p2", 3.0f }, { "fx9_p1", 2.0f }, { "fx10_p1", 1.0f }, { "fx11_p1", 2.0f },
        { "lpKnobMonoStereoMode", 1.0f }, { "hpKnobMonoStereoMode", 1.0f }, { "fx2_p3", 0.7f }, { "fx11_p3", 0.25f },
    };
    // These overrides replace the generated values in both the XML and the expectations.
    for (const auto& [id, value] : literal)
    {
        written[id] = value;
        params->getChildByAttribute ("id", id)->setAttribute ("value", value);
    }

    juce::MemoryBlock block;
    // Wraps the XML in the binary form that setStateInformation reads.
    juce::AudioProcessor::copyXmlToBinary (root, block);
    ZelvoraAudioProcessor restored;
    restored.setStateInformation (block.getData(), (int) block.getSize());
    for (const auto& [id, value] : written)
        EXPECT_NEAR (restored.getParameterTree().getRawParameterValue (id)->load(), value,
                     1e-5f * juce::jmax (1.0f, std::abs (value)))
            << id;
    // The stored 5 for fx1_p1 must come back as its sixth label.
    EXPECT_EQ (restored.getParameterTree().getParameter ("fx1_p1")->getCurrentValueAsText(), "1/32");
}
}
