#pragma once

// Compiled into the plug-in through the corrected copy of JUCE's LV2 wrapper that the build makes
// (cmake/ZelvoraPluginWrappers.cmake). Every parameter is an LV2 input control port, so hosts
// read, store and automate true values; JUCE's own wrapper offers them only as patch properties,
// which some hosts show as 0 whatever the plug-in plays.
//
// An input port belongs to the host: the plug-in cannot write it. So a port value is applied only
// when it changes, and the plug-in's own changes (the window, a program, a restored session, the
// MIDI controller map) are never undone by a port that merely still holds an older value.

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>

namespace zelvora_lv2
{
class Lv2ParameterPorts
{
public:
    explicit Lv2ParameterPorts (juce::AudioProcessor& processor)
        : parameters (processor.getParameters()),
          numPorts (parameters.size()),
          ports (new float*[(size_t) numPorts]),
          lastSeen (new std::atomic<float>[(size_t) numPorts]),
          echoExpected (new std::atomic<float>[(size_t) numPorts]),
          savedPortValue (new std::atomic<float>[(size_t) numPorts]),
          hostKnown (new float[(size_t) numPorts])
    {
        for (int i = 0; i < numPorts; ++i)
        {
            ports[(size_t) i] = nullptr;
            // A host that has restored nothing starts every port at its default, which is the
            // plug-in's own value at this point.
            lastSeen[(size_t) i].store (plainValue (i), std::memory_order_relaxed);
            echoExpected[(size_t) i].store (noValue, std::memory_order_relaxed);
            savedPortValue[(size_t) i].store (noValue, std::memory_order_relaxed);
            hostKnown[(size_t) i] = plainValue (i);
        }
    }

    int size() const noexcept { return numPorts; }

    // `index` counts from the first parameter port; false when it is not one.
    bool connect (int index, void* data) noexcept
    {
        if (! juce::isPositiveAndBelow (index, numPorts))
            return false;
        ports[(size_t) index] = static_cast<float*> (data);
        return true;
    }

    // After a program load (or restoring a state saved without port values) the ports may hold
    // whatever the host had before; the next run takes them as seen without applying them.
    void adoptOnNextRun() noexcept { adoptNext.store (true, std::memory_order_release); }

    // The ports as the plug-in last saw them, saved beside its state.
    juce::String seenValuesAsText() const
    {
        // Nine significant digits read back as the same float.
        juce::StringArray values;
        for (int i = 0; i < numPorts; ++i)
        {
            char text[32] {};
            std::snprintf (text, sizeof (text), "%.9g", (double) lastSeen[(size_t) i].load (std::memory_order_relaxed));
            values.add (text);
        }
        return values.joinIntoString (" ");
    }

    // After a state restore: a port that the host sets to the value it held when that state was
    // saved is the host writing back its own stored value, and is taken as seen; the restored
    // state stays. Any other change is the host's and is applied, even on the first run: a value
    // newer than the state (automation read at the play position, say) would otherwise not reach
    // the plug-in for as long as it stays the same.
    void adoptSavedValues (const juce::String& text)
    {
        const auto values = juce::StringArray::fromTokens (text, " ", {});
        if (values.size() != numPorts)
        {
            adoptOnNextRun();
            return;
        }
        for (int i = 0; i < numPorts; ++i)
            savedPortValue[(size_t) i].store (std::strtof (values[i].toRawUTF8(), nullptr), std::memory_order_relaxed);
    }

    // Audio thread, once per run before the block: applies the ports that changed.
    void readPorts() noexcept
    {
        const bool adopt = adoptNext.exchange (false, std::memory_order_acq_rel);
        for (int i = 0; i < numPorts; ++i)
        {
            const auto* port = ports[(size_t) i];
            if (port == nullptr)
                continue;
            const float value = *port;
            if (! std::isfinite (value) || value == lastSeen[(size_t) i].load (std::memory_order_relaxed))
                continue;
            lastSeen[(size_t) i].store (value, std::memory_order_relaxed);
            // The host taking back a value that the window wrote: the plug-in may already have
            // moved on (a knob still being dragged), so it is not applied again.
            const float expected = echoExpected[(size_t) i].exchange (noValue, std::memory_order_relaxed);
            const float saved = savedPortValue[(size_t) i].exchange (noValue, std::memory_order_relaxed);
            if (adopt || value == expected || value == saved)
                continue;
            apply (i, value);
        }
    }

    // UI thread: the values the host does not know yet, each as (port, plain value), and from then
    // on taken as known. Call it often; each change is written once.
    template <typename Write>
    void writePluginChanges (Write&& write)
    {
        for (int i = 0; i < numPorts; ++i)
        {
            const float value = plainValue (i);
            if (same (i, value, hostKnown[(size_t) i]) || same (i, value, lastSeen[(size_t) i].load (std::memory_order_relaxed)))
                continue;
            hostKnown[(size_t) i] = value;
            echoExpected[(size_t) i].store (value, std::memory_order_relaxed);
            write (i, value);
        }
    }

    // UI thread: the host told the window a port's value.
    void hostReported (int index, float value) noexcept
    {
        if (juce::isPositiveAndBelow (index, numPorts) && std::isfinite (value))
            hostKnown[(size_t) index] = value;
    }

    // A parameter's value in the units hosts see (its plain range, a choice's index).
    float plainValue (int index) const
    {
        const auto* parameter = parameters[index];
        if (const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (parameter))
            return ranged->convertFrom0to1 (ranged->getValue());
        return parameter->getValue();
    }

private:
    static constexpr float noValue = std::numeric_limits<float>::quiet_NaN();
    // Plain values that normalise to within this are the same setting.
    static constexpr float sameNormalised = 1.0e-6f;

    float normalised (int index, float plain) const
    {
        if (const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (parameters[index]))
            return ranged->convertTo0to1 (ranged->getNormalisableRange().snapToLegalValue (plain));
        return juce::jlimit (0.0f, 1.0f, plain);
    }

    bool same (int index, float a, float b) const
    {
        return std::abs (normalised (index, a) - normalised (index, b)) <= sameNormalised;
    }

    // As JUCE's VST3 wrapper applies a host's value: the parameter and its listeners, not the
    // host, which already knows.
    void apply (int index, float plain) noexcept
    {
        auto* parameter = parameters[index];
        const float value = normalised (index, plain);
        if (value == parameter->getValue())
            return;
        parameter->setValue (value);
        parameter->sendValueChangedMessageToListeners (value);
    }

    const juce::Array<juce::AudioProcessorParameter*>& parameters;
    const int numPorts;
    // Sized once at instantiation; the audio thread only reads and writes elements.
    std::unique_ptr<float*[]> ports;
    std::unique_ptr<std::atomic<float>[]> lastSeen;
    std::unique_ptr<std::atomic<float>[]> echoExpected;
    std::unique_ptr<std::atomic<float>[]> savedPortValue;
    std::unique_ptr<float[]> hostKnown; // UI thread only
    std::atomic<bool> adoptNext { false };

    JUCE_DECLARE_NON_COPYABLE (Lv2ParameterPorts)
};
} // namespace zelvora_lv2
