// What a musician's walk through the window turned up: controls that change nothing in the
// current setting look it, off-pad note names read at 75 %, every tool has a tooltip, the DIST
// popup's type reads whole, and the value bubbles keep clear of tooltips and pads.
#include "EditorFixture.h"
#include "Snapshots.h"

#include "core/Parameters.h"
#include "editor/fxweb/EffectParamPopup.h"
#include "editor/sequencer/PadLook.h"
#include "support/TestSupport.h"

namespace
{
using Snapshots::writePng;

class EditorWalkThrough : public EditorFixture
{
protected:
    void setPlain (const juce::String& id, float value)
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    }
};
}

// Setting fx2_p2 to 3 picks the step the next test calls "Rectify", its longest name, and the
// popup snapshot at scale 3 is written for a person to read; only a missing popup fails the test.
TEST_F (EditorWalkThrough, TheDistortionPopupShowsRectifyWhole)
{
    setPlain ("fx2_p2", 3.0f);
    auto& web = editor->getFxWebView();
    web.openPopup (2);
    auto* popup = web.getPopup();
    ASSERT_NE (popup, nullptr);
    writePng (popup->createComponentSnapshot (popup->getLocalBounds(), true, 3.0f), "walk-dist-popup.png");
}

TEST_F (EditorWalkThrough, EveryEffectPopupValueFitsItsBoxDescendersToo)
{
    auto& web = editor->getFxWebView();
    // Each effect, its named steps at their longest: "Rectify", "Exponential", "1/4T".
    const std::pair<const char*, float> steps[] = { { "fx2_p2", 3.0f }, { "fx11_p1", 0.0f }, { "fx1_p1", 6.0f } };
    for (const auto& [id, value] : steps)
        setPlain (id, value);

    for (int node = 0; node < WebGeometry::numNodes; ++node)
    {
        web.openPopup (node);
        auto* popup = web.getPopup();
        ASSERT_NE (popup, nullptr);
        for (int k = 0; k < popup->getNumKnobs(); ++k)
        {
            auto& knob = popup->getKnob (k);
            juce::Label* box = nullptr;
            // The value box is taken to be the knob's Label child; if there were several, the last
            // one found would be checked.
            for (auto* c : knob.getChildren())
                if (auto* l = dynamic_cast<juce::Label*> (c))
                    box = l;
            ASSERT_NE (box, nullptr) << node << " " << k;
            // Where the look-and-feel draws the text: every glyph inside the box, the ink below
            // the baseline too.
            const auto area = box->getBorderSize().subtractedFrom (box->getLocalBounds());
            juce::GlyphArrangement glyphs;
            // One line at most, with the label's own minimum horizontal scale: a long name passes
            // if squeezing it sideways fits it, but the fit gives no room vertically.
            glyphs.addFittedText (box->getFont(), box->getText(), (float) area.getX(), (float) area.getY(),
                                  (float) area.getWidth(), (float) area.getHeight(), juce::Justification::centred, 1,
                                  box->getMinimumHorizontalScale());
            // The bounds span every glyph, whitespace included, and each glyph's box runs down
            // through its descent, so a clipped "p" or "y" tail shows up here.
            const auto ink = glyphs.getBoundingBox (0, -1, true);
            // The glyphs are checked against the label's full bounds, not the bordered area, so
            // ink may use the border but not leave the label.
            EXPECT_TRUE (box->getLocalBounds().toFloat().contains (ink))
                << popup->getTitle() << " " << box->getText() << ": " << ink.toString() << " in " << box->getLocalBounds().toString();
            // The box must sit inside its knob and the knob inside the popup, or a parent would
            // clip the value.
            EXPECT_LE (box->getBottom(), knob.getHeight());
            EXPECT_LE (knob.getBottom(), popup->getHeight());
        }
    }
}

TEST_F (EditorWalkThrough, ControlsThatChangeNothingNowReadAsBypassed)
{
    editor->showPage (EditorWindowSettings::morePage);
    // A control reads as bypassed when its alpha is below 0.9; anything at or above counts as
    // fully shown.
    auto dimmed = [this] (const juce::String& id) { return control (id).getAlpha() < 0.9f; };

    struct Row
    {
        float osc1, osc2, lfoTarget, bpm;
        bool pw, lfo, delayTime;   // dimmed
    };
    // Across the rows, pulse width is live only when an oscillator is on wave 6, and the LFO
    // controls are live whenever the target is non-zero. That includes row four, where the LFO's
    // own target is dimmed. Delay time is live only when bpm is 0.
    const Row rows[] = {
        { 1, 1, 0, 120, true, true, true },     // Saw and Saw, LFO off, the delay on the tempo
        { 6, 1, 0, 120, false, true, true },    // osc 1 plays PWM
        { 2, 6, 2, 120, false, false, true },   // osc 2 plays PWM, the LFO moves the cutoff
        { 2, 2, 3, 0, true, false, false },     // LFO on the pulse width but no PWM oscillator; no tempo
    };
    for (const auto& r : rows)
    {
        setPlain (ParamIDs::osc1Wave, r.osc1);
        setPlain (ParamIDs::osc2Wave, r.osc2);
        setPlain (ParamIDs::lfoTarget, r.lfoTarget);
        setPlain (ParamIDs::bpm, r.bpm);
        // All four parameters are set before a single pump, so each row is judged with its values
        // applied together.
        UiDriver::pump (40);   // the followers hear the parameters asynchronously
        const auto what = juce::String (r.osc1) + "/" + juce::String (r.osc2) + " lfo " + juce::String (r.lfoTarget);
        EXPECT_EQ (dimmed ("knob:" + ParamIDs::pulseWidth), r.pw) << what;
        EXPECT_EQ (dimmed ("knob:" + ParamIDs::lfoRate), r.lfo) << what;
        EXPECT_EQ (dimmed ("knob:" + ParamIDs::lfoDepth), r.lfo) << what;
        EXPECT_EQ (dimmed ("box:" + ParamIDs::lfoWave), r.lfo) << what;
        EXPECT_FALSE (dimmed ("box:" + ParamIDs::lfoTarget)) << "the target itself always counts";
        EXPECT_EQ (dimmed ("knob:" + ParamIDs::delayTime), r.delayTime) << what;
    }

    // The last row left bpm at 0, so the snapshot shows pulse width and the LFO controls dimmed
    // while delay time stays lit.
    setPlain (ParamIDs::osc1Wave, 1.0f);
    setPlain (ParamIDs::lfoTarget, 0.0f);
    UiDriver::pump (40);
    writePng (editor->createComponentSnapshot (editor->getLayout().mod, true, 1.5f), "walk-more-bypassed.png");
}

namespace
{
// A held A2 through the processor: the second harmonic's magnitude, over the last half second.
double secondHarmonic (ZelvoraAudioProcessor& processor)
{
    // Note 45 is A2, 110 Hz in equal temperament, so its second harmonic lies at 220 Hz. 94 blocks
    // of 512 make 48128 samples, about 1.003 s at 48 kHz.
    constexpr double sampleRate = 48000.0, frequency = 110.0;
    constexpr int block = 512, blocks = 94;   // a second
    std::vector<float> out;
    juce::AudioBuffer<float> buffer (2, block);
    for (int b = 0; b < blocks; ++b)
    {
        juce::MidiBuffer midi;
        // The note-on goes only into the first block, at sample 0; the later blocks get empty
        // MIDI, so the note is held for the whole second.
        if (b == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 45, (juce::uint8) 100), 0);
        processor.processBlock (buffer, midi);
        // Only the left channel is collected and analysed.
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
    }
    juce::MidiBuffer off;
    off.addEvent (juce::MidiMessage::allNotesOff (1), 0);
    // 40 blocks, about 0.43 s, let the voice release after the note-off, so the next measurement
    // starts from a quiet voice. The clear after the first block sends the note-off once.
    for (int b = 0; b < 40; ++b)
        processor.processBlock (buffer, off), off.clear();
    // Half of 48128 is 24064, so the attack and the first half second are left out of the
    // measurement.
    const int half = (int) out.size() / 2;
    return testsupport::toneMagnitude (out.data() + half, half, sampleRate, 2.0 * frequency);
}
}

TEST_F (EditorWalkThrough, PulseWidthIsHeardExactlyWhereItIsNotDimmed)
{
    // One plain oscillator, no filter, no effects: its second harmonic is what the width moves.
    for (const auto& [id, value] : { std::pair { ParamIDs::oscMix, 0.0f }, { ParamIDs::cutoff, 20000.0f },
                                      { ParamIDs::masterVolume, 100.0f }, { ParamIDs::ampSustain, 1.0f },
                                      { ParamIDs::modLevel, 1.0f }, { ParamIDs::lfoTarget, 0.0f } })
        setPlain (id, value);

    // Both oscillators get the same wave, so the result does not depend on which one the
    // oscillator mix lets through.
    auto partialAt = [this] (float wave, float width) {
        setPlain (ParamIDs::osc1Wave, wave);
        setPlain (ParamIDs::osc2Wave, wave);
        setPlain (ParamIDs::pulseWidth, width);
        return secondHarmonic (*processor);
    };
    const double sawNarrow = partialAt (1.0f, 0.2f), sawWide = partialAt (1.0f, 0.5f);
    // Wave 1 is a saw and wave 6 is PWM. A width of 0.5 gives the PWM a square, whose second
    // harmonic vanishes; 0.2 does not.
    const double pwmNarrow = partialAt (6.0f, 0.2f), pwmWide = partialAt (6.0f, 0.5f);
    ASSERT_GT (sawNarrow, 1.0e-3) << "the note sounds";
    EXPECT_NEAR (sawWide / sawNarrow, 1.0, 0.02) << "a saw does not hear the width";
    EXPECT_GT (pwmNarrow, 10.0 * pwmWide) << "a PWM wave does: a square has no even harmonics";

    // The LFO with no target moves nothing, at any rate and depth.
    setPlain (ParamIDs::osc1Wave, 1.0f);
    setPlain (ParamIDs::osc2Wave, 1.0f);
    setPlain (ParamIDs::lfoDepth, 0.0f);
    // With target 0, the depth-0 measurement is the reference. Full depth at rate 7 on wave 3 must
    // stay within 2 % of it.
    const double still = secondHarmonic (*processor);
    setPlain (ParamIDs::lfoDepth, 1.0f);
    setPlain (ParamIDs::lfoRate, 7.0f);
    setPlain (ParamIDs::lfoWave, 3.0f);
    EXPECT_NEAR (secondHarmonic (*processor) / still, 1.0, 0.02);
}

TEST_F (EditorWalkThrough, TheToolsAndTheWebControlsHaveTooltips)
{
    for (const char* id : { "fxCompare", "fxLock" })
        EXPECT_TRUE (control<juce::TextButton> (id).getTooltip().isNotEmpty()) << id;
    auto& web = editor->getFxWebView();
    // The web's random-effects button and severity knob are reached through the web view, not by
    // component ID.
    EXPECT_TRUE (web.getFxRanButton().getTooltip().isNotEmpty());
    EXPECT_TRUE (web.getSeverityKnob().getTooltip().isNotEmpty());
    EXPECT_EQ (web.getSeverityLabel().getTooltip(), web.getSeverityKnob().getTooltip()) << "its caption tells the same";
}

TEST_F (EditorWalkThrough, TheStripKnobsBubblesKeepClearOfTheirTooltipsAndThePads)
{
    juce::Desktop::setMousePosition ({ 1275, 1019 });
    UiDriver::Window window (*editor);
    // This returns the first visible bubble among the editor's direct children, or nullptr when
    // none is showing.
    auto bubble = [this]() -> juce::Component* {
        for (auto* c : editor->getChildren())
            if (dynamic_cast<juce::BubbleComponent*> (c) != nullptr && c->isVisible())
                return c;
        return nullptr;
    };

    // At rest: the tooltip, with the master's value in it, and no bubble over it.
    auto& master = control<juce::Slider> ("knob:masterVolume");
    EXPECT_TRUE (master.getTooltip().startsWith ("Master Volume: ")) << master.getTooltip();
    // The tooltip ends with the value in the slider's own text format, so it follows the knob's
    // current value.
    EXPECT_TRUE (master.getTooltip().endsWith (master.getTextFromValue (master.getValue())));
    for (const char* id : { "knob:masterVolume", "bankKnob", "loopKnob" })
    {
        auto& knob = control (id);
        // The real desktop pointer and the driven window events are moved together, so the tooltip
        // window sees the hover too.
        juce::Desktop::setMousePosition (knob.getScreenBounds().getCentre());
        window.move (window.centreOf (knob));
        // The long rest gives the tooltip time to appear. A bubble here would mean the rest alone
        // raised it.
        UiDriver::pump (2600);
        EXPECT_TRUE (editor->getTooltipWindow().isVisible()) << id;
        EXPECT_EQ (bubble(), nullptr) << id << ": no bubble after a rest";
        // Leaving for an empty spot and pumping clears hover and tooltip before the next knob.
        window.move ({ 500, 520 });
        UiDriver::pump (60);
    }

    // Turning: the bubble above the knob, off the bank pads.
    auto& bank = control ("bankKnob");
    const auto centre = window.centreOf (bank);
    window.move (centre);
    window.down (centre);
    // A 30-pixel upward drag turns the knob, which is when the value bubble should appear.
    window.drag (centre - juce::Point<int> (0, 30));
    UiDriver::pump (30);
    auto* shown = bubble();
    ASSERT_NE (shown, nullptr);
    EXPECT_LE (shown->getBounds().getCentreY(), bank.getY()) << shown->getBounds().toString();
    for (const char* pad : { "bankPadA", "bankPadB", "bankPadC", "bankPadD" })
        EXPECT_FALSE (shown->getBounds().reduced (8).intersects (control (pad).getBounds())) << pad;
    writePng (editor->createComponentSnapshot (editor->getLayout().sequencerStrip.withTop (640), true, 1.0f),
              "walk-bank-bubble.png");
    // Releasing at the drag's end point ends the gesture where it was left.
    window.up (centre - juce::Point<int> (0, 30));
}

TEST_F (EditorWalkThrough, PadsThatAreOffNameTheirNotesReadablyAt75Percent)
{
    auto& model = editor->getModel();
    // Notes climb by 3 from C1 (36). Steps 0, 3, 6 and so on are lit, so most pads are off and
    // name their notes in the off colour.
    for (int i = 0; i < numSeqSteps; ++i)
    {
        model.setStepNote (i, 36 + 3 * i);
        model.setStepActive (i, i % 3 == 0);
    }
    // Step 4 is already off (4 % 3 ≠ 0) and is set to skip as well, so that look is in the
    // snapshot too.
    model.setStepBehaviour (4, StepBehaviour::skip);

    // The two states differ only in active, so the colour difference comes from that field alone.
    PadLook::StepPadState on, off;
    on.active = true;
    EXPECT_NE (PadLook::noteNameColour (on), PadLook::noteNameColour (off)) << "lit and off pads read apart";

    editor->setUiScale (0.75f);
    // A display frame after the scale change lets the pads redraw at 0.75 before the snapshot.
    editor->runDisplayFrame();
    UiDriver::pump (50);
    const auto strip = editor->getLayout().sequencerStrip;
    writePng (editor->createComponentSnapshot (strip, true, 0.75f), "walk-pads-75.png");
    editor->setUiScale (1.0f);
    writePng (editor->createComponentSnapshot (strip, true, 1.0f), "walk-pads-100.png");
}
