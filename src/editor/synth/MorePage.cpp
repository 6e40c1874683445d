/*
 * Builds the second page from a table of knob rows plus two choice boxes and two switches, each
 * tied to its parameter by an attachment. Knobs are created in table order, and place hands them
 * layout cells in that same order. So the table, firstCrusherKnob and the placeKnobs calls must
 * change together. Parameter followers and switch callbacks dim controls that are not heard. Each
 * runs once during construction, so the page opens matching the current settings. Headings and
 * region fills come from place, so paint draws them only after place has run.
 */
#include "editor/synth/MorePage.h"

#include "core/Parameters.h"
#include "editor/look/ZelvoraFonts.h"
#include "editor/synth/KnobTravel.h"
#include "editor/synth/SynthPanel.h"

namespace
{
// Holds a reference to the ID rather than a copy, so each named string must outlive this table.
struct KnobRow
{
    const juce::String& id;
    const char* caption;
    const char* tooltip;
};

// In layout order: unison, amp, filter envelope, the LFO's two knobs, voice (the sync switch
// sits between pulse width and bend), chorus and delay, band crusher and FX bands.
const KnobRow knobRows[] = {
    { ParamIDs::unisonCount, "Voices", "Unison voices" },
    { ParamIDs::unisonDetune, "Detune", "Unison detune (cents)" },
    { ParamIDs::unisonSpread, "Spread", "Unison stereo spread" },
    { ParamIDs::ampDecay, "Decay", "Amp decay (ms)" },
    { ParamIDs::ampSustain, "Sustain", "Amp sustain" },
    { ParamIDs::filtEnvAmt, "F.Amount", "Filter envelope amount (st)" },
    { ParamIDs::filtAttack, "F.Attack", "Filter envelope attack (ms)" },
    { ParamIDs::filtDecay, "F.Decay", "Filter envelope decay (ms)" },
    { ParamIDs::filtSustain, "F.Sustain", "Filter envelope sustain" },
    { ParamIDs::filtRelease, "F.Release", "Filter envelope release (ms)" },
    { ParamIDs::lfoRate, "Rate", "LFO rate (Hz)" },
    { ParamIDs::lfoDepth, "Depth", "LFO depth" },
    { ParamIDs::pulseWidth, "PW", "Pulse width" },
    { ParamIDs::bendRange, "Bend", "Pitch bend range (st)" },
    { ParamIDs::accentAmt, "Accent", "Accent amount" },
    { ParamIDs::chorusMix, "Ch.Mix", "Chorus mix" },
    { ParamIDs::chorusRate, "Ch.Rate", "Chorus rate (Hz)" },
    { ParamIDs::chorusDepth, "Ch.Depth", "Chorus depth (ms)" },
    { ParamIDs::delayTime, "Dl.Time", "Delay time (ms): heard while BPM is 0; otherwise each echo is one beat of the tempo" },
    { ParamIDs::delayFeedback, "Dl.Fdbk", "Delay feedback" },
    { ParamIDs::delayMix, "Dl.Mix", "Delay mix" },
    { ParamIDs::distMix, "Crush Mix", "Band crusher mix" },
    { ParamIDs::bitDepth, "Bits", "Band crusher bit depth" },
    { ParamIDs::bitRateDivide, "RateDiv", "Band crusher rate divider" },
    { ParamIDs::fxLow, "Low", "Band crusher amount, low band" },
    { ParamIDs::fxMid, "Mid", "Band crusher amount, mid band" },
    { ParamIDs::fxHigh, "High", "Band crusher amount, high band" },
    { ParamIDs::fxLowXover, "LowX", "Band crusher low / mid crossover (Hz)" },
    { ParamIDs::fxHighXover, "HiX", "Band crusher mid / high crossover (Hz)" },
};

// The last eight knobs are the band crusher's: its switch bypasses them.
constexpr size_t firstCrusherKnob = std::size (knobRows) - 8;
// A bypassed control stays usable but reads as out of the signal.
constexpr float bypassedAlpha = 0.4f;

constexpr juce::uint32 switchCaptionColour = SynthPanel::synthCaptionColour;

// The choices under which a control is heard.
constexpr float pwmWave = 6.0f;         // "PWM" of the oscillator waves
constexpr float lfoTargetOff = 0.0f;    // "Off" of the LFO targets

// Null parts are skipped. A part that is not bypassed returns to full opacity, whatever alpha it
// had.
void showBypassed (std::initializer_list<juce::Component*> parts, bool bypassed, float alpha)
{
    for (auto* c : parts)
        if (c != nullptr)
            c->setAlpha (bypassed ? alpha : 1.0f);
}
}

MorePage::MorePage (juce::AudioProcessorValueTreeState& p) : parameters (p)
{
    setComponentID ("morePage");
    setOpaque (false);

    // Creation order fixes each knob's index, which firstCrusherKnob and place rely on.
    for (const auto& r : knobRows)
        addKnob (r.id, r.caption, r.tooltip);

    // Wave comes before Target because place gives boxes[i] the LFO cell i.
    addBox (ParamIDs::lfoWave, "Wave", "LFO wave");
    addBox (ParamIDs::lfoTarget, "Target", "LFO target: what the LFO moves");

    // Attaches the switch to its parameter and adds the button. The caption is styled but left for
    // the caller to add; only the sync caption is added, since the crusher switch's name is on its
    // button.
    auto makeSwitch = [this] (Switch& s, const juce::String& id, const char* caption, const char* tooltip) {
        s.button.setComponentID ("switch:" + id);
        s.button.setTooltip (tooltip);
        SynthPanel::styleCaption (s.caption, caption, ZelvoraFonts::serifItalic (10.0f), switchCaptionColour);
        s.caption.setComponentID ("caption:" + id);
        s.attachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (parameters, id, s.button);
        addAndMakeVisible (s.button);
    };
    makeSwitch (oscSync, ParamIDs::oscSync, "Sync", "Oscillator sync");
    addAndMakeVisible (oscSync.caption);
    // The switch's text says what it does now.
    oscSync.button.onStateChange = [this] { oscSync.button.setButtonText (oscSync.button.getToggleState() ? "On" : "Off"); };
    // Run once by hand so the text matches the state the attachment has already set.
    oscSync.button.onStateChange();

    makeSwitch (fxOn, ParamIDs::fxEnabled, "",
                "Band crusher on / off: the crusher and its three bands (Crush, Bits, Div, Low, Mid, High, "
                "LowX, HiX) are bypassed while it is off; chorus and delay always play");
    // Its text names what it switches and how it stands; the crusher's knobs dim while bypassed.
    fxOn.button.onStateChange = [this] {
        const bool on = fxOn.button.getToggleState();
        fxOn.button.setButtonText (on ? "Crusher on" : "Crusher off");
        // Dims every knob from firstCrusherKnob (index 21 of 29) to the end. This needs all knobs
        // to exist, which is why the call below comes after the table loop.
        for (size_t i = firstCrusherKnob; i < knobs.size(); ++i)
            for (juce::Component* c : { (juce::Component*) &knobs[i]->slider, (juce::Component*) &knobs[i]->caption })
                c->setAlpha (on ? 1.0f : bypassedAlpha);
    };
    fxOn.button.onStateChange();

    // The delay follows the tempo whenever there is one: its time knob reads as bypassed then.
    if (auto* bpm = parameters.getParameter (ParamIDs::bpm))
    {
        // The callback receives the plain tempo. Any tempo above zero dims the delay time knob,
        // found by the same "knob:" ID form that knobFor searches for. Without a bpm parameter the
        // knob never dims.
        tempoFollower = std::make_unique<juce::ParameterAttachment> (*bpm, [this] (float tempo) {
            for (auto& k : knobs)
                if (k->slider.getComponentID() == "knob:" + ParamIDs::delayTime)
                    for (juce::Component* c : { (juce::Component*) &k->slider, (juce::Component*) &k->caption })
                        c->setAlpha (tempo > 0.0f ? bypassedAlpha : 1.0f);
        });
        // Applies the current tempo now instead of waiting for its first change.
        tempoFollower->sendInitialUpdate();
    }

    // A change to either oscillator wave or the LFO target reruns the whole check. A parameter
    // missing from the tree gets no follower.
    for (const auto& id : { ParamIDs::osc1Wave, ParamIDs::osc2Wave, ParamIDs::lfoTarget })
        if (auto* p = parameters.getParameter (id))
            heardFollowers.push_back (std::make_unique<juce::ParameterAttachment> (*p, [this] (float) { showWhatIsHeard(); }));
    // One pass now, so the dimming matches the current settings before any change arrives.
    showWhatIsHeard();
}

// Linear search by component ID; returns null when no knob carries that ID.
MorePage::Knob* MorePage::knobFor (const juce::String& id)
{
    for (auto& k : knobs)
        if (k->slider.getComponentID() == "knob:" + id)
            return k.get();
    return nullptr;
}

MorePage::Box* MorePage::boxFor (const juce::String& id)
{
    for (auto& b : boxes)
        if (b->box.getComponentID() == "box:" + id)
            return b.get();
    return nullptr;
}

void MorePage::showWhatIsHeard()
{
    // From the parameter objects: a follower hears a change before the tree's own copy of it.
    auto plain = [this] (const juce::String& id) {
        auto* p = parameters.getParameter (id);
        // A missing parameter reads as 0, which equals lfoTargetOff, so a missing LFO target shows
        // the LFO controls as bypassed.
        return p != nullptr ? p->convertFrom0to1 (p->getValue()) : 0.0f;
    };
    // Pulse width counts as heard if either oscillator plays PWM; it dims only when neither does.
    const bool pwm = plain (ParamIDs::osc1Wave) == pwmWave || plain (ParamIDs::osc2Wave) == pwmWave;
    if (auto* k = knobFor (ParamIDs::pulseWidth))
        showBypassed ({ &k->slider, &k->caption }, ! pwm, bypassedAlpha);

    const bool lfoOff = plain (ParamIDs::lfoTarget) == lfoTargetOff;
    for (const auto& id : { ParamIDs::lfoRate, ParamIDs::lfoDepth })
        if (auto* k = knobFor (id))
            showBypassed ({ &k->slider, &k->caption }, lfoOff, bypassedAlpha);
    if (auto* b = boxFor (ParamIDs::lfoWave))
        showBypassed ({ &b->box, &b->caption }, lfoOff, bypassedAlpha);
}

MorePage::~MorePage() = default;

// Expects id to name an existing parameter, since that parameter is dereferenced for
// KnobTravel::apply. The travel goes on after the attachment and the decimals rule, as apply
// requires. Each Knob lives on the heap, so the returned reference stays valid as the vector
// grows.
MorePage::Knob& MorePage::addKnob (const juce::String& id, const char* caption, const char* tooltip)
{
    auto& k = *knobs.emplace_back (std::make_unique<Knob>());
    SynthPanel::styleSynthKnob (k.slider, k.caption, caption, tooltip, id);
    k.attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (parameters, id, k.slider);
    SynthPanel::installDecimalsRule (k.slider);
    KnobTravel::apply (k.slider, *parameters.getParameter (id));
    // Its value shows while it turns, as well as below it; the bubble stays inside the window.
    k.slider.setPopupDisplayEnabled (true, false, this);
    addAndMakeVisible (k.slider);
    addAndMakeVisible (k.caption);
    return k;
}

MorePage::Box& MorePage::addBox (const juce::String& id, const char* caption, const char* tooltip)
{
    auto& b = *boxes.emplace_back (std::make_unique<Box>());
    // Items come from a choice parameter's list, numbered from 1 to match the combo box
    // attachment. Any other parameter leaves the box empty.
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameters.getParameter (id)))
        b.box.addItemList (choice->choices, 1);
    b.box.setComponentID ("box:" + id);
    b.box.setTooltip (tooltip);
    SynthPanel::styleCaption (b.caption, caption, ZelvoraFonts::serifItalic (10.0f), SynthPanel::synthCaptionColour);
    b.caption.setComponentID ("caption:" + id);
    b.attachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (parameters, id, b.box);
    addAndMakeVisible (b.box);
    addAndMakeVisible (b.caption);
    return b;
}

void MorePage::place (const MorePageLayout& l, const EditorLayout& w)
{
    setBounds (l.page);
    const auto origin = l.page.getPosition();
    // Layout rectangles arrive in window coordinates; subtracting the page's origin turns them
    // into page coordinates.
    auto local = [origin] (juce::Rectangle<int> r) { return r - origin; };

    size_t next = 0;
    // Hands out knobs in creation order, filling count cells from cell from. So the LFO knobs
    // start at cell 2 (cells 0 and 1 hold its boxes), and the voice row skips cell 1, where the
    // sync switch sits.
    auto placeKnobs = [&] (const auto& cells, size_t from, size_t count) {
        for (size_t i = from; i < from + count; ++i)
        {
            auto& k = *knobs[next++];
            k.caption.setBounds (local (cells[i].caption));
            k.slider.setBounds (local (cells[i].control));
        }
    };
    placeKnobs (l.unison, 0, 3);
    placeKnobs (l.amp, 0, 2);
    placeKnobs (l.filterEnv, 0, 5);
    placeKnobs (l.lfo, 2, 2);
    placeKnobs (l.voice, 0, 1);
    placeKnobs (l.voice, 2, 2);
    placeKnobs (l.chorusDelay, 0, 6);
    placeKnobs (l.crusherBands, 0, 8);
    // The calls above fill 3 + 2 + 5 + 2 + 1 + 2 + 6 + 8 = 29 cells, which must equal the 29 table
    // rows.
    jassert (next == knobs.size());

    for (size_t i = 0; i < boxes.size(); ++i)
    {
        // boxes[i] takes LFO cell i, one of the cells the knob placement left free.
        boxes[i]->caption.setBounds (local (l.lfo[i].caption));
        boxes[i]->box.setBounds (local (l.lfo[i].control));
    }
    oscSync.caption.setBounds (local (l.voice[1].caption));
    oscSync.button.setBounds (local (l.voice[1].control));
    // The crusher switch gets no caption bounds; its button text names it.
    fxOn.button.setBounds (local (l.fxOn));

    // Rebuilt on every call, so paint draws no headings until place has run.
    headings = { { "UNISON", local (l.unisonTitle) },     { "AMP", local (l.ampTitle) },
                 { "FILTER ENV", local (l.filterEnvTitle) }, { "LFO", local (l.lfoTitle) },
                 { "VOICE", local (l.voiceTitle) },        { "GLOBAL FX: CHORUS", local (l.chorusTitle) },
                 { "DELAY", local (l.delayTitle) },       { "BAND CRUSHER", local (l.crusherTitle) } };
    topRegion = local (w.oscAmp);
    bottomRegion = local (w.mod);
}

// Only the knobs, in table order; boxes and switches are left out.
std::vector<juce::Slider*> MorePage::automatableKnobs()
{
    std::vector<juce::Slider*> out;
    for (auto& k : knobs)
        out.push_back (&k->slider);
    return out;
}

void MorePage::paint (juce::Graphics& g)
{
    // Cover the main page's region titles inside the frames; the frames themselves stay the editor's.
    g.setColour (juce::Colour (regionFill));
    // Inset by 1.5 px, so the fill covers the main page's titles but leaves the editor's frame
    // strokes visible.
    for (const auto& r : { topRegion, bottomRegion })
        g.fillRect (r.toFloat().reduced (1.5f));

    g.setColour (juce::Colour (headingColour));
    g.setFont (ZelvoraFonts::serifItalic (10.0f));
    for (const auto& [text, area] : headings)
        g.drawText (text, area, juce::Justification::centredLeft, false);
}
