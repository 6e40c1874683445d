/*
 * Checks the built bundle's description through the shared lv2() world, and once through a running
 * Instance. Most tests only read the world: manifest and description text, author data, presets,
 * port groups and the parameter ports Lv2World reads once. The parameter test compares each port
 * with the VST3 bundle's parameter at the same position, read through Vst3Raw. The preset tests
 * compare the presets with the factory program list and with what each program loads.
 */
#include <gtest/gtest.h>

#include "FactoryProgramNames.h"
#include "Lv2Lilv.h"
#include "Vst3Raw.h"

#include <set>

// The built ZELVORA.lv2's description as an LV2 host reads it: category, maintainer, presets,
// and every parameter as an input control port, checked against the same parameter set as the
// VST3 bundle shows it.
namespace
{
using namespace lv2test;
using Steinberg::Vst::ParameterInfo;

//==============================================================================
TEST (Lv2Bundle, IsAnInstrumentWhereHostsLook)
{
    ASSERT_NE (lv2().plugin, nullptr);
    // lilv merges the manifest with the description; the manifest alone must say it too, since
    // some hosts read only the manifest to sort their plug-in lists.
    const auto manifest = juce::File (ZELVORA_LV2_PATH).getChildFile ("manifest.ttl").loadFileAsString();
    // The plug-in's statement in the manifest runs from its URI subject to the first " ."
    // terminator, so the class must appear inside that span and not just elsewhere in the file.
    const auto pluginBlock = manifest.fromFirstOccurrenceOf ("<" + juce::String (pluginUri) + ">", false, false)
                                 .upToFirstOccurrenceOf (" .", false, false);
    EXPECT_TRUE (pluginBlock.contains ("lv2:InstrumentPlugin")) << pluginBlock;
    const auto dsp = juce::File (ZELVORA_LV2_PATH).getChildFile ("dsp.ttl").loadFileAsString();
    EXPECT_TRUE (dsp.contains ("a lv2:InstrumentPlugin"));

    auto* type = lv2().node ("http://www.w3.org/1999/02/22-rdf-syntax-ns#type");
    auto* instrument = lv2().node (LV2_CORE__InstrumentPlugin);
    // Asks the merged model, manifest and description together, which is how lilv presents the
    // plug-in.
    EXPECT_TRUE (lilv_world_ask (lv2().world, lilv_plugin_get_uri (lv2().plugin), type, instrument));
    lilv_node_free (type);
    lilv_node_free (instrument);
}

TEST (Lv2Bundle, NamesItsMaintainerWithoutLocalFileAddresses)
{
    ASSERT_NE (lv2().plugin, nullptr);
    // Each call returns a new node or null. The asserts stop before any null is used, and the
    // nodes are freed at the end.
    auto* name = lilv_plugin_get_author_name (lv2().plugin);
    auto* email = lilv_plugin_get_author_email (lv2().plugin);
    auto* homepage = lilv_plugin_get_author_homepage (lv2().plugin);
    ASSERT_NE (name, nullptr);
    ASSERT_NE (email, nullptr);
    ASSERT_NE (homepage, nullptr);
    EXPECT_STREQ (lilv_node_as_string (name), "Zelvora");
    // Email and homepage are URIs, so their scheme is checked, which rules out a file: path.
    EXPECT_TRUE (juce::String (lilv_node_as_uri (email)).startsWith ("mailto:")) << lilv_node_as_uri (email);
    EXPECT_TRUE (juce::String (lilv_node_as_uri (homepage)).startsWith ("https://")) << lilv_node_as_uri (homepage);
    for (auto* n : { name, email, homepage })
        lilv_node_free (n);
    EXPECT_TRUE (lv2().get (lilv_plugin_get_uri (lv2().plugin), "http://usefulinc.com/ns/doap#description").isNotEmpty());
}

TEST (Lv2Bundle, ListsEveryFactoryPresetByItsProgramName)
{
    ASSERT_NE (lv2().plugin, nullptr);
    auto* presetClass = lv2().node (LV2_PRESETS__Preset);
    // Only the preset URIs are known at first. Loading each preset's own data with
    // lilv_world_load_resource brings its label into the world.
    auto* presets = lilv_plugin_get_related (lv2().plugin, presetClass);
    std::map<juce::String, juce::String> labelByUri;
    LILV_FOREACH (nodes, i, presets)
    {
        const auto* preset = lilv_nodes_get (presets, i);
        lilv_world_load_resource (lv2().world, preset);
        labelByUri[lilv_node_as_uri (preset)] = lv2().get (preset, "http://www.w3.org/2000/01/rdf-schema#label");
    }
    lilv_nodes_free (presets);
    lilv_node_free (presetClass);

    juce::StringArray listed;
    // Labels are listed as preset1, preset2 and so on up to the number found. With 3 presets
    // found, preset1 to preset3 are looked up, and a gap in the numbering adds an empty label that
    // makes the comparison fail.
    for (size_t i = 1; i <= labelByUri.size(); ++i)
        listed.add (labelByUri[juce::String (pluginUri) + ":preset" + juce::String (i)]);
    EXPECT_TRUE (sameProgramsAsTheLibrary (listed)) << listed.joinIntoString (", ");
}

// Groups: one per section and one per effect of the FX web, each parameter port in its own.
TEST (Lv2Bundle, GroupsEachSectionOnce)
{
    ASSERT_NE (lv2().plugin, nullptr);
    auto* type = lv2().node (rdfType);
    auto* groupClass = lv2().node (LV2_PORT_GROUPS__Group);
    auto* parentKey = lv2().node (LV2_PORT_GROUPS__subGroupOf);

    std::map<juce::String, juce::String> parentOf; // group name -> parent group name ("" at the top)
    // Every subject in the world typed pg:Group, whichever file declares it.
    auto* groups = lilv_world_find_nodes (lv2().world, nullptr, type, groupClass);
    LILV_FOREACH (nodes, i, groups)
    {
        const auto* group = lilv_nodes_get (groups, i);
        const auto name = lv2().get (group, LV2_CORE__name);
        auto* parent = lilv_world_get (lv2().world, group, parentKey, nullptr);
        EXPECT_EQ (parentOf.count (name), 0u) << "group named twice: " << name;
        // Groups are keyed by name, so a name used twice fails above. A top-level group maps to an
        // empty parent.
        parentOf[name] = parent != nullptr ? lv2().get (parent, LV2_CORE__name) : juce::String();
        lilv_node_free (parent);
    }
    lilv_nodes_free (groups);
    // The eleven sections and twelve effects listed below make 23, so no other group may exist.
    EXPECT_EQ (parentOf.size(), 23u);
    for (const char* section : { "Oscillators", "Filter", "Amp envelope", "Filter envelope", "Mod", "LFO", "Voice",
                                 "FX web", "Global FX", "Master", "Sequencer" })
        EXPECT_EQ (parentOf.count (section), 1u) << section;
    for (const char* effect : { "Reverb", "Delay", "Distortion", "HalfTime", "StereoWidth", "TimeStretch",
                                "Stutter", "Flanger", "Bitcrush", "FreqShift", "RingMod", "TapeStop" })
        EXPECT_EQ (parentOf[effect], "FX web") << effect;
    for (auto* n : { type, groupClass, parentKey })
        lilv_node_free (n);

    ASSERT_EQ ((int) lv2().parameterPorts.size(), numOurs);
    const std::pair<const char*, const char*> samples[] = {
        { "Gain", "Oscillators" }, { "Unison Voices", "Oscillators" }, { "Cutoff", "Filter" }, { "Res Comp", "Filter" },
        { "Filter Type", "Filter" }, { "Amp Release", "Amp envelope" }, { "Filt Decay", "Filter envelope" },
        { "Accent Amt", "Voice" }, { "PitchShift", "Voice" }, { "LFO Target", "LFO" }, { "Delay Mix", "Global FX" },
        { "FX Enable", "Global FX" }, { "Level", "Mod" }, { "Mod Poly", "Mod" }, { "Master Volume", "Master" },
        { "HP knob mode", "Master" }, { "MIDI Delay", "Sequencer" }, { "FX Delay Division", "Delay" },
        { "FX TapeStop Reserved2", "TapeStop" },
    };
    std::map<juce::String, juce::String> groupOf;
    for (const auto& port : lv2().parameterPorts)
    {
        // Keyed by port name; each sample names a port whose group is fixed.
        groupOf[port.name] = port.group;
        EXPECT_TRUE (port.group.isNotEmpty()) << port.name;
    }
    for (const auto& [name, group] : samples)
        EXPECT_EQ (groupOf[name], group) << name;
}

//==============================================================================
// Every parameter, in host order, is a control input after JUCE's own ports, described as the
// VST3 bundle describes the same parameter: name, group, range, default, steps and their labels,
// and whether hosts may automate it.
TEST (Lv2Bundle, EveryParameterIsAControlPortLikeItsVst3Twin)
{
    ASSERT_NE (lv2().plugin, nullptr);
    Vst3Raw vst3 (juce::File (ZELVORA_VST3_PATH));
    ASSERT_TRUE (vst3.isLoaded());
    const auto infos = vst3.parameters();
    // The VST3 list may be longer. Only its first numOurs entries are compared, position by
    // position with the ports.
    ASSERT_GE ((int) infos.size(), numOurs);
    const auto& ports = lv2().parameterPorts;
    ASSERT_EQ ((int) ports.size(), numOurs);
    // No port follows the parameter ports.
    EXPECT_EQ (lilv_plugin_get_num_ports (lv2().plugin), firstParameterPort + (uint32_t) numOurs);

    auto& units = vst3.unitInfo();
    // Unit IDs mapped to names, for comparing each port's group with its parameter's unit.
    std::map<Steinberg::Vst::UnitID, juce::String> unitNames;
    for (Steinberg::int32 i = 0; i < units.getUnitCount(); ++i)
    {
        Steinberg::Vst::UnitInfo unit {};
        units.getUnitInfo (i, unit);
        unitNames[unit.id] = Vst3Raw::toString (unit.name);
    }
    // A plain value as the VST3 wrapper prints it (the parameter's own text).
    auto plainText = [&vst3] (const ParameterInfo& info, double normalised) {
        return vst3.valueString (info.id, normalised).getFloatValue();
    };

    std::set<juce::String> symbols;
    for (int i = 0; i < numOurs; ++i)
    {
        const auto& port = ports[(size_t) i];
        const auto& info = infos[(size_t) i];
        SCOPED_TRACE (port.name);
        EXPECT_EQ (port.index, firstParameterPort + (uint32_t) i);
        EXPECT_EQ (port.name, Vst3Raw::toString (info.title));
        EXPECT_EQ (port.group, unitNames[info.unitId]);
        // insert returns false for a duplicate, so each symbol must be unique.
        EXPECT_TRUE (symbols.insert (port.symbol).second) << "symbol twice: " << port.symbol;

        const bool automatable = (info.flags & ParameterInfo::kCanAutomate) != 0;
        EXPECT_EQ (port.notAutomatic, ! automatable);
        EXPECT_EQ (port.notOnGUI, ! automatable);

        const bool listed = (info.flags & ParameterInfo::kIsList) != 0;
        EXPECT_EQ (port.enumeration, listed);
        if (listed)
        {
            EXPECT_TRUE (port.integer);
            // A list parameter has stepCount + 1 choices. For stepCount 3, step s is checked at
            // normalised 0, 1/3, 2/3 and 1 against values from minimum to minimum + 3.
            ASSERT_EQ ((int) port.scalePoints.size(), info.stepCount + 1);
            for (int step = 0; step <= info.stepCount; ++step)
            {
                const auto& [label, value] = port.scalePoints[(size_t) step];
                EXPECT_EQ (label, vst3.valueString (info.id, (double) step / info.stepCount)) << "step " << step;
                EXPECT_EQ (value, port.minimum + (float) step) << "step " << step;
            }
            EXPECT_EQ (port.maximum - port.minimum, (float) info.stepCount);
            // A port is toggled only when it is a two-choice list whose first label is "Off".
            EXPECT_EQ (port.toggled, info.stepCount == 1 && port.scalePoints[0].first == "Off");
            // The default is the nearest step: a normalised default of 0.5 with 3 steps gives
            // roundToInt (1.5) = 2, so minimum + 2.
            EXPECT_FLOAT_EQ (port.defaultValue, port.minimum + (float) juce::roundToInt (info.defaultNormalizedValue * info.stepCount));
        }
        else
        {
            EXPECT_TRUE (port.scalePoints.empty());
            EXPECT_FALSE (port.toggled);
            // The printed text has a handful of decimals.
            const auto tolerance = [] (float v) { return 1.0e-3f * juce::jmax (1.0f, std::abs (v)); };
            // The tolerance is 0.1 % of the value with a floor of 0.001, so a maximum of 200 may
            // differ by 0.2.
            EXPECT_NEAR (port.minimum, plainText (info, 0.0), tolerance (port.minimum));
            EXPECT_NEAR (port.maximum, plainText (info, 1.0), tolerance (port.maximum));
            EXPECT_NEAR (port.defaultValue, plainText (info, info.defaultNormalizedValue), tolerance (port.defaultValue));
            // Whole-number controls (voices, bit depth, divisions of the bit crusher) step in ones.
            if (info.stepCount > 0)
                EXPECT_EQ (port.integer, (float) info.stepCount == port.maximum - port.minimum);
        }
    }
}

// What hosts store and automate: the control ports, not patch properties.
TEST (Lv2Bundle, OffersNoPatchProperties)
{
    ASSERT_NE (lv2().plugin, nullptr);
    // LV2_CORE_PREFIX joined with "Parameter" is the lv2:Parameter class URI.
    auto* parameterClass = lv2().node (LV2_CORE_PREFIX "Parameter");
    auto* type = lv2().node (rdfType);
    auto* parameters = lilv_world_find_nodes (lv2().world, nullptr, type, parameterClass);
    // No subject anywhere in the world may be typed lv2:Parameter, and the plug-in may have no
    // patch:writable or patch:readable value.
    EXPECT_EQ (lilv_nodes_size (parameters), 0u);
    lilv_nodes_free (parameters);
    for (const char* key : { LV2_PATCH__writable, LV2_PATCH__readable })
    {
        auto* k = lv2().node (key);
        auto* values = lilv_world_find_nodes (lv2().world, lilv_plugin_get_uri (lv2().plugin), k, nullptr);
        EXPECT_EQ (lilv_nodes_size (values), 0u) << key;
        lilv_nodes_free (values);
        lilv_node_free (k);
    }
    lilv_node_free (parameterClass);
    lilv_node_free (type);
}

// Hosts that apply a preset through its ports (Ardour shows the values it applied) get exactly
// the values the plug-in loads for that program.
TEST (Lv2Bundle, EveryPresetListsThePortValuesItsProgramLoads)
{
    ASSERT_NE (lv2().plugin, nullptr);
    // A separate map used only to read the preset states. Only the float type is compared through
    // it, so its IDs need not match the instance's.
    UridMap ids;
    // One instance serves all the presets; each restoreProgram replaces the previous program.
    Instance instance;
    ASSERT_TRUE (instance.ok());
    // Program numbers start at 0 and preset URIs at 1, so program 0 is compared with preset1.
    for (int program = 0; program < 6; ++program)
    {
        SCOPED_TRACE ("preset" + juce::String (program + 1));
        auto* preset = lv2().node ((juce::String (pluginUri) + ":preset" + juce::String (program + 1)).toRawUTF8());
        lilv_world_load_resource (lv2().world, preset);
        auto* state = lilv_state_new_from_world (lv2().world, &ids.mapFeature, preset);
        lilv_node_free (preset);
        ASSERT_NE (state, nullptr);
        // Only float values count: hosts apply those to control ports.
        struct Listed
        {
            LV2_URID floatType;
            std::map<juce::String, float> values;
        } listed { ids.map (LV2_ATOM__Float), {} };
        // The lambda captures nothing, so it converts to the function pointer lilv expects. The
        // Listed struct reaches it through the data argument.
        lilv_state_emit_port_values (state, [] (const char* symbol, void* data, const void* value, uint32_t size, uint32_t type) {
            auto* l = static_cast<Listed*> (data);
            if (size == sizeof (float) && type == l->floatType)
                l->values[symbol] = *static_cast<const float*> (value);
        }, &listed);
        lilv_state_free (state);

        instance.restoreProgram (program);
        const auto loaded = instance.savedParameters();
        // Every parameter port must have a float value in the preset.
        ASSERT_EQ ((int) listed.values.size(), numOurs);
        // Each parameter ID in the loaded state is looked up among the preset's port symbols, so
        // the two must match. The tolerance is 0.01 % of the value with a floor of 0.0001.
        for (const auto& [id, value] : loaded)
        {
            ASSERT_EQ (listed.values.count (id), 1u) << id;
            EXPECT_NEAR (listed.values[id], value, 1.0e-4f * juce::jmax (1.0f, std::abs (value))) << id;
        }
    }
}
} // namespace
