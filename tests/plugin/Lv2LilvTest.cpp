#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/port-groups/port-groups.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

// The built ZELVORA.lv2 as an LV2 host reads and drives it, through lilv: the bundle's
// description (category, presets, scale points, maintainer) and a running instance that is sent
// patch messages and whose reported values and saved state are read back.
namespace
{
const char* const pluginUri = "urn:zelvora:zelvora";
const std::string statePropertyUri = std::string (pluginUri) + ":StateString";
constexpr double rate = 48000.0;
constexpr int32_t block = 256;
constexpr int numOurs = 132;

class UridMap
{
public:
    LV2_URID map (const char* uri)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        auto it = ids.find (uri);
        if (it == ids.end())
        {
            it = ids.emplace (uri, (LV2_URID) ids.size() + 1).first;
            uris.push_back (uri);
        }
        return it->second;
    }

    const char* unmap (LV2_URID id)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return id >= 1 && id <= uris.size() ? uris[id - 1].c_str() : nullptr;
    }

    LV2_URID_Map mapFeature { this, [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridMap*> (h)->map (uri); } };
    LV2_URID_Unmap unmapFeature { this, [] (LV2_URID_Unmap_Handle h, LV2_URID id) { return static_cast<UridMap*> (h)->unmap (id); } };

private:
    std::mutex mutex;
    std::map<std::string, LV2_URID> ids;
    std::vector<std::string> uris;
};

// The bundle, loaded once.
class Lv2World
{
public:
    Lv2World()
    {
        const juce::File bundle (ZELVORA_LV2_PATH);
        auto* bundleUri = lilv_new_file_uri (world, nullptr, (bundle.getFullPathName() + "/").toRawUTF8());
        lilv_world_load_bundle (world, bundleUri);
        lilv_node_free (bundleUri);
        auto* uri = lilv_new_uri (world, pluginUri);
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
        lilv_node_free (uri);
        // lilv reads dsp.ttl only when the plug-in's data is first asked for; the group and
        // parameter queries go to the world, so load it now, whichever test runs first.
        if (plugin != nullptr)
            lilv_node_free (lilv_plugin_get_name (plugin));
    }

    ~Lv2World() { lilv_world_free (world); }

    LilvNode* node (const char* uri) { return lilv_new_uri (world, uri); }

    // The first value of (subject, predicate, *), as text; empty when there is none.
    juce::String get (const LilvNode* subject, const char* predicate)
    {
        auto* p = node (predicate);
        auto* value = lilv_world_get (world, subject, p, nullptr);
        lilv_node_free (p);
        juce::String text = value != nullptr ? juce::String (lilv_node_as_string (value)) : juce::String();
        lilv_node_free (value);
        return text;
    }

    LilvNode* parameter (const juce::String& id) { return node ((juce::String (pluginUri) + ":" + id).toRawUTF8()); }

    LilvWorld* world = lilv_world_new();
    const LilvPlugin* plugin = nullptr;
};

Lv2World& lv2()
{
    static Lv2World w;
    return w;
}

// One running instance with its ports connected, sent patch:Set messages and read back.
class Instance
{
public:
    Instance()
    {
        features = { &mapFeature, &unmapFeature, &boundedFeature, &optionsFeature, nullptr };
        instance = lilv_plugin_instantiate (lv2().plugin, rate, features.data());
        if (instance == nullptr)
            return;

        auto* audio = lv2().node (LV2_CORE__AudioPort);
        auto* control = lv2().node (LV2_CORE__ControlPort);
        auto* atomPort = lv2().node (LV2_ATOM__AtomPort);
        auto* input = lv2().node (LV2_CORE__InputPort);
        const auto numPorts = lilv_plugin_get_num_ports (lv2().plugin);
        controls.resize (numPorts, 1.0f);
        for (uint32_t i = 0; i < numPorts; ++i)
        {
            const auto* port = lilv_plugin_get_port_by_index (lv2().plugin, i);
            const bool isInput = lilv_port_is_a (lv2().plugin, port, input);
            if (lilv_port_is_a (lv2().plugin, port, audio))
            {
                audioOut.emplace_back ((size_t) block, 0.0f);
                lilv_instance_connect_port (instance, i, audioOut.back().data());
            }
            else if (lilv_port_is_a (lv2().plugin, port, atomPort))
            {
                lilv_instance_connect_port (instance, i, isInput ? (void*) inputBuffer.data() : (void*) outputBuffer.data());
            }
            else if (lilv_port_is_a (lv2().plugin, port, control))
            {
                controls[i] = 0.0f; // not free-wheeling; the latency is written back here
                lilv_instance_connect_port (instance, i, &controls[i]);
            }
        }
        // The enabled port, if any, is the last control input: switch it on.
        for (uint32_t i = numPorts; i-- > 0;)
        {
            const auto* port = lilv_plugin_get_port_by_index (lv2().plugin, i);
            if (lilv_port_is_a (lv2().plugin, port, control) && lilv_port_is_a (lv2().plugin, port, input))
            {
                controls[i] = 1.0f;
                break;
            }
        }
        for (auto* n : { audio, control, atomPort, input })
            lilv_node_free (n);
        lilv_instance_activate (instance);
        state = static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface));
    }

    ~Instance()
    {
        if (instance != nullptr)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
    }

    bool ok() const { return instance != nullptr && state != nullptr; }

    // Runs one block, sending the given parameter values first; returns what the plug-in reported.
    std::map<juce::String, float> run (const std::vector<std::pair<juce::String, float>>& set = {})
    {
        LV2_Atom_Forge forge;
        lv2_atom_forge_init (&forge, &ids.mapFeature);
        lv2_atom_forge_set_buffer (&forge, inputBuffer.data(), inputBuffer.size());
        LV2_Atom_Forge_Frame sequence;
        lv2_atom_forge_sequence_head (&forge, &sequence, 0);
        for (const auto& [id, value] : set)
        {
            LV2_Atom_Forge_Frame object;
            lv2_atom_forge_frame_time (&forge, 0);
            lv2_atom_forge_object (&forge, &object, 0, map (LV2_PATCH__Set));
            lv2_atom_forge_key (&forge, map (LV2_PATCH__property));
            lv2_atom_forge_urid (&forge, map ((juce::String (pluginUri) + ":" + id).toRawUTF8()));
            lv2_atom_forge_key (&forge, map (LV2_PATCH__value));
            lv2_atom_forge_float (&forge, value);
            lv2_atom_forge_pop (&forge, &object);
        }
        lv2_atom_forge_pop (&forge, &sequence);

        auto* out = reinterpret_cast<LV2_Atom_Sequence*> (outputBuffer.data());
        out->atom.type = map (LV2_ATOM__Chunk);
        out->atom.size = (uint32_t) (outputBuffer.size() - sizeof (LV2_Atom));
        lilv_instance_run (instance, (uint32_t) block);

        std::map<juce::String, float> reported;
        const auto prefix = juce::String (pluginUri) + ":";
        LV2_ATOM_SEQUENCE_FOREACH (out, event)
        {
            if (event->body.type != map (LV2_ATOM__Object))
                continue;
            const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
            if (object->body.otype != map (LV2_PATCH__Set))
                continue;
            const LV2_Atom* property = nullptr;
            const LV2_Atom* value = nullptr;
            lv2_atom_object_get (object, map (LV2_PATCH__property), &property, map (LV2_PATCH__value), &value, 0);
            if (property == nullptr || value == nullptr || value->type != map (LV2_ATOM__Float))
                continue;
            const juce::String uri (ids.unmap (reinterpret_cast<const LV2_Atom_URID*> (property)->body));
            reported[uri.fromFirstOccurrenceOf (prefix, false, false)] = reinterpret_cast<const LV2_Atom_Float*> (value)->body;
        }
        return reported;
    }

    // Runs blocks until every parameter has been reported (the first report may come from the
    // plug-in's own message thread a moment after it starts).
    std::map<juce::String, float> runUntilAllReported()
    {
        std::map<juce::String, float> all;
        for (int attempt = 0; attempt < 200 && (int) all.size() < numOurs; ++attempt)
        {
            for (const auto& [id, value] : run())
                all[id] = value;
            juce::Thread::sleep (5);
        }
        return all;
    }

    // The plug-in's saved state: its session document's parameter values by identifier.
    std::map<juce::String, float> savedParameters()
    {
        saved.clear();
        state->save (lilv_instance_get_handle (instance), &Instance::store, this, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features.data());
        juce::MemoryBlock block;
        block.fromBase64Encoding (juce::String (saved[map (statePropertyUri.c_str())].c_str()));
        std::map<juce::String, float> values;
        if (auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize()))
            if (auto* params = xml->getChildByName ("PARAMS"))
                for (auto* p : params->getChildIterator())
                    values[p->getStringAttribute ("id")] = (float) p->getDoubleAttribute ("value");
        return values;
    }

    std::string savedStateString() { savedParameters(); return saved[map (statePropertyUri.c_str())]; }

    // Restores a saved state string, or a program the way a host loads one of the bundle's presets.
    void restore (const std::string& stateString) { retrieveKey = map (statePropertyUri.c_str()); retrieveText = stateString; callRestore(); }
    void restoreProgram (int32_t program) { retrieveKey = map ((std::string (pluginUri) + ":Program").c_str()); retrieveProgram = program; callRestore(); }

    LV2_URID map (const char* uri) { return ids.map (uri); }

private:
    void callRestore()
    {
        state->restore (lilv_instance_get_handle (instance), &Instance::retrieve, this, 0, features.data());
    }

    static LV2_State_Status store (LV2_State_Handle h, uint32_t key, const void* value, size_t size, uint32_t, uint32_t)
    {
        auto* self = static_cast<Instance*> (h);
        self->saved[key] = std::string (static_cast<const char*> (value), size > 0 ? size - 1 : 0);
        return LV2_STATE_SUCCESS;
    }

    static const void* retrieve (LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags)
    {
        auto* self = static_cast<Instance*> (h);
        *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        if (key != self->retrieveKey)
            return nullptr;
        if (key == self->map ((std::string (pluginUri) + ":Program").c_str()))
        {
            *size = sizeof (int32_t);
            *type = self->map (LV2_ATOM__Int);
            return &self->retrieveProgram;
        }
        *size = self->retrieveText.size() + 1;
        *type = self->map (LV2_ATOM__String);
        return self->retrieveText.c_str();
    }

    UridMap ids;
    int32_t maxBlock = block;
    LV2_Options_Option options[2] {
        { LV2_OPTIONS_INSTANCE, 0, ids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), ids.map (LV2_ATOM__Int), &maxBlock },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    LV2_Feature mapFeature { LV2_URID__map, &ids.mapFeature };
    LV2_Feature unmapFeature { LV2_URID__unmap, &ids.unmapFeature };
    LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    LV2_Feature optionsFeature { LV2_OPTIONS__options, options };
    std::vector<const LV2_Feature*> features;

    LilvInstance* instance = nullptr;
    const LV2_State_Interface* state = nullptr;
    std::vector<std::vector<float>> audioOut;
    std::vector<float> controls;
    alignas (8) std::array<uint8_t, 65536> inputBuffer {};
    alignas (8) std::array<uint8_t, 262144> outputBuffer {};

    std::map<uint32_t, std::string> saved;
    uint32_t retrieveKey = 0;
    std::string retrieveText;
    int32_t retrieveProgram = 0;
};

//==============================================================================
TEST (Lv2Bundle, IsAnInstrumentWhereHostsLook)
{
    ASSERT_NE (lv2().plugin, nullptr);
    // lilv merges the manifest with the description; the manifest alone must say it too, since
    // some hosts read only the manifest to sort their plug-in lists.
    const auto manifest = juce::File (ZELVORA_LV2_PATH).getChildFile ("manifest.ttl").loadFileAsString();
    const auto pluginBlock = manifest.fromFirstOccurrenceOf ("<" + juce::String (pluginUri) + ">", false, false)
                                 .upToFirstOccurrenceOf (" .", false, false);
    EXPECT_TRUE (pluginBlock.contains ("lv2:InstrumentPlugin")) << pluginBlock;
    const auto dsp = juce::File (ZELVORA_LV2_PATH).getChildFile ("dsp.ttl").loadFileAsString();
    EXPECT_TRUE (dsp.contains ("a lv2:InstrumentPlugin"));

    auto* type = lv2().node ("http://www.w3.org/1999/02/22-rdf-syntax-ns#type");
    auto* instrument = lv2().node (LV2_CORE__InstrumentPlugin);
    EXPECT_TRUE (lilv_world_ask (lv2().world, lilv_plugin_get_uri (lv2().plugin), type, instrument));
    lilv_node_free (type);
    lilv_node_free (instrument);
}

TEST (Lv2Bundle, NamesItsMaintainerWithoutLocalFileAddresses)
{
    ASSERT_NE (lv2().plugin, nullptr);
    auto* name = lilv_plugin_get_author_name (lv2().plugin);
    auto* email = lilv_plugin_get_author_email (lv2().plugin);
    auto* homepage = lilv_plugin_get_author_homepage (lv2().plugin);
    ASSERT_NE (name, nullptr);
    ASSERT_NE (email, nullptr);
    ASSERT_NE (homepage, nullptr);
    EXPECT_STREQ (lilv_node_as_string (name), "Zelvora");
    EXPECT_TRUE (juce::String (lilv_node_as_uri (email)).startsWith ("mailto:")) << lilv_node_as_uri (email);
    EXPECT_TRUE (juce::String (lilv_node_as_uri (homepage)).startsWith ("https://")) << lilv_node_as_uri (homepage);
    for (auto* n : { name, email, homepage })
        lilv_node_free (n);
    EXPECT_TRUE (lv2().get (lilv_plugin_get_uri (lv2().plugin), "http://usefulinc.com/ns/doap#description").isNotEmpty());
}

TEST (Lv2Bundle, ListsTheSixFactoryPresetsByName)
{
    ASSERT_NE (lv2().plugin, nullptr);
    auto* presetClass = lv2().node (LV2_PRESETS__Preset);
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

    const char* expected[] = { "Init (Zero)", "Twang Bass", "Super Lead", "Zelvora I", "ZelvoraSeq I", "ZelvoraSeq II" };
    ASSERT_EQ (labelByUri.size(), 6u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (labelByUri[juce::String (pluginUri) + ":preset" + juce::String (i + 1)], expected[i]) << i;
}

// Groups: one per section and one per effect of the FX web, each parameter in its own.
TEST (Lv2Bundle, GroupsEachSectionOnce)
{
    ASSERT_NE (lv2().plugin, nullptr);
    auto* type = lv2().node ("http://www.w3.org/1999/02/22-rdf-syntax-ns#type");
    auto* groupClass = lv2().node (LV2_PORT_GROUPS__Group);
    auto* parameterClass = lv2().node (LV2_CORE_PREFIX "Parameter");
    auto* groupKey = lv2().node (LV2_PORT_GROUPS__group);
    auto* parentKey = lv2().node (LV2_PORT_GROUPS__subGroupOf);

    std::map<juce::String, juce::String> parentOf; // group name -> parent group name ("" at the top)
    auto* groups = lilv_world_find_nodes (lv2().world, nullptr, type, groupClass);
    LILV_FOREACH (nodes, i, groups)
    {
        const auto* group = lilv_nodes_get (groups, i);
        const auto name = lv2().get (group, LV2_CORE__name);
        auto* parent = lilv_world_get (lv2().world, group, parentKey, nullptr);
        EXPECT_EQ (parentOf.count (name), 0u) << "group named twice: " << name;
        parentOf[name] = parent != nullptr ? lv2().get (parent, LV2_CORE__name) : juce::String();
        lilv_node_free (parent);
    }
    lilv_nodes_free (groups);
    EXPECT_EQ (parentOf.size(), 23u);
    for (const char* section : { "Oscillators", "Filter", "Amp envelope", "Filter envelope", "Mod", "LFO", "Voice",
                                 "FX web", "Global FX", "Master", "Sequencer" })
        EXPECT_EQ (parentOf.count (section), 1u) << section;
    for (const char* effect : { "Reverb", "Delay", "Distortion", "HalfTime", "StereoWidth", "TimeStretch",
                                "Stutter", "Flanger", "Bitcrush", "FreqShift", "RingMod", "TapeStop" })
        EXPECT_EQ (parentOf[effect], "FX web") << effect;

    std::map<juce::String, juce::String> groupOf; // parameter label -> group name
    auto* parameters = lilv_world_find_nodes (lv2().world, nullptr, type, parameterClass);
    LILV_FOREACH (nodes, i, parameters)
    {
        const auto* parameter = lilv_nodes_get (parameters, i);
        auto* group = lilv_world_get (lv2().world, parameter, groupKey, nullptr);
        groupOf[lv2().get (parameter, "http://www.w3.org/2000/01/rdf-schema#label")]
            = group != nullptr ? lv2().get (group, LV2_CORE__name) : juce::String();
        lilv_node_free (group);
    }
    lilv_nodes_free (parameters);
    EXPECT_EQ ((int) groupOf.size(), numOurs);
    const std::pair<const char*, const char*> samples[] = {
        { "Gain", "Oscillators" }, { "Unison Voices", "Oscillators" }, { "Cutoff", "Filter" }, { "Res Comp", "Filter" },
        { "Filter Type", "Filter" }, { "Amp Release", "Amp envelope" }, { "Filt Decay", "Filter envelope" },
        { "Accent Amt", "Voice" }, { "PitchShift", "Voice" }, { "LFO Target", "LFO" }, { "Delay Mix", "Global FX" },
        { "FX Enable", "Global FX" }, { "Level", "Mod" }, { "Mod Poly", "Mod" }, { "Master Volume", "Master" },
        { "HP knob mode", "Master" }, { "MIDI Delay", "Sequencer" }, { "FX Delay Division", "Delay" },
        { "FX TapeStop Reserved2", "TapeStop" },
    };
    for (const auto& [label, group] : samples)
        EXPECT_EQ (groupOf[label], group) << label;
    for (const auto& [label, group] : groupOf)
        EXPECT_TRUE (group.isNotEmpty()) << label;

    for (auto* n : { type, groupClass, parameterClass, groupKey, parentKey })
        lilv_node_free (n);
}

//==============================================================================
// Each listed scale point, sent as a host sends it, selects the step its label names.
TEST (Lv2Instance, EveryScalePointSelectsItsLabel)
{
    const std::pair<const char*, juce::StringArray> rows[] = {
        { "osc1Wave", { "Sine", "Saw", "Square", "Triangle", "Noise", "Sub", "PWM" } },
        { "osc2Wave", { "Sine", "Saw", "Square", "Triangle", "Noise", "Sub", "PWM" } },
        { "lfoWave", { "Sine", "Triangle", "Saw", "Square", "S&H" } },
        { "lfoDest", { "Off", "Pitch", "Cutoff", "PWM" } },
        { "lfoTarget", { "Off", "Pitch", "Cutoff", "PWM" } },
        { "fxEnabled", { "Off", "On" } },
        { "modWaveform", { "Sine", "Triangle", "Saw", "Square", "S&H" } },
        { "modDestination", { "Amp", "Pan", "Pitch", "Cutoff" } },
        { "filterType", { "LowPass", "HighPass", "BandPass", "Notch" } },
        { "oscSync", { "Off", "On" } },
        { "lpKnobMonoStereoMode", { "Low Pass", "Mono Low Band" } },
        { "hpKnobMonoStereoMode", { "High Pass", "Mono High Band" } },
        { "fx1_p1", { "1/1", "1/2", "1/4", "1/8", "1/16", "1/32", "1/4T" } },
        { "fx2_p2", { "Soft", "Hard", "Fold", "Rectify" } },
        { "fx9_p1", { "Up", "Down", "Both" } },
        { "fx10_p1", { "Sine", "Triangle", "Saw", "Square" } },
        { "fx11_p1", { "Exponential", "Linear", "Logarithmic" } },
        { "modDestB", { "Off", "Amp", "Pan", "Pitch", "Cutoff" } },
        { "modSync", { "Off", "On" } },
        { "modPoly", { "Off", "On" } },
    };

    ASSERT_NE (lv2().plugin, nullptr);
    Instance instance;
    ASSERT_TRUE (instance.ok());
    auto* scalePointKey = lv2().node (LV2_CORE__scalePoint);
    auto* labelKey = lv2().node ("http://www.w3.org/2000/01/rdf-schema#label");
    auto* valueKey = lv2().node ("http://www.w3.org/1999/02/22-rdf-syntax-ns#value");
    for (const auto& [id, labels] : rows)
    {
        SCOPED_TRACE (id);
        auto* subject = lv2().parameter (id);
        auto* points = lilv_world_find_nodes (lv2().world, subject, scalePointKey, nullptr);
        EXPECT_EQ ((int) lilv_nodes_size (points), labels.size());
        LILV_FOREACH (nodes, i, points)
        {
            const auto* point = lilv_nodes_get (points, i);
            auto* label = lilv_world_get (lv2().world, point, labelKey, nullptr);
            auto* value = lilv_world_get (lv2().world, point, valueKey, nullptr);
            ASSERT_TRUE (label != nullptr && value != nullptr);
            const juce::String text (lilv_node_as_string (label));
            const float sent = lilv_node_as_float (value);
            instance.run ({ { id, sent } });
            const float stored = instance.savedParameters()[id];
            EXPECT_EQ (labels[juce::roundToInt (stored)], text) << "sent " << sent;
            lilv_node_free (label);
            lilv_node_free (value);
        }
        lilv_nodes_free (points);
        lilv_node_free (subject);
    }
    for (auto* n : { scalePointKey, labelKey, valueKey })
        lilv_node_free (n);
}

// A host learns values only from the plug-in's reports: after insert, after restoring a session
// and after loading a preset it must hear every parameter at the value the plug-in plays.
TEST (Lv2Instance, ReportsEveryValueAfterInsertRestoreAndPreset)
{
    ASSERT_NE (lv2().plugin, nullptr);
    std::string session;
    {
        Instance inserted;
        ASSERT_TRUE (inserted.ok());
        const auto reported = inserted.runUntilAllReported();
        ASSERT_EQ ((int) reported.size(), numOurs);
        for (const auto& [id, value] : reported)
        {
            auto* subject = lv2().parameter (id);
            EXPECT_NEAR (value, lv2().get (subject, LV2_CORE__default).getFloatValue(), 1e-3f) << id;
            lilv_node_free (subject);
        }
        EXPECT_NEAR (reported.at ("cutoff"), 20.0f, 1e-3f);

        inserted.run ({ { "cutoff", 1234.0f }, { "osc1Wave", 3.0f }, { "fx1_p1", 5.0f }, { "masterVolume", 80.0f } });
        session = inserted.savedStateString();
        ASSERT_FALSE (session.empty());
    }

    Instance restored;
    ASSERT_TRUE (restored.ok());
    restored.runUntilAllReported();
    restored.restore (session);
    const auto afterRestore = restored.runUntilAllReported();
    const auto stored = restored.savedParameters();
    ASSERT_EQ ((int) afterRestore.size(), numOurs);
    for (const auto& [id, value] : stored)
    {
        ASSERT_EQ (afterRestore.count (id), 1u) << id;
        EXPECT_NEAR (afterRestore.at (id), value, 1e-3f * juce::jmax (1.0f, std::abs (value))) << id;
    }
    EXPECT_NEAR (afterRestore.at ("cutoff"), 1234.0f, 0.5f);
    EXPECT_FLOAT_EQ (afterRestore.at ("fx1_p1"), 5.0f);

    // "Twang Bass", loaded the way a host loads the bundle's second preset.
    restored.restoreProgram (1);
    const auto afterPreset = restored.runUntilAllReported();
    ASSERT_EQ ((int) afterPreset.size(), numOurs);
    EXPECT_NEAR (afterPreset.at ("cutoff"), 308.364f, 0.01f);
    EXPECT_FLOAT_EQ (afterPreset.at ("osc1Wave"), 3.0f);
    EXPECT_FLOAT_EQ (afterPreset.at ("resonance"), 12.0f);
}
}
