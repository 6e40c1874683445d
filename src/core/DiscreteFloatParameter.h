#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// A float parameter over whole values 0, 1, 2 .. that each stand for a named choice (an effect's
// type, mode or division). It stays an AudioParameterFloat, so its stored values, its range and
// every reader that rounds it are unchanged, but hosts see a discrete list with one label per
// step and can type a label back in.
class DiscreteFloatParameter : public juce::AudioParameterFloat
{
public:
    DiscreteFloatParameter (const juce::ParameterID& parameterID, const juce::String& name, float start,
                            const juce::StringArray& stepLabels, float defaultValue,
                            const juce::AudioParameterFloatAttributes& attributes = {})
        : juce::AudioParameterFloat (parameterID, name,
                                     juce::NormalisableRange<float> (start, start + (float) (stepLabels.size() - 1), 1.0f),
                                     defaultValue, withLabels (attributes, start, stepLabels)),
          labels (stepLabels)
    {
        jassert (stepLabels.size() >= 2);
    }

    bool isDiscrete() const override { return true; }
    int getNumSteps() const override { return labels.size(); }
    juce::StringArray getAllValueStrings() const override { return labels; }

    const juce::StringArray& getLabels() const noexcept { return labels; }

private:
    static juce::AudioParameterFloatAttributes withLabels (const juce::AudioParameterFloatAttributes& attributes,
                                                           float start, const juce::StringArray& stepLabels)
    {
        return attributes
            .withStringFromValueFunction ([start, stepLabels] (float value, int) {
                return stepLabels[juce::jlimit (0, stepLabels.size() - 1, juce::roundToInt (value - start))];
            })
            .withValueFromStringFunction ([start, stepLabels] (const juce::String& text) {
                const auto index = stepLabels.indexOf (text.trim(), true);
                return index >= 0 ? start + (float) index : text.getFloatValue();
            });
    }

    const juce::StringArray labels;
};
