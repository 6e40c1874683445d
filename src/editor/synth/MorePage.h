#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/synth/AttachedControls.h"

#include "editor/synth/MorePageLayout.h"

#include <memory>
#include <vector>

// The second page of the synth controls: every parameter the main page has no control for,
// grouped as Unison, Amp, Filter envelope, LFO, Voice and Global FX, in the main page's look
// (synth knobs with captions, tooltips and value texts, the same boxes and switches). It takes
// over the OSC / AMP and MOD regions while shown; the editor places it and flips the pages.
class MorePage : public juce::Component
{
public:
    static constexpr juce::uint32 headingColour = 0xff666666;
    static constexpr juce::uint32 regionFill = 0xff1a1a1a;

    explicit MorePage (juce::AudioProcessorValueTreeState& parameters);
    ~MorePage() override;

    // Window coordinates in, the page's own bounds and its controls' bounds out.
    void place (const MorePageLayout& layout, const EditorLayout& window);

    // Knobs with a "paramId", for the knob menu and the automation recorder.
    std::vector<juce::Slider*> automatableKnobs();

    void paint (juce::Graphics&) override;

private:
    using Knob = AttachedKnob;
    using Box = AttachedBox;
    using Switch = AttachedSwitch;

    Knob& addKnob (const juce::String& id, const char* caption, const char* tooltip);
    Box& addBox (const juce::String& id, const char* caption, const char* tooltip);
    Knob* knobFor (const juce::String& id);
    Box* boxFor (const juce::String& id);
    // Controls that change nothing in the current setting read as bypassed: pulse width unless
    // an oscillator plays PWM, the LFO's wave, rate and depth while its target is Off.
    void showWhatIsHeard();

    juce::AudioProcessorValueTreeState& parameters;

    std::vector<std::unique_ptr<Knob>> knobs;   // in layout order, group by group
    std::vector<std::unique_ptr<Box>> boxes;    // the three LFO boxes
    Switch oscSync, fxOn;
    std::unique_ptr<juce::ParameterAttachment> tempoFollower;
    std::vector<std::unique_ptr<juce::ParameterAttachment>> heardFollowers;

    // Painted headings, in page coordinates.
    std::vector<std::pair<juce::String, juce::Rectangle<int>>> headings;
    juce::Rectangle<int> topRegion, bottomRegion;

    JUCE_DECLARE_NON_COPYABLE (MorePage)
};
