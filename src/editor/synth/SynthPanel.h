#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/synth/AttachedControls.h"

#include "editor/EditorLayout.h"

#include <array>
#include <memory>
#include <vector>

class MasterVolumeLookAndFeel;

// The controls through which the sound is played: the OSC / AMP, FILTER and MOD knobs, boxes and
// switches, the MIDI-delay knob, the EQ and LP / HP knobs and the master-volume knob, each bound
// to its parameter. The editor owns one, adds it to itself and places it from the layout.
class SynthPanel
{
public:
    // Component property naming the id under which the knob automation records a knob.
    static constexpr const char* paramIdProperty = "paramId";

    static constexpr juce::uint32 synthCaptionColour = 0xffff0000;
    static constexpr juce::uint32 masterCaptionColour = 0xffff4444;
    static constexpr juce::uint32 volumeCaptionColour = 0xffcc0000;
    // The master knob's tooltip: this, then its value ("Master Volume: 100.0").
    static constexpr const char* volumeTooltip = "Master Volume";

    explicit SynthPanel (juce::AudioProcessorValueTreeState& parameters);
    ~SynthPanel();

    // Adds every control to the editor (hidden ones included), gives the volume knob its
    // look-and-feel and its value popup in the editor.
    void addTo (juce::Component& editor, MasterVolumeLookAndFeel& volumeLook);
    void place (const EditorLayout& layout);
    // Looks are reset before the look-and-feel objects die.
    void releaseLookAndFeels();

    // Knobs with a "paramId": the 26 synth knobs, the MIDI delay, EQ, LP, HP and master volume.
    std::vector<juce::Slider*> automatableKnobs();

    juce::Slider* knobFor (const juce::String& paramId);
    juce::Slider& lpKnob() { return masterKnobs[3].slider; }
    juce::Slider& hpKnob() { return masterKnobs[4].slider; }

    // Binds the LP / HP knob to the parameter its mode selects ("paramId", attachment, tooltip).
    void applyLpKnobMode();
    void applyHpKnobMode();

    // 0 decimals for ranges at least 100 wide, 1 for at least 10, else 2.
    static int decimalsForRange (double minimum, double maximum);
    // The value at that many decimals; a value that rounds to zero never shows a minus sign.
    static juce::String formatValue (double value, int decimals);

    // The synth-knob look, shared with the "MORE" page: rotary, read-only value text below,
    // red caption, component IDs "knob:" / "caption:" + id and the "paramId" property.
    static void styleSynthKnob (juce::Slider& knob, juce::Label& caption, const juce::String& captionText,
                                const juce::String& tooltip, const juce::String& id);
    static void styleCaption (juce::Label& label, const juce::String& text, juce::Font font, juce::uint32 colour);
    // After the knob's attachment: replaces the attachment's value text by the decimals rule.
    static void installDecimalsRule (juce::Slider& knob);

    // The OSC / AMP and MOD controls hide while the "MORE" page shows in their place.
    void setMainPageVisible (bool visible);

    static juce::String lpTooltip (bool bandMode);
    static juce::String hpTooltip (bool bandMode);

private:
    void showVolumeInTooltip();
    using Knob = AttachedKnob;
    using Box = AttachedBox;

    void makeSynthKnob (Knob& k, const char* caption, const char* tooltip, const juce::String& id, bool bound,
                        double min, double max, double step);
    void makeMasterKnob (Knob& k, const char* caption, const juce::String& id);
    void makeBox (Box& b, const char* caption, const juce::StringArray& items, const juce::String& id);
    void applyKnobMode (Knob& k, const juce::String& modeId, const juce::String& bandId, const juce::String& filterId,
                        bool lowBand);

    juce::AudioProcessorValueTreeState& parameters;

    // Controls first: attachments inside each record are destroyed before their controls.
    std::array<Knob, 8> oscAmpKnobs;
    std::array<Knob, 7> filterKnobs;
    std::array<Knob, 11> modKnobs;
    Knob midiDelayKnob;
    std::array<Knob, 5> masterKnobs;   // EQ low, mid, high, LP, HP
    Knob volumeKnob;

    Box osc1, osc2, filterType, modWave, modDestA, modDestB;
    juce::ToggleButton freeSyncSwitch { "Free" }, globalPolySwitch { "Global" };
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> freeSyncAttachment, globalPolyAttachment;
    std::unique_ptr<juce::ParameterAttachment> crusherFollower;
};
