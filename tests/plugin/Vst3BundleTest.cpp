/*
 * Loads the built VST3 bundle once for the whole suite through Vst3Raw and checks what a host
 * reads from it without running any audio: parameter titles in a fixed order, list flags and step
 * labels of every choice, the unit tree the parameters sit in, which parameters are automatable,
 * the single program list, and the vendor information. Each test's SetUp copies the parameter
 * infos into params, and find looks parameters up by title in that copy. Index i of hostOrder
 * lines up with index i of params, so the order test also underpins the index-based unit and
 * automation tests.
 */
#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "FactoryProgramNames.h"
#include "Vst3Raw.h"

#include <map>
#include <set>

// What a VST3 host reads from the built bundle itself: the parameter order, the list flag and
// labels of every choice, the units the parameters sit in, which ones are automatable, and the
// program list.
namespace
{
using Steinberg::Vst::ParameterInfo;

// Static array of expected titles, read by index up to numOurs; entry i must equal the title of
// params[i].
const char* const* hostOrder()
{
    static const char* const names[] = {
        "Gain", "Osc1 Wave", "Osc2 Wave", "Pulse Width", "Osc Mix", "Detune (cents)", "Cutoff", "Resonance",
        "Drive", "Filter Env Amt (st)", "Amp Attack", "Amp Decay", "Amp Sustain", "Amp Release", "Amp Drive",
        "Filt Attack", "Filt Decay", "Filt Sustain", "Filt Release", "Pitch", "Glide", "Glide (ms)",
        "Pitch Bend Range", "LFO Wave", "LFO Rate", "LFO Speed", "LFO Depth", "LFO Dest", "LFO Target",
        "Accent Amt", "Chorus Mix", "Chorus Rate", "Chorus Depth (ms)", "BPM", "Delay Time (ms)",
        "Delay Feedback", "Delay Mix", "Transient Gravity", "Harmonic Focus", "Phase Memory", "Res Comp",
        "FX Enable", "Dist Drive", "Dist Mix", "Bit Depth", "Bit Div", "FX Low", "FX Mid", "FX High",
        "FX Low Xover", "FX High Xover", "Mod Wave", "Mod Dest", "Mod Depth", "Mod Speed", "Mod Decay",
        "Pan", "Level", "PitchShift", "Master Volume", "Filter Type", "Osc Sync", "Unison Voices",
        "Unison Detune", "Unison Spread", "EQ Low", "EQ Mid", "EQ High", "EQ Low Pass", "EQ High Pass",
        "Mono low band", "Mono high band", "LP knob mode", "HP knob mode", "MIDI Delay", "FX Reverb Room",
        "FX Reverb Damp", "FX Reverb PreDelay", "FX Reverb Width", "FX Delay Feedback", "FX Delay Division",
        "FX Delay Filter", "FX Delay Spread", "FX Dist Drive", "FX Dist Tone", "FX Dist Type",
        "FX Dist Reserved", "FX HalfTime Speed", "FX HalfTime Smooth", "FX HalfTime Grain",
        "FX HalfTime Reserved", "FX Width Amount", "FX Width Mid", "FX Width Side", "FX Width Reserved",
        "FX Stretch Ratio", "FX Stretch Grain", "FX Stretch Smooth", "FX Stretch Reserved",
        "FX Stutter Rate", "FX Stutter Reps", "FX Stutter Decay", "FX Stutter Chance", "FX Flanger Rate",
        "FX Flanger Depth", "FX Flanger Feedback", "FX Flanger Manual", "FX Bitcrush Bits",
        "FX Bitcrush Rate", "FX Bitcrush Dither", "FX Bitcrush Reserved", "FX FreqShift Amount",
        "FX FreqShift Mode", "FX FreqShift Mix", "FX FreqShift Reserved", "FX RingMod Freq",
        "FX RingMod Shape", "FX RingMod Depth", "FX RingMod Reserved", "FX TapeStop Time",
        "FX TapeStop Curve", "FX TapeStop Reserved1", "FX TapeStop Reserved2", "Mod Shape", "Mod Amt B",
        "Mod Dest B", "Mod Slew", "Mod Key Follow", "Mod Phase", "Mod Rate Curve", "Mod Sync", "Mod Poly",
    };
    return names;
}
// Only the first numOurs parameters are checked by index; the bundle may list more after them,
// which SetUp allows by asserting at least this many.
constexpr int numOurs = 132;

class Vst3Bundle : public ::testing::Test
{
protected:
    // One loaded module is shared by every test through the inline static raw, and
    // TearDownTestSuite releases it after the last test.
    static void SetUpTestSuite() { raw = std::make_unique<Vst3Raw> (juce::File (ZELVORA_VST3_PATH)); }
    static void TearDownTestSuite() { raw.reset(); }

    void SetUp() override
    {
        // A fatal failure here skips the test body, so no test dereferences a null or unloaded
        // raw.
        ASSERT_TRUE (raw != nullptr && raw->isLoaded()) << "could not load " << ZELVORA_VST3_PATH;
        params = raw->parameters();
        ASSERT_GE ((int) params.size(), numOurs);
    }

    // Linear search that returns the first parameter with this exact title, or nullptr; the
    // pointer refers into params and is valid only while params is unchanged.
    const ParameterInfo* find (const juce::String& title) const
    {
        for (const auto& p : params)
            if (Vst3Raw::toString (p.title) == title)
                return &p;
        return nullptr;
    }

    inline static std::unique_ptr<Vst3Raw> raw;
    std::vector<ParameterInfo> params;
};

TEST_F (Vst3Bundle, NamesItsVendorWithAWebAddressAndEmail)
{
    const auto info = raw->factoryInfo();
    EXPECT_STREQ (info.vendor, "Zelvora");
    EXPECT_TRUE (juce::String (info.url).startsWith ("https://")) << info.url;
    const juce::String email (info.email);
    // Rejecting any '/' keeps a web address from passing as the email.
    EXPECT_TRUE (email.containsChar ('@') && ! email.containsChar ('/')) << info.email;
}

TEST_F (Vst3Bundle, ParametersKeepTheirHostOrder)
{
    for (int i = 0; i < numOurs; ++i)
        EXPECT_EQ (Vst3Raw::toString (params[(size_t) i].title), hostOrder()[i]) << "index " << i;
}

// Every choice and switch of the parameter table (and the effect controls that pick a mode),
// row by row: a list with one step per label, each step showing its label.
TEST_F (Vst3Bundle, EveryChoiceIsAListShowingItsLabels)
{
    const juce::StringArray waves { "Sine", "Saw", "Square", "Triangle", "Noise", "Sub", "PWM" };
    const juce::StringArray lfoWaves { "Sine", "Triangle", "Saw", "Square", "S&H" };
    const juce::StringArray targets { "Off", "Pitch", "Cutoff", "PWM" };
    const juce::StringArray onOff { "Off", "On" };
    const std::pair<const char*, juce::StringArray> rows[] = {
        { "Osc1 Wave", waves },
        { "Osc2 Wave", waves },
        { "LFO Wave", lfoWaves },
        { "LFO Dest", targets },
        { "LFO Target", targets },
        { "FX Enable", onOff },
        { "Mod Wave", lfoWaves },
        { "Mod Dest", { "Amp", "Pan", "Pitch", "Cutoff" } },
        { "Filter Type", { "LowPass", "HighPass", "BandPass", "Notch" } },
        { "Osc Sync", onOff },
        { "LP knob mode", { "Low Pass", "Mono Low Band" } },
        { "HP knob mode", { "High Pass", "Mono High Band" } },
        { "FX Delay Division", { "1/1", "1/2", "1/4", "1/8", "1/16", "1/32", "1/4T" } },
        { "FX Dist Type", { "Soft", "Hard", "Fold", "Rectify" } },
        { "FX FreqShift Mode", { "Up", "Down", "Both" } },
        { "FX RingMod Shape", { "Sine", "Triangle", "Saw", "Square" } },
        { "FX TapeStop Curve", { "Exponential", "Linear", "Logarithmic" } },
        { "Mod Dest B", { "Off", "Amp", "Pan", "Pitch", "Cutoff" } },
        { "Mod Sync", onOff },
        { "Mod Poly", onOff },
    };
    for (const auto& [title, labels] : rows)
    {
        SCOPED_TRACE (title);
        const auto* info = find (title);
        ASSERT_NE (info, nullptr);
        const int n = labels.size();
        // A list of n labels has n - 1 steps, e.g. the seven waves give stepCount 6.
        EXPECT_EQ (info->stepCount, n - 1);
        EXPECT_NE (info->flags & ParameterInfo::kIsList, 0);
        // Step i is asked for at normalized value i / (n - 1): for the seven waves, step 2 is 2/6
        // ≈ 0.333 and must read "Square"; for Off/On the values are 0.0 and 1.0.
        for (int i = 0; i < n; ++i)
            EXPECT_EQ (raw->valueString (info->id, (double) i / (n - 1)), labels[i]) << "step " << i;
    }

    // Continuous controls stay sliders.
    for (const char* title : { "Cutoff", "FX Reverb Room", "Master Volume" })
    {
        const auto* info = find (title);
        ASSERT_NE (info, nullptr) << title;
        // A stepCount of 0 is the VST3 marker for a continuous parameter.
        EXPECT_EQ (info->stepCount, 0) << title;
        EXPECT_EQ (info->flags & ParameterInfo::kIsList, 0) << title;
    }
}

TEST_F (Vst3Bundle, ParametersSitInOneUnitPerSection)
{
    auto& units = raw->unitInfo();
    std::map<Steinberg::Vst::UnitID, Steinberg::Vst::UnitInfo> byId;
    for (Steinberg::int32 i = 0; i < units.getUnitCount(); ++i)
    {
        Steinberg::Vst::UnitInfo info {};
        units.getUnitInfo (i, info);
        // emplace returns false for an id already present, so a unit listed twice fails here.
        EXPECT_TRUE (byId.emplace (info.id, info).second) << "unit listed twice: " << Vst3Raw::toString (info.name);
    }
    // The root, eleven sections and one unit per effect of the FX web.
    EXPECT_EQ (byId.size(), 1u + 11u + 12u);

    // Each pair is the first index of a run of parameters and its unit name; a run lasts until the
    // next pair's index.
    const std::pair<int, const char*> stretches[] = {
        { 0, "Oscillators" }, { 6, "Filter" }, { 10, "Amp envelope" }, { 15, "Filter envelope" },
        { 19, "Voice" }, { 23, "LFO" }, { 29, "Voice" }, { 30, "Global FX" }, { 37, "Filter" },
        { 41, "Global FX" }, { 51, "Mod" }, { 58, "Voice" }, { 59, "Master" }, { 60, "Filter" },
        { 61, "Oscillators" }, { 65, "Master" }, { 74, "Sequencer" }, { 75, "FX web" }, { 123, "Mod" },
    };
    const char* effects[] = { "Reverb", "Delay", "Distortion", "HalfTime", "StereoWidth", "TimeStretch",
                              "Stutter", "Flanger", "Bitcrush", "FreqShift", "RingMod", "TapeStop" };
    for (int i = 0; i < numOurs; ++i)
    {
        SCOPED_TRACE (hostOrder()[i]);
        juce::String section;
        // The pairs are in increasing order and each match overwrites section, so the last pair
        // with first <= i wins: i = 29 ("Accent Amt") gives "Voice", i = 30 gives "Global FX".
        for (const auto& [first, name] : stretches)
            if (i >= first)
                section = name;
        const auto unit = byId.find (params[(size_t) i].unitId);
        ASSERT_NE (unit, byId.end());
        if (section == "FX web")
        {
            // The FX web has four parameters per effect, so (i - 75) / 4 picks the effect: i = 79
            // ("FX Delay Feedback") gives 1, "Delay".
            EXPECT_EQ (Vst3Raw::toString (unit->second.name), effects[(i - 75) / 4]);
            const auto parent = byId.find (unit->second.parentUnitId);
            ASSERT_NE (parent, byId.end());
            EXPECT_EQ (Vst3Raw::toString (parent->second.name), "FX web");
        }
        else
        {
            EXPECT_EQ (Vst3Raw::toString (unit->second.name), section);
            // Every unit other than an effect's hangs directly under the root.
            EXPECT_EQ (unit->second.parentUnitId, Steinberg::Vst::kRootUnitId);
        }
    }
}

TEST_F (Vst3Bundle, OnlyThePlaceholdersAndTheUnheardTwinsCannotBeAutomated)
{
    // Read by no audio stage: each has a heard twin elsewhere in the list.
    const std::set<juce::String> unheard { "Amp Drive", "Pitch", "Glide", "LFO Speed", "LFO Dest" };
    int hidden = 0;
    for (int i = 0; i < numOurs; ++i)
    {
        const juce::String title (hostOrder()[i]);
        const bool automatable = (params[(size_t) i].flags & ParameterInfo::kCanAutomate) != 0;
        // A parameter must be hidden from automation exactly when its title contains "Reserved" or
        // it is one of the unheard twins; every other one must be automatable.
        const bool expectHidden = title.contains ("Reserved") || unheard.count (title) != 0;
        EXPECT_EQ (automatable, ! expectHidden) << title;
        hidden += expectHidden ? 1 : 0;
    }
    // Nine titles contain "Reserved" (one per effect, two for TapeStop) plus the five unheard
    // ones.
    EXPECT_EQ (hidden, 9 + 5);
}

TEST_F (Vst3Bundle, TheFactoryPresetsAreTheProgramList)
{
    auto& units = raw->unitInfo();
    // Exactly one program list; its index 0 is then read below.
    ASSERT_EQ (units.getProgramListCount(), 1);
    Steinberg::Vst::ProgramListInfo list {};
    ASSERT_EQ (units.getProgramListInfo (0, list), Steinberg::kResultOk);
    juce::StringArray listed;
    for (int i = 0; i < list.programCount; ++i)
    {
        // Zero-initialized, so a name the bundle does not fill stays empty and fails the library
        // comparison rather than reading garbage.
        Steinberg::Vst::String128 name {};
        units.getProgramName (list.id, i, name);
        listed.add (Vst3Raw::toString (name));
    }
    EXPECT_TRUE (sameProgramsAsTheLibrary (listed)) << listed.joinIntoString (", ");
    // The root unit carries the list, and one parameter switches programs.
    Steinberg::Vst::UnitInfo root {};
    // Unit index 0 is taken as the root, the unit expected to carry the program list.
    units.getUnitInfo (0, root);
    EXPECT_EQ (root.programListId, list.id);
    int programChangers = 0;
    // All parameters are counted here, not only the first numOurs, so a program-change parameter
    // anywhere in the list counts.
    for (const auto& p : params)
        programChangers += (p.flags & ParameterInfo::kIsProgramChange) != 0 ? 1 : 0;
    EXPECT_EQ (programChangers, 1);
}
}
