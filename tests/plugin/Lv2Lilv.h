/*
 * Drives the built LV2 bundle as a host would, through lilv. A single shared Lv2World, reached
 * through lv2(), loads the bundle once and reads the description of each parameter port. Instance
 * objects then instantiate the plug-in from that world, connect every port to buffers they own,
 * and run it one block at a time. Each Instance owns a UridMap that both it and the plug-in map
 * URIs through, so the atom events it writes and reads and the state keys it saves and restores
 * share the same IDs.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/port-groups/port-groups.h>
#include <lv2/port-props/port-props.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

#include <array>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// The built ZELVORA.lv2 as an LV2 host reads and drives it, through lilv: the bundle's
// description and running instances whose ports are written, whose output is read and whose
// state is saved and restored.
namespace lv2test
{
// State keys and preset URIs are built by appending to this URI, such as ":StateString",
// ":Program" and ":preset1".
inline const char* const pluginUri = "urn:zelvora:zelvora";
inline const std::string statePropertyUri = std::string (pluginUri) + ":StateString";
// The sample rate passed to instantiate. block is the frame count of every run, the length of each
// audio buffer and the maximum block length offered in the options.
constexpr double rate = 48000.0;
constexpr int32_t block = 256;
// The number of parameter ports the tests expect after JUCE's own ports.
constexpr int numOurs = 132;
// JUCE's own ports come first: audio out 1 and 2, atom in and out, latency, free-wheeling, enabled.
constexpr uint32_t firstParameterPort = 7;

// Full URIs for vocabulary terms that have no LV2 header macro.
inline const char* const rdfsLabel = "http://www.w3.org/2000/01/rdf-schema#label";
inline const char* const rdfValue = "http://www.w3.org/1999/02/22-rdf-syntax-ns#value";
inline const char* const rdfType = "http://www.w3.org/1999/02/22-rdf-syntax-ns#type";

// Maps URIs to LV2_URID numbers and back, for the host and for the plug-in through the two feature
// structs. Both directions lock the same mutex, so plug-in threads may call them.
class UridMap
{
public:
    LV2_URID map (const char* uri)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        auto it = ids.find (uri);
        if (it == ids.end())
        {
            // IDs are handed out densely from 1 in first-seen order, since 0 is not a valid URID.
            // The first URI gets ids.size() + 1 = 1 and its text goes to uris[0], so uris[id - 1]
            // holds the URI for each id.
            it = ids.emplace (uri, (LV2_URID) ids.size() + 1).first;
            uris.push_back (uri);
        }
        return it->second;
    }

    const char* unmap (LV2_URID id)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        // Returns nullptr for 0 or for any ID never handed out.
        return id >= 1 && id <= uris.size() ? uris[id - 1].c_str() : nullptr;
    }

    // Both feature structs carry this as their handle, so a UridMap must stay at the same address
    // while anything holds these structs.
    LV2_URID_Map mapFeature { this, [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridMap*> (h)->map (uri); } };
    LV2_URID_Unmap unmapFeature { this, [] (LV2_URID_Unmap_Handle h, LV2_URID id) { return static_cast<UridMap*> (h)->unmap (id); } };

private:
    std::mutex mutex;
    std::map<std::string, LV2_URID> ids;
    std::vector<std::string> uris;
};

// One parameter port as the bundle describes it.
struct ParameterPort
{
    uint32_t index = 0;
    juce::String symbol, name, group;
    float defaultValue = 0.0f, minimum = 0.0f, maximum = 0.0f;
    bool integer = false, enumeration = false, toggled = false, notAutomatic = false, notOnGUI = false;
    std::vector<std::pair<juce::String, float>> scalePoints; // label, value; in value order
};

// The bundle, loaded once.
class Lv2World
{
public:
    // world is created by its member initializer before this body runs, so the bundle loads into
    // it here. The trailing slash makes the bundle URI a directory URI, as lilv_world_load_bundle
    // expects. If the plug-in URI is not in the bundle, plugin stays nullptr and no ports are
    // read; each test checks for that first.
    Lv2World()
    {
        const juce::File bundle (ZELVORA_LV2_PATH);
        auto* bundleUri = lilv_new_file_uri (world, nullptr, (bundle.getFullPathName() + "/").toRawUTF8());
        lilv_world_load_bundle (world, bundleUri);
        lilv_node_free (bundleUri);
        auto* uri = lilv_new_uri (world, pluginUri);
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
        lilv_node_free (uri);
        // lilv reads dsp.ttl only when the plug-in's data is first asked for; the group queries
        // go to the world, so load it now, whichever test runs first.
        if (plugin != nullptr)
        {
            lilv_node_free (lilv_plugin_get_name (plugin));
            readParameterPorts();
        }
    }

    // Frees the world together with the plug-in data it owns, so plugin is invalid afterwards.
    ~Lv2World() { lilv_world_free (world); }

    // Returns a new node that the caller must free with lilv_node_free.
    LilvNode* node (const char* uri) { return lilv_new_uri (world, uri); }

    // The first value of (subject, predicate, *), as text; empty when there is none.
    juce::String get (const LilvNode* subject, const char* predicate)
    {
        // The predicate node is only needed for the lookup. The value node is freed once its text
        // has been copied into the juce::String.
        auto* p = node (predicate);
        auto* value = lilv_world_get (world, subject, p, nullptr);
        lilv_node_free (p);
        juce::String text = value != nullptr ? juce::String (lilv_node_as_string (value)) : juce::String();
        lilv_node_free (value);
        return text;
    }

    // A linear search by symbol. The pointer points into parameterPorts, which is filled only in
    // the constructor, so it stays valid for the world's lifetime. Returns nullptr for a symbol
    // that is not a parameter port, such as JUCE's "enabled".
    const ParameterPort* port (const juce::String& symbol) const
    {
        for (const auto& p : parameterPorts)
            if (p.symbol == symbol)
                return &p;
        return nullptr;
    }

    // Declared before plugin and parameterPorts, so it exists before anything uses it.
    LilvWorld* world = lilv_world_new();
    const LilvPlugin* plugin = nullptr;
    std::vector<ParameterPort> parameterPorts; // the control inputs after JUCE's own, in index order

private:
    // Adds one entry for each port from firstParameterPort on that is both a control port and an
    // input port, in index order. The query nodes built first are freed at the end.
    void readParameterPorts()
    {
        auto* control = node (LV2_CORE__ControlPort);
        auto* input = node (LV2_CORE__InputPort);
        auto* groupKey = node (LV2_PORT_GROUPS__group);
        auto* nameKey = node (LV2_CORE__name);
        std::map<const char*, LilvNode*> properties {
            { LV2_CORE__integer, node (LV2_CORE__integer) }, { LV2_CORE__enumeration, node (LV2_CORE__enumeration) },
            { LV2_CORE__toggled, node (LV2_CORE__toggled) }, { LV2_PORT_PROPS__notAutomatic, node (LV2_PORT_PROPS__notAutomatic) },
            { LV2_PORT_PROPS__notOnGUI, node (LV2_PORT_PROPS__notOnGUI) },
        };
        for (uint32_t i = firstParameterPort; i < lilv_plugin_get_num_ports (plugin); ++i)
        {
            const auto* p = lilv_plugin_get_port_by_index (plugin, i);
            // A port that is not a control input is skipped and gets no entry.
            if (! lilv_port_is_a (plugin, p, control) || ! lilv_port_is_a (plugin, p, input))
                continue;
            ParameterPort port;
            port.index = i;
            // The symbol node belongs to the port and is not freed, unlike the name node below,
            // which lilv returns as a new node.
            port.symbol = lilv_node_as_string (lilv_port_get_symbol (plugin, p));
            auto* name = lilv_port_get_name (plugin, p);
            port.name = lilv_node_as_string (name);
            lilv_node_free (name);
            LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
            // lilv returns new nodes for whichever of default, minimum and maximum are given, and
            // null for the rest.
            lilv_port_get_range (plugin, p, &def, &min, &max);
            // A missing value is stored as -12345.0f rather than left at the field's 0.
            port.defaultValue = def != nullptr ? lilv_node_as_float (def) : -12345.0f;
            port.minimum = min != nullptr ? lilv_node_as_float (min) : -12345.0f;
            port.maximum = max != nullptr ? lilv_node_as_float (max) : -12345.0f;
            for (auto* n : { def, min, max })
                lilv_node_free (n);
            port.integer = lilv_port_has_property (plugin, p, properties[LV2_CORE__integer]);
            port.enumeration = lilv_port_has_property (plugin, p, properties[LV2_CORE__enumeration]);
            port.toggled = lilv_port_has_property (plugin, p, properties[LV2_CORE__toggled]);
            port.notAutomatic = lilv_port_has_property (plugin, p, properties[LV2_PORT_PROPS__notAutomatic]);
            port.notOnGUI = lilv_port_has_property (plugin, p, properties[LV2_PORT_PROPS__notOnGUI]);
            // The group is a node, so its name takes a second lookup on the world. A port with no
            // group, or a group with no lv2:name, keeps an empty group.
            if (auto* group = lilv_port_get (plugin, p, groupKey))
            {
                if (auto* groupName = lilv_world_get (world, group, nameKey, nullptr))
                {
                    port.group = lilv_node_as_string (groupName);
                    lilv_node_free (groupName);
                }
                lilv_node_free (group);
            }
            if (auto* points = lilv_port_get_scale_points (plugin, p))
            {
                LILV_FOREACH (scale_points, s, points)
                {
                    const auto* point = lilv_scale_points_get (points, s);
                    // The label and value nodes belong to the scale point and are not freed.
                    port.scalePoints.emplace_back (lilv_node_as_string (lilv_scale_point_get_label (point)),
                                                   lilv_node_as_float (lilv_scale_point_get_value (point)));
                }
                lilv_scale_points_free (points);
                // Sorted by value: points with values 2, 0 and 1 end up as 0, 1, 2, so
                // scalePoints[s] holds the s-th smallest value.
                std::sort (port.scalePoints.begin(), port.scalePoints.end(),
                           [] (const auto& a, const auto& b) { return a.second < b.second; });
            }
            parameterPorts.push_back (port);
        }
        for (auto* n : { control, input, groupKey, nameKey })
            lilv_node_free (n);
        for (auto& [uri, n] : properties)
            lilv_node_free (n);
    }
};

// Every caller shares one Lv2World, built on the first call. C++ runs that construction once even
// with concurrent callers, and the world is freed at program exit.
inline Lv2World& lv2()
{
    static Lv2World w;
    return w;
}

// A host's transport report (time:Position), with the fields Ardour sends: it has no time:beat.
struct TimePosition
{
    int64_t frame = 0;
    float speed = 1.0f;
    int64_t bar = 0;         // from 0
    float barBeat = 0.0f;    // beats into the bar
    int32_t beatUnit = 4;
    float beatsPerBar = 4.0f;
    float beatsPerMinute = 120.0f;
    uint32_t offset = 0;     // the frame of the block it is sent at
};

// One running instance with every port connected. The parameter ports start at their defaults,
// as a host that has restored nothing starts them; a test writes them as a host does.
class Instance
{
public:
    // features must point at the feature members, so it is filled here, and the forge maps through
    // ids before any atom is written. If instantiation fails, the constructor returns with nothing
    // connected and ok() stays false. Each audio port gets its own block-long buffer. Input atom
    // ports share inputBuffer and the other atom ports share outputBuffer. Each control port uses
    // the slot of controls at its own port index.
    Instance()
    {
        // Null-terminated, as an LV2 feature array must be.
        features = { &mapFeature, &unmapFeature, &boundedFeature, &optionsFeature, nullptr };
        lv2_atom_forge_init (&forge, &ids.mapFeature);
        instance = lilv_plugin_instantiate (lv2().plugin, rate, features.data());
        if (instance == nullptr)
            return;

        auto* audio = lv2().node (LV2_CORE__AudioPort);
        auto* control = lv2().node (LV2_CORE__ControlPort);
        auto* atomPort = lv2().node (LV2_ATOM__AtomPort);
        auto* input = lv2().node (LV2_CORE__InputPort);
        const auto numPorts = lilv_plugin_get_num_ports (lv2().plugin);
        // Sized once for every port before any is connected. Each control port holds &controls[i],
        // so the vector must never grow afterwards.
        controls.resize (numPorts, 0.0f);
        for (uint32_t i = 0; i < numPorts; ++i)
        {
            const auto* port = lilv_plugin_get_port_by_index (lv2().plugin, i);
            const bool isInput = lilv_port_is_a (lv2().plugin, port, input);
            if (lilv_port_is_a (lv2().plugin, port, audio))
            {
                // Every audio port is treated as an output. Adding inner vectors moves the
                // existing ones without moving their buffers, so the pointers already connected
                // stay valid.
                audioOut.emplace_back ((size_t) block, 0.0f);
                lilv_instance_connect_port (instance, i, audioOut.back().data());
            }
            else if (lilv_port_is_a (lv2().plugin, port, atomPort))
            {
                lilv_instance_connect_port (instance, i, isInput ? (void*) inputBuffer.data() : (void*) outputBuffer.data());
            }
            else if (lilv_port_is_a (lv2().plugin, port, control))
            {
                const juce::String symbol (lilv_node_as_string (lilv_port_get_symbol (lv2().plugin, port)));
                // symbols covers every control port, JUCE's included, so port() can reach each
                // one.
                symbols[symbol] = i;
                // "enabled" starts at 1 and each parameter port at its described default. The
                // other control ports start at 0.
                if (symbol == "enabled")
                    controls[i] = 1.0f;
                else if (const auto* p = lv2().port (symbol))
                    controls[i] = p->defaultValue;
                lilv_instance_connect_port (instance, i, &controls[i]);
            }
        }
        for (auto* n : { audio, control, atomPort, input })
            lilv_node_free (n);
        lilv_instance_activate (instance);
        midiOut.reserve (maxMidiOut);
        // Null when the plug-in offers no state interface; ok() then reports false.
        state = static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface));
    }

    // Deactivates before freeing, matching the activate in the constructor. A failed instantiation
    // has nothing to release.
    ~Instance()
    {
        if (instance != nullptr)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
    }

    // state is required as well, since the save and restore calls go through it.
    bool ok() const { return instance != nullptr && state != nullptr; }

    // The parameter port with this symbol, as the host holds it.
    float& port (const juce::String& symbol) { return controls.at (symbols.at (symbol)); }

    // Runs one block with the given MIDI messages at its start and, when given, a transport
    // report; returns the number of patch:Set messages the plug-in sent.
    int run (const std::vector<juce::MidiMessage>& midi = {}, const TimePosition* position = nullptr)
    {
        // The input sequence is rebuilt from the start of inputBuffer every block, so no event
        // carries over from the previous run. Time unit 0 means frame times.
        lv2_atom_forge_set_buffer (&forge, inputBuffer.data(), inputBuffer.size());
        LV2_Atom_Forge_Frame sequence;
        lv2_atom_forge_sequence_head (&forge, &sequence, 0);
        // A sequence's events must be in time order. MIDI always sits at frame 0, so a report at
        // frame 0 goes before it and one at a later frame goes after it.
        if (position != nullptr && position->offset == 0)
            writePosition (*position);
        for (const auto& message : midi)
        {
            lv2_atom_forge_frame_time (&forge, 0);
            // Each MIDI event is an atom header typed midi:MidiEvent, followed by the raw message
            // bytes.
            lv2_atom_forge_atom (&forge, (uint32_t) message.getRawDataSize(), midiEvent);
            lv2_atom_forge_write (&forge, message.getRawData(), (uint32_t) message.getRawDataSize());
        }
        if (position != nullptr && position->offset > 0)
            writePosition (*position);
        lv2_atom_forge_pop (&forge, &sequence);

        auto* out = reinterpret_cast<LV2_Atom_Sequence*> (outputBuffer.data());
        // Before each run the output port is handed over as an empty Chunk whose size is the whole
        // buffer less the atom header, which is how an LV2 host declares output space. The plug-in
        // replaces it with its own sequence.
        out->atom.type = atomChunk;
        out->atom.size = (uint32_t) (outputBuffer.size() - sizeof (LV2_Atom));
        lilv_instance_run (instance, (uint32_t) block);

        int patchSets = 0;
        midiOut.clear();
        // Events are read in place from outputBuffer. MIDI is copied out with its frame up to the
        // reserved capacity; any further messages in that block are dropped.
        LV2_ATOM_SEQUENCE_FOREACH (out, event)
        {
            if (event->body.type == atomObject
                && reinterpret_cast<const LV2_Atom_Object*> (&event->body)->body.otype == patchSet)
                ++patchSets;
            if (event->body.type == midiEvent && midiOut.size() < midiOut.capacity())
                midiOut.push_back ({ (int) event->time.frames,
                                     juce::MidiMessage (LV2_ATOM_BODY_CONST (&event->body), (int) event->body.size) });
        }
        return patchSets;
    }

    // A count of 0 or less runs nothing.
    void runBlocks (int count)
    {
        for (int i = 0; i < count; ++i)
            run();
    }

    // The plug-in's saved state: its session document's parameter values by identifier.
    std::map<juce::String, float> savedParameters()
    {
        // saved is cleared first so only this save's properties remain, keyed by URID through
        // store. The state-string property is base64 text of JUCE's binary XML and is decoded
        // here. Each PARAMS child adds its id and value. A missing property, unreadable data or no
        // PARAMS element gives an empty map.
        saved.clear();
        state->save (lilv_instance_get_handle (instance), &Instance::store, this, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features.data());
        juce::MemoryBlock data;
        data.fromBase64Encoding (juce::String (saved[map (statePropertyUri.c_str())].c_str()));
        std::map<juce::String, float> values;
        if (auto xml = juce::AudioProcessor::getXmlFromBinary (data.getData(), (int) data.getSize()))
            if (auto* params = xml->getChildByName ("PARAMS"))
                for (auto* p : params->getChildIterator())
                    values[p->getStringAttribute ("id")] = (float) p->getDoubleAttribute ("value");
        return values;
    }

    // Everything the plug-in saves, by property.
    using State = std::map<std::string, std::string>;
    State savedState()
    {
        // Called only to fill saved. Each URID key is then turned back into its URI through ids,
        // which the plug-in mapped it with.
        savedParameters();
        State result;
        for (const auto& [key, value] : saved)
            result[ids.unmap (key)] = value;
        return result;
    }

    // Restores a saved state, or a program the way a host loads one of the bundle's presets.
    void restore (const State& stateToRestore) { retrieveProgram = -1; restoring = stateToRestore; callRestore(); }
    void restoreProgram (int32_t program) { restoring.clear(); retrieveProgram = program; callRestore(); }

    LV2_URID map (const char* uri) { return ids.map (uri); }
    LilvInstance* get() { return instance; }
    // The URID map feature, for callers that pass it on to lilv.
    const LV2_Feature* urid() const { return &mapFeature; }
    // The last block's output, channel 0 (left) or 1.
    const std::vector<float>& output (int channel) const { return audioOut.at ((size_t) channel); }
    // The MIDI messages the last block sent on the output port, at their frames.
    const std::vector<std::pair<int, juce::MidiMessage>>& outputMidi() const { return midiOut; }

private:
    // Writes one time:Position object at p.offset. The caller must place it in time order with the
    // rest of the sequence.
    void writePosition (const TimePosition& p)
    {
        lv2_atom_forge_frame_time (&forge, p.offset);
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_object (&forge, &object, 0, timePosition);
        lv2_atom_forge_key (&forge, timeFrame);
        lv2_atom_forge_long (&forge, p.frame);
        lv2_atom_forge_key (&forge, timeSpeed);
        lv2_atom_forge_float (&forge, p.speed);
        lv2_atom_forge_key (&forge, timeBarBeat);
        lv2_atom_forge_float (&forge, p.barBeat);
        lv2_atom_forge_key (&forge, timeBar);
        lv2_atom_forge_long (&forge, p.bar);
        lv2_atom_forge_key (&forge, timeBeatUnit);
        lv2_atom_forge_int (&forge, p.beatUnit);
        lv2_atom_forge_key (&forge, timeBeatsPerBar);
        lv2_atom_forge_float (&forge, p.beatsPerBar);
        lv2_atom_forge_key (&forge, timeBeatsPerMinute);
        lv2_atom_forge_float (&forge, p.beatsPerMinute);
        lv2_atom_forge_pop (&forge, &object);
    }

    // restoring and retrieveProgram live in this object, so the pointers retrieve returns stay
    // valid for the whole restore call.
    void callRestore()
    {
        state->restore (lilv_instance_get_handle (instance), &Instance::retrieve, this, 0, features.data());
    }

    // Keeps the value as text without its last byte, the terminating NUL of a string value. "abc"
    // arrives with size 4 and is stored as "abc"; size 0 stores an empty string. Type and flags
    // are ignored, and a repeated key overwrites the earlier value.
    static LV2_State_Status store (LV2_State_Handle h, uint32_t key, const void* value, size_t size, uint32_t, uint32_t)
    {
        auto* self = static_cast<Instance*> (h);
        self->saved[key] = std::string (static_cast<const char*> (value), size > 0 ? size - 1 : 0);
        return LV2_STATE_SUCCESS;
    }

    // The program key is checked first. For any other key, the URI is found through ids and the
    // saved text is returned typed atom:String, with size length + 1 so that its terminating NUL
    // is included. An unknown key returns nullptr, meaning no value.
    static const void* retrieve (LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags)
    {
        auto* self = static_cast<Instance*> (h);
        *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        // The program key is mapped on each call; only the first call adds a new URID.
        if (key == self->map ((std::string (pluginUri) + ":Program").c_str()))
        {
            if (self->retrieveProgram < 0)
                return nullptr;
            *size = sizeof (int32_t);
            *type = self->map (LV2_ATOM__Int);
            return &self->retrieveProgram;
        }
        const auto it = self->restoring.find (self->ids.unmap (key));
        if (it == self->restoring.end())
            return nullptr;
        *size = it->second.size() + 1;
        *type = self->map (LV2_ATOM__String);
        return it->second.c_str();
    }

    // Declared before options, the features and the URIDs below, whose initializers call ids.map,
    // so it is constructed first.
    UridMap ids;
    int32_t maxBlock = block;
    // One instance option giving the maximum block length as an atom:Int, followed by a
    // terminating entry with a null value.
    LV2_Options_Option options[2] {
        { LV2_OPTIONS_INSTANCE, 0, ids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), ids.map (LV2_ATOM__Int), &maxBlock },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    LV2_Feature mapFeature { LV2_URID__map, &ids.mapFeature };
    LV2_Feature unmapFeature { LV2_URID__unmap, &ids.unmapFeature };
    // Tells the plug-in that block lengths never exceed the maximum given in options; it carries
    // no data.
    LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    LV2_Feature optionsFeature { LV2_OPTIONS__options, options };
    std::vector<const LV2_Feature*> features;
    // Mapped once, so that a run maps nothing (the allocation test counts the run).
    const LV2_URID midiEvent = ids.map (LV2_MIDI__MidiEvent), atomChunk = ids.map (LV2_ATOM__Chunk),
                   atomObject = ids.map (LV2_ATOM__Object), patchSet = ids.map (LV2_PATCH__Set),
                   timePosition = ids.map (LV2_TIME__Position), timeFrame = ids.map (LV2_TIME__frame),
                   timeSpeed = ids.map (LV2_TIME__speed), timeBar = ids.map (LV2_TIME__bar),
                   timeBarBeat = ids.map (LV2_TIME__barBeat), timeBeatUnit = ids.map (LV2_TIME__beatUnit),
                   timeBeatsPerBar = ids.map (LV2_TIME__beatsPerBar), timeBeatsPerMinute = ids.map (LV2_TIME__beatsPerMinute);

    // Writes into inputBuffer and is pointed at it again at the start of each run.
    LV2_Atom_Forge forge {};
    LilvInstance* instance = nullptr;
    const LV2_State_Interface* state = nullptr;
    std::vector<std::vector<float>> audioOut;
    std::vector<float> controls;
    std::map<juce::String, uint32_t> symbols;
    // Aligned to 8 bytes because atom sequences are laid out in 64-bit units.
    alignas (8) std::array<uint8_t, 65536> inputBuffer {};
    alignas (8) std::array<uint8_t, 262144> outputBuffer {};

    // Room reserved once, so that a run allocates nothing (the allocation test counts the run).
    static constexpr size_t maxMidiOut = 256;
    std::vector<std::pair<int, juce::MidiMessage>> midiOut;

    // What the last save stored, keyed by the URID the plug-in used.
    std::map<uint32_t, std::string> saved;
    // What the next restore answers, keyed by property URI.
    State restoring;
    // -1 means no program is offered on restore.
    int32_t retrieveProgram = -1;
};
} // namespace lv2test
