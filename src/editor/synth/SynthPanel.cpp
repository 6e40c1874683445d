/*
 * Builds the synth editor's knobs, boxes and switches, binds each to its parameter through
 * value-tree attachments, and hands them to the editor to show and lay out. The constructor
 * creates and attaches everything, addTo adds them to the editor in a fixed order and sets the
 * volume knob's look, and place copies bounds from the editor layout. The LP and HP knobs can be
 * rebound between filter and band parameters, each knob carries its parameter id in a property
 * that knobFor and the recorded-values mark read, and setMainPageVisible hides the OSC / AMP and
 * MOD controls while another page uses their space.
 */
#include "editor/synth/SynthPanel.h"

#include "core/Parameters.h"
#include "editor/look/MasterVolumeLookAndFeel.h"
#include "editor/look/ZelvoraFonts.h"
#include "editor/synth/KnobTravel.h"

#include <cmath>
#include <type_traits>

namespace
{
using Attachment = juce::AudioProcessorValueTreeState::SliderAttachment;

// One knob of a section: caption, tooltip and parameter id, with a fallback range used only when
// the knob is not attached.
struct KnobRow
{
    const char* caption;
    const char* tooltip;
    // Held by reference, so each row points at a ParamIDs string rather than holding its own copy.
    const juce::String& id;
    bool bound;                 // false: the knob keeps its own range (min, max, step)
    double min, max, step;
};

// Row order must match oscAmpKnobs and the layout's oscAmpKnobs cells; the static_assert in the
// constructor checks only the count.
const std::array<KnobRow, 8> oscAmpRows { {
    { "Pitch", "Pitch", ParamIDs::PitchShift, true, 0, 0, 0 },
    { "Detune", "Detune", ParamIDs::detuneCents, true, 0, 0, 0 },
    { "Mix", "Mix", ParamIDs::oscMix, true, 0, 0, 0 },
    { "Glide", "Glide", ParamIDs::glideMs, true, 0, 0, 0 },
    { "Gain", "Gain", ParamIDs::gain, true, 0, 0, 0 },
    { "Attack", "Attack", ParamIDs::ampAttack, true, 0, 0, 0 },
    { "Release", "Release", ParamIDs::ampRelease, true, 0, 0, 0 },
    { "Crush Drive", "Band crusher drive (dB): heard while the crusher is on (MORE page)", ParamIDs::distDrive, true, 0, 0, 0 },
} };

const std::array<KnobRow, 7> filterRows { {
    { "Cutoff", "Cutoff", ParamIDs::cutoff, true, 0, 0, 0 },
    { "Res", "Resonance", ParamIDs::resonance, true, 0, 0, 0 },
    { "Drive", "Drive", ParamIDs::drive, true, 0, 0, 0 },
    { "ResC", "Res Comp", ParamIDs::resComp, true, 0, 0, 0 },
    { "Harm", "Harmonic", ParamIDs::harmonicFocus, true, 0, 0, 0 },
    { "Trans", "Trans Grav", ParamIDs::transientGravity, true, 0, 0, 0 },
    { "Phase", "Phase", ParamIDs::phaseMemory, true, 0, 0, 0 },
} };

// Where min, max and step are given they take effect only if the parameter is missing from the
// value tree.
const std::array<KnobRow, 11> modRows { {
    { "Depth", "Depth", ParamIDs::modDepth, true, 0, 0, 0 },
    { "Speed", "Speed", ParamIDs::modSpeed, true, 0, 0, 0 },
    { "Decay", "Decay", ParamIDs::modDecayMs, true, 0, 0, 0 },
    { "Shape", "Shape", ParamIDs::modShape, true, 0, 1, 0.01 },
    { "Pan", "Pan", ParamIDs::modPan, true, 0, 0, 0 },
    { "Level", "Level", ParamIDs::modLevel, true, 0, 0, 0 },
    { "Amt B", "Amt B", ParamIDs::modAmtB, true, 0, 1, 0.01 },
    { "Slew", "Slew", ParamIDs::modSlew, true, 0, 1, 0.01 },
    { "KeyFol", "Key Follow", ParamIDs::modKeyFollow, true, 0, 1, 0.01 },
    { "Start", "Mod start phase", ParamIDs::modPhase, true, 0, 360, 1 },
    { "Curve", "Curve", ParamIDs::modRateCurve, true, 0, 1, 0.01 },
} };

// Items are added from id 1, so "Saw" is id 2, which the constructor selects for both oscillators.
const juce::StringArray waves { "Sine", "Saw", "Square", "Triangle", "Noise", "Sub", "PWM" };

constexpr juce::uint32 transparent = 0x00000000;
// Index into oscAmpRows of the "Crush Drive" row; it must move with that row.
constexpr size_t crushDriveKnob = 7;     // OSC / AMP B4: the band crusher's drive
// Alpha of the crusher drive knob and caption while the band crusher is off.
constexpr float bypassedAlpha = 0.4f;
constexpr juce::uint32 boxCaptionColour = 0xff808080;
constexpr juce::uint32 typeCaptionColour = 0xffcd5c5c;

}

void SynthPanel::styleCaption (juce::Label& label, const juce::String& text, juce::Font font, juce::uint32 colour)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (font);
    label.setColour (juce::Label::textColourId, juce::Colour (colour));
    label.setJustificationType (juce::Justification::centred);
    label.setBorderSize ({});
    // Captions let clicks pass through to whatever lies under them.
    label.setInterceptsMouseClicks (false, false);
}

juce::String SynthPanel::formatValue (double v, int decimals)
{
    const double scale = std::pow (10.0, decimals);
    // Rounds first so the zero test below sees the shown value. Example: 1.234 at two decimals
    // gives 123.4 → 123 → 1.23.
    const double rounded = std::round (v * scale) / scale;
    // -0.04 shown at one decimal is "0.0", not "-0.0".
    return decimals == 0 ? juce::String (juce::roundToInt (rounded) == 0 ? 0 : juce::roundToInt (rounded))
                         : juce::String (rounded == 0.0 ? 0.0 : rounded, decimals);
}

void SynthPanel::installDecimalsRule (juce::Slider& slider)
{
    // Whole-step controls (voices, bits, dividers) show whole numbers whatever their range.
    const int decimals = slider.getInterval() >= 1.0 ? 0 : decimalsForRange (slider.getMinimum(), slider.getMaximum());
    slider.textFromValueFunction = [decimals] (double v) { return formatValue (v, decimals); };
    // Redraws the text box at once so the current value uses the new format.
    slider.updateText();
}

void SynthPanel::styleSynthKnob (juce::Slider& knob, juce::Label& caption, const juce::String& captionText,
                                 const juce::String& tooltip, const juce::String& id)
{
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    // Read-only text box; the value is changed by turning the knob.
    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, true, 58, 12);
    knob.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (transparent));
    knob.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (transparent));
    knob.setComponentID ("knob:" + id);
    // The parameter id stored here is what knobFor and the recorded-values mark look up.
    knob.getProperties().set (paramIdProperty, id);
    knob.setTooltip (tooltip);
    styleCaption (caption, captionText, ZelvoraFonts::serifItalic (10.0f), synthCaptionColour);
    caption.setComponentID ("caption:" + id);
}

SynthPanel::SynthPanel (juce::AudioProcessorValueTreeState& p) : parameters (p)
{
    // MIDI delay, the EQ and LP / HP knobs come first, then the synth knobs, then the volume.
    {
        auto& k = midiDelayKnob;
        k.slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        // Unlike the synth knobs, this text box can be edited.
        k.slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 46, 12);
        k.slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (transparent));
        k.slider.setComponentID ("knob:" + ParamIDs::midiDelay);
        k.slider.getProperties().set (paramIdProperty, ParamIDs::midiDelay);
        k.slider.setTooltip ("MIDI Delay (0-100%): RM1x-style note echo with velocity decay and pitch shift");
        styleCaption (k.caption, "MDelay", ZelvoraFonts::serifItalic (9.0f), masterCaptionColour);
        k.caption.setComponentID ("caption:" + ParamIDs::midiDelay);
        k.attachment = std::make_unique<Attachment> (parameters, ParamIDs::midiDelay, k.slider);
    }

    makeMasterKnob (masterKnobs[0], "EQ Low", ParamIDs::eqLow);
    makeMasterKnob (masterKnobs[1], "EQ Mid", ParamIDs::eqMid);
    makeMasterKnob (masterKnobs[2], "EQ High", ParamIDs::eqHigh);
    makeMasterKnob (masterKnobs[3], "LP", ParamIDs::eqLowPass);
    makeMasterKnob (masterKnobs[4], "HP", ParamIDs::eqHighPass);
    masterKnobs[0].slider.setTooltip ("Low Shelf EQ (~200Hz, +/-12dB)");
    masterKnobs[1].slider.setTooltip ("Mid Peak EQ (~1kHz, +/-12dB)");
    masterKnobs[2].slider.setTooltip ("High Shelf EQ (~4kHz, +/-12dB)");
    lpKnob().setComponentID ("lpKnob");
    hpKnob().setComponentID ("hpKnob");
    masterKnobs[3].caption.setComponentID ("caption:lp");
    masterKnobs[4].caption.setComponentID ("caption:hp");

    auto makeSection = [this] (auto& knobs, const auto& rows) {
        // Fails the build if a knob array and its row table differ in length.
        static_assert (std::tuple_size_v<std::decay_t<decltype (knobs)>> == std::tuple_size_v<std::decay_t<decltype (rows)>>);
        for (size_t i = 0; i < rows.size(); ++i)
        {
            const auto& r = rows[i];
            makeSynthKnob (knobs[i], r.caption, r.tooltip, r.id, r.bound, r.min, r.max, r.step);
        }
    };
    makeSection (oscAmpKnobs, oscAmpRows);
    makeSection (filterKnobs, filterRows);
    makeSection (modKnobs, modRows);

    makeBox (osc1, "OSC1", waves, ParamIDs::osc1Wave);
    makeBox (osc2, "OSC2", waves, ParamIDs::osc2Wave);
    makeBox (filterType, "Type", { "LP", "HP", "BP", "Notch" }, ParamIDs::filterType);
    makeBox (modWave, "Wave", { "Sine", "Triangle", "Saw", "Square", "S&H" }, ParamIDs::modWaveform);
    makeBox (modDestA, "Dest A", { "Amp", "Pan", "Pitch", "Cutoff" }, ParamIDs::modDestination);
    makeBox (modDestB, "Dest B", { "Off", "Amp", "Pan", "Pitch", "Cutoff" }, ParamIDs::modDestinationB);
    // Set after makeBox has selected id 1; the attachment replaces it with the parameter's value.
    osc1.box.setSelectedId (2, juce::dontSendNotification);   // "Saw" until the attachment sets it
    osc2.box.setSelectedId (2, juce::dontSendNotification);
    for (auto* b : { &osc1, &osc2 })
        styleCaption (b->caption, b->caption.getText(), ZelvoraFonts::plain (9.0f), boxCaptionColour);
    styleCaption (filterType.caption, "Type", ZelvoraFonts::serifItalic (9.0f), typeCaptionColour);
    // Each box's parameter id is read back from its "box:" component id set in makeBox.
    for (auto* b : { &osc1, &osc2, &filterType, &modWave, &modDestA })
        b->attachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (
            parameters, b->box.getComponentID().fromFirstOccurrenceOf ("box:", false, false), b->box);
    // The Dest B box keeps its own name; its parameter is modDestB.
    modDestB.attachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (parameters, ParamIDs::modDestB,
                                                                                                   modDestB.box);

    // The switches' text shows their state, however it changed (click, host, preset).
    freeSyncSwitch.setComponentID ("switch:" + ParamIDs::modSync);
    globalPolySwitch.setComponentID ("switch:" + ParamIDs::modPoly);
    // The handlers are set before the attachments so a state change made by an attachment updates
    // the text too.
    freeSyncSwitch.onStateChange = [this] { freeSyncSwitch.setButtonText (freeSyncSwitch.getToggleState() ? "Sync" : "Free"); };
    globalPolySwitch.onStateChange = [this] {
        globalPolySwitch.setButtonText (globalPolySwitch.getToggleState() ? "Poly" : "Global");
    };
    freeSyncAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (parameters, ParamIDs::modSync,
                                                                                                freeSyncSwitch);
    globalPolyAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (parameters, ParamIDs::modPoly,
                                                                                                  globalPolySwitch);
    // Called once by hand so the text matches the attached state even if attaching changed
    // nothing.
    freeSyncSwitch.onStateChange();
    globalPolySwitch.onStateChange();


    // Master volume: no text box; its value pops up while it turns and its tooltip gives it at
    // rest (a bubble after a rest covered the tooltip).
    auto& v = volumeKnob;
    v.slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    v.slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    v.slider.setComponentID ("knob:" + ParamIDs::masterVolume);
    v.slider.getProperties().set (paramIdProperty, ParamIDs::masterVolume);
    // Keeps the tooltip in step with every value change, from the mouse, the host or a preset.
    v.slider.onValueChange = [this] { showVolumeInTooltip(); };
    styleCaption (v.caption, "MASTER", ZelvoraFonts::serifItalic (10.0f), volumeCaptionColour);
    v.caption.setComponentID ("masterVolumeCaption");
    v.attachment = std::make_unique<Attachment> (parameters, ParamIDs::masterVolume, v.slider);
    // Fills the tooltip for the value the attachment has just set.
    showVolumeInTooltip();

    // The crusher's drive reads as bypassed while the crusher is off, as its MORE-page knobs do.
    if (auto* crusher = parameters.getParameter (ParamIDs::fxEnabled))
    {
        crusherFollower = std::make_unique<juce::ParameterAttachment> (*crusher, [this] (float on) {
            for (juce::Component* c : { (juce::Component*) &oscAmpKnobs[crushDriveKnob].slider,
                                        (juce::Component*) &oscAmpKnobs[crushDriveKnob].caption })
                c->setAlpha (on > 0.5f ? 1.0f : bypassedAlpha);
        });
        // Applies the crusher's current state at once instead of waiting for its first change.
        crusherFollower->sendInitialUpdate();
    }
}

SynthPanel::~SynthPanel() = default;

void SynthPanel::makeSynthKnob (Knob& k, const char* caption, const char* tooltip, const juce::String& id, bool bound,
                                double min, double max, double step)
{
    styleSynthKnob (k.slider, k.caption, caption, tooltip, id);

    // Bound knobs get the parameter's range from the attachment; otherwise the row's own range is
    // used.
    if (bound && parameters.getParameter (id) != nullptr)
        k.attachment = std::make_unique<Attachment> (parameters, id, k.slider);
    else
        k.slider.setRange (min, max, step);

    // After the attachment: it replaces the attachment's own value text.
    installDecimalsRule (k.slider);
    // Only attached knobs get the travel rule, so the parameter looked up here is known to exist.
    if (k.attachment != nullptr)
        KnobTravel::apply (k.slider, *parameters.getParameter (id));
}

void SynthPanel::makeMasterKnob (Knob& k, const char* caption, const juce::String& id)
{
    k.slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    // Editable text box, slightly larger than the synth knobs'.
    k.slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 50, 14);
    k.slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (transparent));
    k.slider.setComponentID ("knob:" + id);
    k.slider.getProperties().set (paramIdProperty, id);
    styleCaption (k.caption, caption, ZelvoraFonts::serifItalic (10.0f), masterCaptionColour);
    k.caption.setComponentID ("caption:" + id);
    k.attachment = std::make_unique<Attachment> (parameters, id, k.slider);
}

void SynthPanel::makeBox (Box& b, const char* caption, const juce::StringArray& items, const juce::String& id)
{
    // Item ids start at 1, so item i of the list has id i + 1.
    b.box.addItemList (items, 1);
    b.box.setSelectedId (1, juce::dontSendNotification);
    b.box.setComponentID ("box:" + id);
    styleCaption (b.caption, caption, ZelvoraFonts::serifItalic (10.0f), synthCaptionColour);
    b.caption.setComponentID ("caption:" + id);
}

int SynthPanel::decimalsForRange (double minimum, double maximum)
{
    const double width = maximum - minimum;
    // Example: -24..24 is 48 wide and shows one decimal; 0..1 shows two; 20..20000 shows none.
    return width >= 100.0 ? 0 : (width >= 10.0 ? 1 : 2);
}

juce::String SynthPanel::lpTooltip (bool bandMode)
{
    return bandMode ? "Low band: 0% = mono, 100% = stereo (right-click for cutoff mode)"
                    : "Low Pass (0% = bypass, 100% = dark; right-click for Mono/Stereo control)";
}

juce::String SynthPanel::hpTooltip (bool bandMode)
{
    return bandMode ? "High band: 0% = mono, 100% = stereo (right-click for cutoff mode)"
                    : "High Pass (0% = bypass, 100% = tight; right-click for Mono/Stereo control)";
}

void SynthPanel::applyKnobMode (Knob& k, const juce::String& modeId, const juce::String& bandId,
                                const juce::String& filterId, bool lowBand)
{
    auto* mode = parameters.getParameter (modeId);
    // getValue is the normalised value; a missing mode parameter means filter mode.
    const bool bandMode = mode != nullptr && mode->getValue() > 0.5f;
    const auto& id = bandMode ? bandId : filterId;

    // The old attachment is destroyed first so the slider never has two attachments driving it at
    // once.
    k.attachment.reset();
    k.attachment = std::make_unique<Attachment> (parameters, id, k.slider);
    // Updating the stored id lets knobFor and the mark find the knob under the parameter it now
    // drives.
    k.slider.getProperties().set (paramIdProperty, id);
    k.slider.setTooltip (lowBand ? lpTooltip (bandMode) : hpTooltip (bandMode));
}

void SynthPanel::applyLpKnobMode()
{
    applyKnobMode (masterKnobs[3], ParamIDs::lpKnobMonoStereoMode, ParamIDs::monoLowBand, ParamIDs::eqLowPass, true);
}

void SynthPanel::applyHpKnobMode()
{
    applyKnobMode (masterKnobs[4], ParamIDs::hpKnobMonoStereoMode, ParamIDs::monoHighBand, ParamIDs::eqHighPass, false);
}

void SynthPanel::addTo (juce::Component& editor, MasterVolumeLookAndFeel& volumeLook)
{
    auto addKnob = [&editor] (Knob& k) {
        editor.addAndMakeVisible (k.slider);
        editor.addAndMakeVisible (k.caption);
    };

    addKnob (midiDelayKnob);
    // Order of adding sets stacking order: components added later are drawn above earlier ones.
    for (auto& k : masterKnobs)
        addKnob (k);
    for (auto& k : oscAmpKnobs)
        addKnob (k);
    for (auto& k : filterKnobs)
        addKnob (k);
    for (auto& k : modKnobs)
        addKnob (k);

    for (auto* b : { &osc1, &osc2, &filterType, &modWave, &modDestA, &modDestB })
    {
        editor.addAndMakeVisible (b->box);
        editor.addAndMakeVisible (b->caption);
    }
    editor.addAndMakeVisible (freeSyncSwitch);
    editor.addAndMakeVisible (globalPolySwitch);

    volumeKnob.slider.setLookAndFeel (&volumeLook);
    // The value pops up over the editor while the knob is dragged.
    volumeKnob.slider.setPopupDisplayEnabled (true, false, &editor);
    addKnob (volumeKnob);
}

void SynthPanel::showVolumeInTooltip()
{
    auto& s = volumeKnob.slider;
    // Uses the slider's own value text, so the tooltip shows the same format as the popup.
    s.setTooltip (juce::String (volumeTooltip) + ": " + s.getTextFromValue (s.getValue()));
}

void SynthPanel::releaseLookAndFeels()
{
    // Drops the knob's pointer to the look-and-feel passed to addTo, so that object can be
    // destroyed after this call.
    volumeKnob.slider.setLookAndFeel (nullptr);
}

void SynthPanel::place (const EditorLayout& l)
{
    auto placeKnob = [] (Knob& k, const EditorLayout::Knob& r) {
        k.caption.setBounds (r.caption);
        k.slider.setBounds (r.knob);
    };

    // The layout's cell arrays are indexed in step with the knob arrays.
    for (size_t i = 0; i < oscAmpKnobs.size(); ++i)
        placeKnob (oscAmpKnobs[i], l.oscAmpKnobs[i]);
    for (size_t i = 0; i < filterKnobs.size(); ++i)
        placeKnob (filterKnobs[i], l.filterKnobs[i]);
    for (size_t i = 0; i < modKnobs.size(); ++i)
        placeKnob (modKnobs[i], l.modKnobs[i]);
    for (size_t i = 0; i < masterKnobs.size(); ++i)
        placeKnob (masterKnobs[i], l.masterKnobs[i]);

    midiDelayKnob.caption.setBounds (l.midiDelayCaption);
    midiDelayKnob.slider.setBounds (l.midiDelayKnob);

    osc1.caption.setBounds (l.osc1Caption);
    osc1.box.setBounds (l.osc1Box);
    osc2.caption.setBounds (l.osc2Caption);
    osc2.box.setBounds (l.osc2Box);
    filterType.box.setBounds (l.filterType);
    filterType.caption.setBounds (l.filterTypeCaption);
    modWave.box.setBounds (l.modWave);
    modWave.caption.setBounds (l.modWaveCaption);
    modDestA.box.setBounds (l.modDestA);
    modDestA.caption.setBounds (l.modDestACaption);
    modDestB.box.setBounds (l.modDestB);
    modDestB.caption.setBounds (l.modDestBCaption);
    freeSyncSwitch.setBounds (l.freeSync);
    globalPolySwitch.setBounds (l.globalPoly);

    volumeKnob.slider.setBounds (l.masterVolume);
    volumeKnob.caption.setBounds (l.masterVolumeCaption);
}

std::vector<juce::Slider*> SynthPanel::automatableKnobs()
{
    std::vector<juce::Slider*> out;
    for (auto& k : oscAmpKnobs)
        out.push_back (&k.slider);
    for (auto& k : filterKnobs)
        out.push_back (&k.slider);
    for (auto& k : modKnobs)
        out.push_back (&k.slider);
    // Boxes and switches are left out; only sliders are returned.
    out.push_back (&midiDelayKnob.slider);
    for (auto& k : masterKnobs)
        out.push_back (&k.slider);
    out.push_back (&volumeKnob.slider);
    return out;
}

juce::Slider* SynthPanel::knobFor (const juce::String& paramId)
{
    // Linear search by stored parameter id; the first match wins, and nullptr means no knob
    // carries that id.
    for (auto* s : automatableKnobs())
        if (s->getProperties()[paramIdProperty].toString() == paramId)
            return s;
    return nullptr;
}

void SynthPanel::setMainPageVisible (bool visible)
{
    // The filter section, its type box and the master knobs are not touched, so they stay as they
    // are on every page.
    auto show = [visible] (juce::Component& c) { c.setVisible (visible); };
    for (auto& k : oscAmpKnobs)
        show (k.slider), show (k.caption);
    for (auto& k : modKnobs)
        show (k.slider), show (k.caption);
    for (auto* b : { &osc1, &osc2, &modWave, &modDestA, &modDestB })
        show (b->box), show (b->caption);
    show (freeSyncSwitch);
    show (globalPolySwitch);
}
