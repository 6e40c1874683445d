#include <gtest/gtest.h>

#include "Lv2Lilv.h"

// A running ZELVORA.lv2 driven through its parameter ports as a host drives it: a port's value is
// the plug-in's own at the start, reaches the plug-in when the host changes it, and never undoes
// what the plug-in set itself (a restored session, a program, a MIDI controller).
namespace
{
using namespace lv2test;

float tolerance (float value) { return 1.0e-4f * juce::jmax (1.0f, std::abs (value)); }

// Writes `valueOf (port)` into every parameter port, runs a block and returns the plug-in's values.
template <typename Fn>
std::map<juce::String, float> setAllPorts (Instance& instance, Fn&& valueOf)
{
    for (const auto& port : lv2().parameterPorts)
        instance.port (port.symbol) = valueOf (port);
    instance.run();
    return instance.savedParameters();
}

TEST (Lv2Instance, PortsStartAtThePluginsValuesAndSpanItsRanges)
{
    ASSERT_NE (lv2().plugin, nullptr);
    Instance instance;
    ASSERT_TRUE (instance.ok());
    instance.run();
    const auto fresh = instance.savedParameters();
    ASSERT_EQ ((int) fresh.size(), numOurs);
    for (const auto& port : lv2().parameterPorts)
    {
        ASSERT_EQ (fresh.count (port.symbol), 1u) << "no parameter " << port.symbol;
        EXPECT_NEAR (port.defaultValue, fresh.at (port.symbol), tolerance (port.defaultValue)) << port.symbol;
    }

    // Each end of a port's range is the parameter's: it is reached, and going past it clamps to it.
    const std::pair<const char*, std::function<float (const ParameterPort&)>> cases[] = {
        { "minimum", [] (const ParameterPort& p) { return p.minimum; } },
        { "below", [] (const ParameterPort& p) { return p.minimum - (p.maximum - p.minimum) - 1.0f; } },
        { "maximum", [] (const ParameterPort& p) { return p.maximum; } },
        { "above", [] (const ParameterPort& p) { return p.maximum + (p.maximum - p.minimum) + 1.0f; } },
    };
    for (const auto& [name, valueOf] : cases)
    {
        SCOPED_TRACE (name);
        const auto values = setAllPorts (instance, valueOf);
        const bool low = juce::String (name) == "minimum" || juce::String (name) == "below";
        for (const auto& port : lv2().parameterPorts)
        {
            const float expected = low ? port.minimum : port.maximum;
            EXPECT_NEAR (values.at (port.symbol), expected, tolerance (expected)) << port.symbol;
        }
    }
}

// Each listed scale point, written to the port as a host writes it, selects the step its label
// names (the labels of the parameter table).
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
    int listed = 0;
    for (const auto& [id, labels] : rows)
    {
        SCOPED_TRACE (id);
        const auto* port = lv2().port (id);
        ASSERT_NE (port, nullptr);
        EXPECT_TRUE (port->enumeration && port->integer);
        ASSERT_EQ ((int) port->scalePoints.size(), labels.size());
        // Last to first, so that every step is a change of the port.
        for (auto point = port->scalePoints.rbegin(); point != port->scalePoints.rend(); ++point)
        {
            instance.port (id) = point->second;
            instance.run();
            const float stored = instance.savedParameters().at (id);
            EXPECT_EQ (labels[juce::roundToInt (stored - port->minimum)], point->first) << "sent " << point->second;
            EXPECT_EQ (labels[juce::roundToInt (point->second - port->minimum)], point->first);
        }
    }
    for (const auto& port : lv2().parameterPorts)
        listed += port.enumeration ? 1 : 0;
    EXPECT_EQ (listed, (int) std::size (rows)); // no choice left out of the table
}

// A host's change reaches the plug-in; a value the plug-in sets itself (here its MIDI controller
// map, on the audio thread) is not undone by the port that still holds the host's older value.
TEST (Lv2Instance, AppliesAPortOnlyWhenTheHostChangesIt)
{
    ASSERT_NE (lv2().plugin, nullptr);
    Instance instance;
    ASSERT_TRUE (instance.ok());
    instance.port ("cutoff") = 1234.0f;
    instance.run();
    EXPECT_NEAR (instance.savedParameters().at ("cutoff"), 1234.0f, 0.1f);

    // Controller 1 drives the cutoff: 0 is its lowest.
    instance.run ({ juce::MidiMessage::controllerEvent (1, 1, 0) });
    instance.runBlocks (4);
    EXPECT_NEAR (instance.savedParameters().at ("cutoff"), 20.0f, 0.01f);

    instance.port ("cutoff") = 555.0f;
    instance.run();
    EXPECT_NEAR (instance.savedParameters().at ("cutoff"), 555.0f, 0.1f);
}

// What a host restores: the plug-in's state, saved with the port values the plug-in had seen.
// Here the plug-in changed its cutoff itself (controller 1) after the host last wrote the port.
class Lv2Restore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE (lv2().plugin, nullptr);
        Instance saved;
        ASSERT_TRUE (saved.ok());
        for (const auto& [id, value] : hostValues)
            saved.port (id) = value;
        saved.run();
        saved.run ({ juce::MidiMessage::controllerEvent (1, 1, 0) });
        saved.run();
        session = saved.savedState();
        ASSERT_NEAR (saved.savedParameters().at ("cutoff"), 20.0f, 0.01f);
        ASSERT_TRUE (restored.ok());
        restored.run();
    }

    const std::map<juce::String, float> hostValues { { "cutoff", 1234.0f }, { "osc1Wave", 3.0f }, { "fx1_p1", 5.0f }, { "resonance", 6.0f } };
    Instance::State session;
    Instance restored;
};

TEST_F (Lv2Restore, StalePortsAndTheHostsStoredValuesKeepTheRestoredState)
{
    restored.restore (session);
    const auto afterRestore = restored.savedParameters();
    EXPECT_NEAR (afterRestore.at ("cutoff"), 20.0f, 0.01f);
    EXPECT_FLOAT_EQ (afterRestore.at ("osc1Wave"), 3.0f);
    EXPECT_FLOAT_EQ (afterRestore.at ("fx1_p1"), 5.0f);

    // The ports still hold the defaults for a while, then the host writes back what it stored.
    restored.runBlocks (3);
    for (const auto& [id, value] : hostValues)
        restored.port (id) = value;
    restored.runBlocks (3);
    const auto later = restored.savedParameters();
    ASSERT_EQ (later.size(), afterRestore.size());
    for (const auto& [id, value] : afterRestore)
        EXPECT_NEAR (later.at (id), value, tolerance (value)) << id;

    // From then on every change of a port is the host's.
    restored.port ("cutoff") = 4321.0f;
    restored.port ("osc1Wave") = 5.0f;
    restored.run();
    const auto changed = restored.savedParameters();
    EXPECT_NEAR (changed.at ("cutoff"), 4321.0f, 0.5f);
    EXPECT_FLOAT_EQ (changed.at ("osc1Wave"), 5.0f);
}

// A value the host set after the state was saved is newer than the state: JUCE's own host, for
// one, rebuilds the plug-in in prepareToPlay and sends its values on the first run after that.
TEST_F (Lv2Restore, TheHostsNewerValuesApplyAtTheFirstRun)
{
    restored.restore (session);
    restored.port ("cutoff") = 777.0f;
    restored.port ("masterVolume") = 50.0f;
    restored.run();
    const auto values = restored.savedParameters();
    EXPECT_NEAR (values.at ("cutoff"), 777.0f, 0.1f);
    EXPECT_NEAR (values.at ("masterVolume"), 50.0f, 0.01f);
    EXPECT_FLOAT_EQ (values.at ("osc1Wave"), 3.0f);
}

// A state saved without the port values (by an earlier build): the first run after the restore
// takes every port as it is.
TEST_F (Lv2Restore, WithoutSavedPortValuesTheFirstRunAdoptsThePorts)
{
    auto blobOnly = session;
    ASSERT_EQ (blobOnly.erase (std::string (pluginUri) + ":PortValues"), 1u);
    restored.restore (blobOnly);
    restored.port ("cutoff") = 999.0f;
    restored.run();
    EXPECT_NEAR (restored.savedParameters().at ("cutoff"), 20.0f, 0.01f);
    restored.port ("cutoff") = 888.0f;
    restored.run();
    EXPECT_NEAR (restored.savedParameters().at ("cutoff"), 888.0f, 0.1f);
}

// A program loaded the way a host loads the bundle's preset: the ports were not told, and the
// program's values stay.
namespace
{
// The 1-based number of the bundle's preset that hosts list under this name (the URI's ":presetN").
int presetNumberOf (const juce::String& label)
{
    for (int n = 1;; ++n)
    {
        auto* preset = lv2().node ((juce::String (pluginUri) + ":preset" + juce::String (n)).toRawUTF8());
        lilv_world_load_resource (lv2().world, preset);
        const auto found = lv2().get (preset, "http://www.w3.org/2000/01/rdf-schema#label");
        lilv_node_free (preset);
        if (found.isEmpty())
        {
            ADD_FAILURE() << "no preset " << label;
            return 1;
        }
        if (found == label)
            return n;
    }
}
}

TEST (Lv2Instance, ProgramKeepsItsValuesOverStalePorts)
{
    ASSERT_NE (lv2().plugin, nullptr);
    Instance instance;
    ASSERT_TRUE (instance.ok());
    instance.port ("cutoff") = 1234.0f;
    instance.run();

    instance.restoreProgram (presetNumberOf ("Pluck: Twang Bass") - 1);
    instance.runBlocks (5);
    const auto values = instance.savedParameters();
    EXPECT_NEAR (values.at ("cutoff"), 308.364f, 0.01f);
    EXPECT_FLOAT_EQ (values.at ("osc1Wave"), 3.0f);
    EXPECT_FLOAT_EQ (values.at ("resonance"), 12.0f);

    instance.port ("resonance") = 2.0f;
    instance.run();
    EXPECT_NEAR (instance.savedParameters().at ("resonance"), 2.0f, 1.0e-4f);
    EXPECT_NEAR (instance.savedParameters().at ("cutoff"), 308.364f, 0.01f);
}

// Hosts know the values as ports: a patch:Set for a parameter would only be a message for an
// unknown property to them.
TEST (Lv2Instance, SendsNoPatchMessagesForParameters)
{
    ASSERT_NE (lv2().plugin, nullptr);
    Instance instance;
    ASSERT_TRUE (instance.ok());
    int sent = 0;
    for (int i = 0; i < 20; ++i)
        sent += instance.run();
    instance.port ("cutoff") = 900.0f;
    sent += instance.run();
    sent += instance.run ({ juce::MidiMessage::controllerEvent (1, 74, 90) });
    instance.restoreProgram (2);
    for (int i = 0; i < 20; ++i)
    {
        sent += instance.run();
        juce::Thread::sleep (2);
    }
    EXPECT_EQ (sent, 0);
}
} // namespace

// A host moving a port while a note holds: the level follows, and no block start jumps more than
// the signal moves inside a block (the plug-in smooths what arrives once per block).
TEST (Lv2Instance, PortChangesPlayWithoutStepsAtBlockStarts)
{
    ASSERT_NE (lv2().plugin, nullptr);
    const struct
    {
        const char* symbol;
        float from, to;
        bool jump; // all at once, or a ramp over the blocks
        float wave; // a sine shows a level step best, a saw a filter's
    } cases[] = { { "masterVolume", 50.0f, 150.0f, true, 0.0f }, { "masterVolume", 50.0f, 150.0f, false, 0.0f },
                  { "cutoff", 300.0f, 3300.0f, true, 1.0f }, { "cutoff", 300.0f, 3300.0f, false, 1.0f } };
    constexpr int blocks = 40;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.symbol) + (c.jump ? " jump" : " ramp"));
        Instance instance;
        ASSERT_TRUE (instance.ok());
        // A held note, audible.
        for (const auto& [id, value] : std::map<juce::String, float> { { "masterVolume", 100.0f }, { "modLevel", 1.0f },
                                                                      { "ampSustain", 1.0f }, { "osc1Wave", c.wave } })
            instance.port (id) = value;
        instance.port (c.symbol) = c.from;
        instance.runBlocks (4);
        instance.run ({ juce::MidiMessage::noteOn (1, 40, (juce::uint8) 100) });
        instance.runBlocks (20);

        float previous = instance.output (0).back(), atStarts = 0.0f, inside = 0.0f;
        std::vector<float> levels;
        for (int b = 0; b < blocks; ++b)
        {
            const float t = c.jump ? (b >= blocks / 2 ? 1.0f : 0.0f) : (float) b / (float) (blocks - 1);
            instance.port (c.symbol) = c.from + (c.to - c.from) * t;
            instance.run();
            const auto& out = instance.output (0);
            atStarts = std::max (atStarts, std::abs (out.front() - previous));
            double sum = 0.0;
            for (size_t i = 0; i < out.size(); ++i)
            {
                if (i > 0)
                    inside = std::max (inside, std::abs (out[i] - out[i - 1]));
                sum += (double) out[i] * out[i];
            }
            previous = out.back();
            levels.push_back ((float) std::sqrt (sum / (double) out.size()));
        }
        EXPECT_GT (inside, 0.0f);
        EXPECT_LE (atStarts, inside * 1.5f) << "at block starts " << atStarts << ", inside " << inside;
        EXPECT_GT (levels.back(), levels.front() * 1.5f) << "the control changes the sound";
    }
}

// A preset applied as lilv-based hosts (Ardour among them) apply it: the preset's port values go
// to the ports and its state loads the program. The host's ports then show what the plug-in
// plays, and the next runs keep it.
TEST (Lv2Instance, APresetAppliedThroughLilvSetsPortsAndProgramAlike)
{
    ASSERT_NE (lv2().plugin, nullptr);
    Instance instance;
    ASSERT_TRUE (instance.ok());
    instance.port ("cutoff") = 1234.0f;
    instance.port ("osc1Wave") = 5.0f;
    instance.run();

    UridMap ids;
    auto* preset = lv2().node ((juce::String (pluginUri) + ":preset" + juce::String (presetNumberOf ("Pluck: Twang Bass"))).toRawUTF8());
    lilv_world_load_resource (lv2().world, preset);
    auto* state = lilv_state_new_from_world (lv2().world, &ids.mapFeature, preset);
    lilv_node_free (preset);
    ASSERT_NE (state, nullptr);
    const LV2_Feature* features[] = { instance.urid(), nullptr };
    lilv_state_restore (state, instance.get(), [] (const char* symbol, void* data, const void* value, uint32_t size, uint32_t) {
        if (size == sizeof (float))
            static_cast<Instance*> (data)->port (symbol) = *static_cast<const float*> (value);
    }, &instance, 0, features);
    lilv_state_free (state);

    instance.runBlocks (5);
    const auto values = instance.savedParameters();
    EXPECT_NEAR (values.at ("cutoff"), 308.364f, 0.01f);
    EXPECT_FLOAT_EQ (values.at ("osc1Wave"), 3.0f);
    for (const auto& port : lv2().parameterPorts)
        EXPECT_NEAR (instance.port (port.symbol), values.at (port.symbol), tolerance (values.at (port.symbol))) << port.symbol;
}
