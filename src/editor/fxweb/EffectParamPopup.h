#pragma once

#include "editor/fxweb/WebGeometry.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

// The knobs of one web effect, opened from its node: title, close button "X" and one rotary
// knob per named control, in a grid of at most two columns. With a parameter tree each knob is
// attached to its "fx<N>_p<M>" parameter, so the engine hears it through the parameter.
class EffectParamPopup : public juce::Component
{
public:
    // The size the web places it by.
    static constexpr int popupWidth = WebGeometry::popupWidth;
    static constexpr int popupHeight = WebGeometry::popupHeight;

    // `initialValue` (effect control -> value) seeds knobs that get no attachment;
    // `onKnobMoved` hears every knob change (control, value).
    EffectParamPopup (int effectIndex, juce::AudioProcessorValueTreeState* parameterTree,
                      std::function<float (int)> initialValue, std::function<void (int, float)> onKnobMoved);
    ~EffectParamPopup() override;

    // Called by the close button; the owner then deletes the popup.
    std::function<void()> onClose;

    int getEffectIndex() const { return effectIndex; }
    int getNumKnobs() const { return (int) knobs.size(); }
    int getColumns() const;
    juce::Slider& getKnob (int k) { return *knobs[(size_t) k].slider; }
    juce::Label& getKnobLabel (int k) { return *knobs[(size_t) k].label; }
    int getKnobParam (int k) const { return knobs[(size_t) k].param; }
    juce::TextButton& getCloseButton() { return closeButton; }
    const juce::String& getTitle() const { return title; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    struct Knob
    {
        int param = 0;
        std::unique_ptr<juce::Label> label;
        std::unique_ptr<juce::Slider> slider;
        // Declared last: goes before the slider it drives.
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    };

    const int effectIndex;
    const juce::String title;
    juce::TextButton closeButton { "X" };
    std::vector<Knob> knobs;
    std::function<void (int, float)> knobMoved;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EffectParamPopup)
};
