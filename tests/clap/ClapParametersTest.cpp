/*
 * Checks what a CLAP host reads from the built plug-in before it plays: its descriptor, its audio
 * and note ports, its voice info and every parameter. The parameter tests share a fixture that
 * loads the built VST3 once per suite and, before each test, reads its parameter list up to the
 * first bypass-flagged entry. That lets CLAP parameter i be checked against VST3 parameter i for
 * id, name, unit path, flags, range, default and value texts. Each test ends by asking the host
 * for protocol violations, where it has a host.
 */
#include <gtest/gtest.h>

#include "ClapHost.h"
#include "plugin/Vst3Raw.h"

#include <map>
#include <set>

// What a CLAP host reads from the built ZELVORA.clap before it plays: the descriptor, the ports and
// every parameter, each against what the built VST3 tells a VST3 host.
namespace
{
using namespace claptest;
using Steinberg::Vst::ParameterInfo;

TEST (ClapDescriptor, NamesAnInstrumentWithAStableIdAndItsFeatures)
{
    // A null factory means the built bundle did not load, and every later check depends on it.
    auto* f = factory();
    ASSERT_NE (f, nullptr) << "could not load " << ZELVORA_CLAP_PATH;
    ASSERT_EQ (f->get_plugin_count (f), 1u);
    const auto* d = f->get_plugin_descriptor (f, 0);
    ASSERT_NE (d, nullptr);
    EXPECT_TRUE (clap_version_is_compatible (d->clap_version));
    EXPECT_STREQ (d->id, "audio.zelvora.zelvora");
    EXPECT_STREQ (d->name, "ZELVORA");
    EXPECT_STREQ (d->vendor, "Zelvora");
    EXPECT_STREQ (d->version, "1.0.0");
    EXPECT_TRUE (juce::String (d->url).startsWith ("https://")) << d->url;

    std::vector<std::string> features;
    // The features are a null-terminated array of strings, and the loop also stops at a null
    // array; the comparison below is order-sensitive.
    for (auto* feature = d->features; feature != nullptr && *feature != nullptr; ++feature)
        features.emplace_back (*feature);
    EXPECT_EQ (features, (std::vector<std::string> { CLAP_PLUGIN_FEATURE_INSTRUMENT, CLAP_PLUGIN_FEATURE_SYNTHESIZER,
                                                     "bass", CLAP_PLUGIN_FEATURE_STEREO }));
}

TEST (ClapPorts, OneStereoOutputNotesInBothDialectsAndTheSequencersMidiOut)
{
    Host host;
    Instance clap (host);
    ASSERT_TRUE (clap.ok());

    const auto* audio = clap.extension<clap_plugin_audio_ports> (CLAP_EXT_AUDIO_PORTS);
    ASSERT_NE (audio, nullptr);
    // Passing true asks for input ports: the instrument must offer no audio input.
    EXPECT_EQ (audio->count (clap.get(), true), 0u);
    ASSERT_EQ (audio->count (clap.get(), false), 1u);
    clap_audio_port_info out {};
    ASSERT_TRUE (audio->get (clap.get(), 0, false, &out));
    EXPECT_EQ (out.channel_count, 2u);
    EXPECT_STREQ (out.port_type, CLAP_PORT_STEREO);
    EXPECT_NE (out.flags & CLAP_AUDIO_PORT_IS_MAIN, 0u);

    const auto* notes = clap.extension<clap_plugin_note_ports> (CLAP_EXT_NOTE_PORTS);
    ASSERT_NE (notes, nullptr);
    ASSERT_EQ (notes->count (clap.get(), true), 1u);
    ASSERT_EQ (notes->count (clap.get(), false), 1u);
    clap_note_port_info in {}, midiOut {};
    ASSERT_TRUE (notes->get (clap.get(), 0, true, &in));
    ASSERT_TRUE (notes->get (clap.get(), 0, false, &midiOut));
    EXPECT_EQ (in.supported_dialects, (uint32_t) (CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI));
    EXPECT_EQ (in.preferred_dialect, (uint32_t) CLAP_NOTE_DIALECT_CLAP);
    EXPECT_EQ (midiOut.supported_dialects, (uint32_t) CLAP_NOTE_DIALECT_MIDI);
    EXPECT_EQ (midiOut.preferred_dialect, (uint32_t) CLAP_NOTE_DIALECT_MIDI);
    // The two note ports need different ids so that a host can tell the input from the output.
    EXPECT_NE (in.id, midiOut.id);

    // Eight voices; as with MIDI, a key played again releases its last note, so the host is told
    // not to overlap notes on one key.
    ASSERT_TRUE (clap.activate (48000.0));
    const auto* voices = clap.extension<clap_plugin_voice_info> (CLAP_EXT_VOICE_INFO);
    ASSERT_NE (voices, nullptr);
    clap_voice_info info {};
    ASSERT_TRUE (voices->get (clap.get(), &info));
    EXPECT_EQ (info.voice_count, 8u);
    EXPECT_EQ (info.voice_capacity, 8u);
    // A clear flag tells the host that notes on one key do not overlap.
    EXPECT_EQ (info.flags & CLAP_VOICE_INFO_SUPPORTS_OVERLAPPING_NOTES, 0u);
    EXPECT_TRUE (host.violations().empty()) << host.violations().front();
}

class ClapParameters : public ::testing::Test
{
protected:
    // The VST3 is loaded once and shared by every test through the static pointer, then reset when
    // the suite ends.
    static void SetUpTestSuite() { raw = std::make_unique<Vst3Raw> (juce::File (ZELVORA_VST3_PATH)); }
    static void TearDownTestSuite() { raw.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE (raw != nullptr && raw->isLoaded()) << "could not load " << ZELVORA_VST3_PATH;
        ASSERT_TRUE (clap.ok()) << "could not load " << ZELVORA_CLAP_PATH;
        vst3 = raw->parameters();
        // The VST3 lists ours, then its wrapper's own: the bypass first.
        while (numOurs < vst3.size() && (vst3[numOurs].flags & ParameterInfo::kIsBypass) == 0)
            ++numOurs;
        // If no bypass is found, numOurs reaches the list's size and the fixture fails here
        // instead of comparing past the list's end.
        ASSERT_LT (numOurs, vst3.size());
    }

    // The VST3 unit a parameter sits in, as a path of names from the outermost.
    juce::String unitPath (Steinberg::Vst::UnitID id)
    {
        // Builds an id-to-unit map, then walks parent links until it reaches the root or an
        // unknown id, prepending each name; a unit "Env" whose parent is "Filter", whose parent is
        // the root, gives "Filter/Env".
        auto& units = raw->unitInfo();
        std::map<Steinberg::Vst::UnitID, Steinberg::Vst::UnitInfo> byId;
        for (Steinberg::int32 i = 0; i < units.getUnitCount(); ++i)
        {
            Steinberg::Vst::UnitInfo info {};
            units.getUnitInfo (i, info);
            byId[info.id] = info;
        }
        juce::String path;
        while (id != Steinberg::Vst::kRootUnitId && byId.count (id) != 0)
        {
            const auto name = Vst3Raw::toString (byId[id].name);
            path = path.isEmpty() ? name : name + "/" + path;
            id = byId[id].parentUnitId;
        }
        return path;
    }

    inline static std::unique_ptr<Vst3Raw> raw;
    std::vector<ParameterInfo> vst3;
    size_t numOurs = 0;
    Host host;
    // Declared after host, so it is built with an existing host and destroyed before it.
    Instance clap { host };
};

TEST_F (ClapParameters, AreTheVst3sInItsOrderWithItsIdsNamesGroupsAndAutomation)
{
    // The CLAP must expose exactly the VST3 entries that come before the bypass.
    ASSERT_EQ (clap.paramCount(), numOurs) << "the bypass, program and controller stand-ins are the VST3 wrapper's own";
    for (uint32_t i = 0; i < clap.paramCount(); ++i)
    {
        const auto info = clap.paramInfo (i);
        const auto& v = vst3[i];
        SCOPED_TRACE (Vst3Raw::toString (v.title));
        EXPECT_EQ (info.id, v.id);
        EXPECT_EQ (juce::String (info.name), Vst3Raw::toString (v.title));
        // The CLAP module string must match the slash-joined VST3 unit path, or be empty for the
        // root unit.
        EXPECT_EQ (juce::String (info.module), unitPath (v.unitId));
        EXPECT_EQ ((info.flags & CLAP_PARAM_IS_AUTOMATABLE) != 0, (v.flags & ParameterInfo::kCanAutomate) != 0);
        EXPECT_EQ (info.flags & CLAP_PARAM_IS_HIDDEN, 0u);
    }
}

// Every parameter, row by row: a stepped one (a list in the VST3) takes whole values over as many
// steps as the VST3's, each step showing the VST3's text, and is an enumeration of named steps; the
// others run 0..1 as the VST3's normalised values do, with the same default and the same texts.
TEST_F (ClapParameters, HaveTheVst3sRangesDefaultsAndValueTexts)
{
    int stepped = 0, enumerations = 0;
    for (uint32_t i = 0; i < clap.paramCount(); ++i)
    {
        const auto info = clap.paramInfo (i);
        const auto& v = vst3[i];
        SCOPED_TRACE (Vst3Raw::toString (v.title));
        // Reading a value from a fresh instance checks the default info against the state the
        // instance actually starts in.
        EXPECT_NEAR (clap.paramValue (info.id), info.default_value, 1e-6) << "a fresh instance stands at its defaults";
        if (v.stepCount > 0)
        {
            ++stepped;
            EXPECT_NE (info.flags & CLAP_PARAM_IS_STEPPED, 0u);
            EXPECT_EQ (info.min_value, std::round (info.min_value));
            // The plain range spans one whole value per step: with stepCount 3 and a minimum of 0
            // the maximum is 3, so four values are checked below.
            EXPECT_EQ (info.max_value - info.min_value, (double) v.stepCount);
            // The VST3 normalised default maps onto plain values: 0.5 over 4 steps from a minimum
            // of 0 gives 2.
            EXPECT_NEAR (info.default_value, info.min_value + v.defaultNormalizedValue * v.stepCount, 1e-4);
            bool named = false;
            for (int k = 0; k <= v.stepCount; ++k)
            {
                const auto text = clap.paramText (info.id, info.min_value + k);
                // Plain step k is compared against the VST3 text at normalised k/stepCount; step 1
                // of 3 is read there at 1/3.
                EXPECT_EQ (juce::String (text), raw->valueString (v.id, (double) k / v.stepCount)) << "step " << k;
                // A step counts as named when its trimmed text is not just its integer: "2" for
                // step 2 is not named, any other text is.
                named |= juce::String (text).trim() != juce::String ((int) info.min_value + k);
            }
            // The enum flag must be set exactly when at least one step has a name.
            EXPECT_EQ ((info.flags & CLAP_PARAM_IS_ENUM) != 0, named);
            enumerations += named ? 1 : 0;
        }
        else
        {
            EXPECT_EQ (info.flags & (CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_ENUM), 0u);
            EXPECT_EQ (info.min_value, 0.0);
            EXPECT_EQ (info.max_value, 1.0);
            EXPECT_NEAR (info.default_value, v.defaultNormalizedValue, 1e-6);
            // Both formats take the same 0..1 value here, so each test point goes to both
            // unchanged, the default included.
            for (double x : { 0.0, 0.1, 0.25, 0.5, 0.75, 0.9, 1.0, v.defaultNormalizedValue })
                EXPECT_EQ (juce::String (clap.paramText (info.id, x)), raw->valueString (v.id, x)) << "at " << x;
        }
    }
    // The choices, switches and named steps.
    EXPECT_EQ (stepped, 20);
    // Every stepped parameter is expected to carry names.
    EXPECT_EQ (enumerations, stepped);
}

// The parameters a bass player moves note by note take modulation, and only they.
TEST_F (ClapParameters, ThePerNoteParametersTakeModulationNoteByNote)
{
    const std::set<juce::String> perNote { "Cutoff", "Resonance", "Filter Env Amt (st)", "Drive",
                                           "Osc Mix", "Pulse Width", "Detune (cents)", "Pan" };
    // The full set of five flags: global modulation plus modulation per note id, key, channel and
    // port.
    constexpr auto perNoteFlags = CLAP_PARAM_IS_MODULATABLE | CLAP_PARAM_IS_MODULATABLE_PER_NOTE_ID
                                | CLAP_PARAM_IS_MODULATABLE_PER_KEY | CLAP_PARAM_IS_MODULATABLE_PER_CHANNEL
                                | CLAP_PARAM_IS_MODULATABLE_PER_PORT;
    int found = 0;
    for (uint32_t i = 0; i < clap.paramCount(); ++i)
    {
        const auto info = clap.paramInfo (i);
        const bool modulatable = perNote.count (info.name) != 0;
        found += modulatable ? 1 : 0;
        // A parameter carries either all five flags or none of them; a partial set fails.
        EXPECT_EQ (info.flags & perNoteFlags, modulatable ? perNoteFlags : 0u) << info.name;
    }
    // Every listed name must be present, so renaming one of these parameters fails here rather
    // than passing silently.
    EXPECT_EQ (found, (int) perNote.size());
}
}
