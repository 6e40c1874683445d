#pragma once

// Compiled into the plug-in through the corrected copy of JUCE's LV2 wrapper, next to
// Lv2ParameterPorts.h: the description of the parameter ports in dsp.ttl and the port values of
// the factory presets, written by JUCE's turtle helper.

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>

namespace zelvora_lv2
{
namespace turtle
{
// Hosts list every step of a discrete parameter only up to this many.
constexpr int maxScalePoints = 1000;

// The shortest text that reads back as the same float, so a port's default is exactly the
// plug-in's own. Always a decimal or a double: hosts read a bare integer as an integer, and some
// apply only floats to control ports.
inline juce::String number (float value)
{
    if (value == 0.0f)
        return "0.0";
    char text[32] {};
    for (int digits = 6; digits <= 9; ++digits)
    {
        std::snprintf (text, sizeof (text), "%.*g", digits, (double) value);
        if (std::strtof (text, nullptr) == value)
            break;
    }
    juce::String result (text);
    if (result.containsChar ('e'))
    {
        // A tiny value: written out in full, which a float reads back exactly.
        std::snprintf (text, sizeof (text), "%.24f", (double) value);
        result = juce::String (text).trimCharactersAtEnd ("0");
    }
    return result.containsChar ('.') ? result : result + ".0";
}

inline juce::String quoted (const juce::String& text)
{
    return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"") + "\"";
}

inline float plain (const juce::AudioProcessorParameter& parameter, float normalised)
{
    if (const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (&parameter))
        return ranged->convertFrom0to1 (normalised);
    return normalised;
}

inline bool isWholeNumberRange (const juce::AudioProcessorParameter& parameter)
{
    const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (&parameter);
    if (ranged == nullptr)
        return false;
    const auto& range = ranged->getNormalisableRange();
    return range.interval == 1.0f && range.start == std::round (range.start) && range.end == std::round (range.end);
}
} // namespace turtle

// One input control port per parameter, in host order from `firstIndex`, each started with
// " , [" so that it continues JUCE's port list. `groupSymbols` names each parameter's group.
inline void writeParameterPorts (juce::OutputStream& os, const juce::Array<juce::AudioProcessorParameter*>& parameters,
                                 int firstIndex, const std::map<const juce::AudioProcessorParameter*, juce::String>& groupSymbols,
                                 const std::function<juce::String (const juce::AudioProcessorParameter&)>& symbolOf)
{
    using namespace turtle;
    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto& parameter = *parameters[i];
        os << " , [\n"
              "\t\ta lv2:InputPort , lv2:ControlPort ;\n"
              "\t\tlv2:index " << (firstIndex + i) << " ;\n"
              "\t\tlv2:symbol " << quoted (symbolOf (parameter)) << " ;\n"
              "\t\tlv2:name " << quoted (parameter.getName (1024)) << " ;\n";

        const auto group = groupSymbols.find (&parameter);
        if (group != groupSymbols.end() && group->second.isNotEmpty())
            os << "\t\tpg:group plug:" << group->second << " ;\n";

        os << "\t\tlv2:default " << number (plain (parameter, parameter.getDefaultValue())) << " ;\n"
              "\t\tlv2:minimum " << number (plain (parameter, 0.0f)) << " ;\n"
              "\t\tlv2:maximum " << number (plain (parameter, 1.0f)) << " ;\n";

        juce::StringArray properties;
        const int numSteps = parameter.getNumSteps();
        const bool listed = parameter.isDiscrete() && 2 <= numSteps && numSteps < maxScalePoints;
        if (listed || parameter.isBoolean() || isWholeNumberRange (parameter))
            properties.add ("lv2:integer");
        if (listed)
            properties.add ("lv2:enumeration");
        if (parameter.isBoolean())
            properties.add ("lv2:toggled");
        if (! parameter.isAutomatable())
            properties.addArray ({ "pprop:notAutomatic", "pprop:notOnGUI" });
        if (! properties.isEmpty())
            os << "\t\tlv2:portProperty " << properties.joinIntoString (" , ") << " ;\n";

        if (listed)
        {
            os << "\t\tlv2:scalePoint ";
            for (int step = 0; step < numSteps; ++step)
            {
                const float normalised = (float) step / (float) (numSteps - 1);
                os << (step != 0 ? " , " : "") << "[\n"
                      "\t\t\trdfs:label " << quoted (parameter.getText (normalised, 1024)) << " ;\n"
                      "\t\t\trdf:value " << number (plain (parameter, normalised)) << " ;\n"
                      "\t\t]";
            }
            os << " ;\n";
        }
        os << "\t]";
    }
}

// The port values of every program, for hosts that apply a preset's ports (Ardour shows them; the
// plug-in itself loads the program from the preset's state). Leaves `processor` at the last one.
inline juce::Result writePresetPorts (juce::AudioProcessor& processor, const juce::File& file,
                                      const std::function<juce::String (int)>& presetUri,
                                      const std::function<juce::String (const juce::AudioProcessorParameter&)>& symbolOf)
{
    using namespace turtle;
    juce::FileOutputStream os (file);
    if (! os.openedOk())
        return os.getStatus();
    os.setPosition (0);
    os.truncate();

    os << "@prefix lv2:  <http://lv2plug.in/ns/lv2core#> .\n"
          "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n";
    for (int program = 0; program < processor.getNumPrograms(); ++program)
    {
        processor.setCurrentProgram (program);
        os << "\n<" << presetUri (program) << ">\n"
              "\tlv2:port ";
        const auto& parameters = processor.getParameters();
        for (int i = 0; i < parameters.size(); ++i)
        {
            const auto& parameter = *parameters[i];
            os << (i != 0 ? " , " : "") << "[\n"
                  "\t\tlv2:symbol " << quoted (symbolOf (parameter)) << " ;\n"
                  "\t\tpset:value " << number (plain (parameter, parameter.getValue())) << " ;\n"
                  "\t]";
        }
        os << " .\n";
    }
    os.flush();
    return os.getStatus();
}
} // namespace zelvora_lv2
