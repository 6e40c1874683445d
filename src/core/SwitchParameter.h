#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// An on/off parameter that stores the step a value selects. A host may set any value between
// 0 and 1; the switch keeps 0 or 1, reports that back and saves it, so a restored session reads
// back exactly what it stored (the framework's bool would keep, say, 0.16, play it as "off" and
// read back 0.16 after restoring "off").
class SwitchParameter : public juce::RangedAudioParameter
{
public:
    SwitchParameter (const juce::ParameterID& parameterID, const juce::String& parameterName, bool defaultOn)
        : juce::RangedAudioParameter (parameterID, parameterName), value (defaultOn ? 1.0f : 0.0f),
          defaultValue (defaultOn ? 1.0f : 0.0f)
    {
    }

    bool get() const noexcept { return value.load (std::memory_order_relaxed) >= 0.5f; }

    // Sets it and tells the host, as a control would.
    SwitchParameter& operator= (bool on)
    {
        if (get() != on)
            setValueNotifyingHost (on ? 1.0f : 0.0f);
        return *this;
    }

    float getValue() const override { return value.load (std::memory_order_relaxed); }
    void setValue (float newValue) override { value.store (newValue >= 0.5f ? 1.0f : 0.0f, std::memory_order_relaxed); }
    float getDefaultValue() const override { return defaultValue; }
    int getNumSteps() const override { return 2; }
    bool isDiscrete() const override { return true; }
    bool isBoolean() const override { return true; }
    const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }

    juce::String getText (float v, int) const override { return v >= 0.5f ? "On" : "Off"; }

    float getValueForText (const juce::String& text) const override
    {
        const auto t = text.trim().toLowerCase();
        if (t == "on" || t == "yes" || t == "true")
            return 1.0f;
        if (t == "off" || t == "no" || t == "false")
            return 0.0f;
        return t.getIntValue() != 0 ? 1.0f : 0.0f;
    }

private:
    std::atomic<float> value;
    const float defaultValue;
    const juce::NormalisableRange<float> range { 0.0f, 1.0f, 1.0f };
};
