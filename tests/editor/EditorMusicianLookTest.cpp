// What annoyed a musician in the window: knobs that read off-centre, tooltips that came late and
// stayed, unreadable note names, quality switches that looked disabled, an unclear "FX ON", an
// LFO rate knob that crammed its useful range, and a UI scale nobody could find.
#include "EditorFixture.h"

#include "core/Parameters.h"
#include "editor/TooltipTiming.h"
#include "editor/look/ColourMath.h"
#include "editor/sequencer/PadLook.h"
#include "editor/synth/KnobTravel.h"
#include "support/FactoryEntry.h"
#include "sequencer/SeqStep.h"

namespace
{
using Action = TooltipTiming::Action;

// One look of the tooltip rule at a time (ms), over a control (a non-null tag) with its tip.
struct LookStep
{
    juce::uint32 ms;
    const void* control;
    const char* tip;
    float x;
    bool button;
    Action expected;
};

const int buttonA = 1, buttonB = 2;

TEST (TooltipTimingRule, AppearsAfterSevenTenthsOfASecondAndGoesWhenTheMouseLeaves)
{
    const LookStep steps[] = {
        { 0, &buttonA, "Play", 10, false, Action::none },
        { 400, &buttonA, "Play", 10, false, Action::none },
        { 690, &buttonA, "Play", 10, false, Action::none },
        { 700, &buttonA, "Play", 10, false, Action::show },     // 0.7 s of rest
        { 900, &buttonA, "Play", 12, false, Action::none },     // small moves keep it
        { 950, &buttonB, "Stop", 60, false, Action::hide },     // onto another control: gone at once
        { 1300, &buttonB, "Stop", 60, false, Action::none },
        { 1650, &buttonB, "Stop", 60, false, Action::show },    // its own full wait
        { 1700, nullptr, "", 300, false, Action::hide },         // off every control / out of the window
        { 2600, nullptr, "", 300, false, Action::none },
    };
    TooltipTiming timing;
    for (const auto& s : steps)
        EXPECT_EQ (timing.update ({ s.ms, s.control, s.tip, { s.x, 5.0f }, s.button }), s.expected) << s.ms;
}

TEST (TooltipTimingRule, AMovingMouseAClickAndAChangingTextEachBehaveAsAMusicianExpects)
{
    TooltipTiming timing;
    // Moving across a control restarts the wait; resting then shows it.
    EXPECT_EQ (timing.update ({ 0, &buttonA, "Tip", { 0, 0 }, false }), Action::none);
    EXPECT_EQ (timing.update ({ 600, &buttonA, "Tip", { 30, 0 }, false }), Action::none);
    EXPECT_EQ (timing.update ({ 1200, &buttonA, "Tip", { 30, 0 }, false }), Action::none);
    EXPECT_EQ (timing.update ({ 1300, &buttonA, "Tip", { 30, 0 }, false }), Action::show);
    // A meter's figures change under a shown tip: the tip takes the new text.
    EXPECT_EQ (timing.update ({ 1400, &buttonA, "Tip 2", { 30, 0 }, false }), Action::update);
    // A click hides it, and it stays away while the mouse stays on that control.
    EXPECT_EQ (timing.update ({ 1500, &buttonA, "Tip 2", { 30, 0 }, true }), Action::hide);
    EXPECT_EQ (timing.update ({ 3000, &buttonA, "Tip 2", { 30, 0 }, false }), Action::none);
    // A changing text before the tip shows does not postpone it.
    EXPECT_EQ (timing.update ({ 3100, &buttonB, "0 %", { 90, 0 }, false }), Action::none);
    EXPECT_EQ (timing.update ({ 3500, &buttonB, "1 %", { 90, 0 }, false }), Action::none);
    EXPECT_EQ (timing.update ({ 3800, &buttonB, "2 %", { 90, 0 }, false }), Action::show);
}

class EditorMusicianLook : public EditorFixture
{
protected:
    // The X server's own pointer rests off the window, so only the test's mouse moves count.
    static void parkRealPointer() { juce::Desktop::setMousePosition ({ 1275, 1019 }); }

    float plain (const juce::String& id) { return parameter (id).convertFrom0to1 (parameter (id).getValue()); }
};
}

TEST_F (EditorMusicianLook, TheTooltipComesAfterARestAndGoesWhenTheMouseLeavesTheControl)
{
    parkRealPointer();
    UiDriver::Window window (*editor);
    auto& tip = editor->getTooltipWindow();
    const auto play = window.centreOf (control ("play"));
    window.move (play);
    UiDriver::pump (450);
    EXPECT_FALSE (tip.isVisible()) << "not yet at 0.45 s";
    UiDriver::pump (450);
    EXPECT_TRUE (tip.isVisible()) << "shown by 0.9 s";

    // Onto the background, which has no tip: gone within one look.
    window.move ({ 500, 520 });
    UiDriver::pump (ZelvoraTooltipWindow::lookIntervalMs * 2 + 20);
    EXPECT_FALSE (tip.isVisible());

    // The same when the mouse leaves the window altogether.
    window.move (play);
    UiDriver::pump (900);
    ASSERT_TRUE (tip.isVisible());
    window.move ({ -40, -40 });
    UiDriver::pump (ZelvoraTooltipWindow::lookIntervalMs * 2 + 20);
    EXPECT_FALSE (tip.isVisible());
}

TEST_F (EditorMusicianLook, TheLogoSaysWhereTheUiScaleIs)
{
    parkRealPointer();
    UiDriver::Window window (*editor);
    const auto logo = editor->getLayout().titleBox.getCentre();
    window.move (logo);
    UiDriver::pump (20);
    auto* under = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
    EXPECT_EQ (under, editor.get()) << (under != nullptr ? under->getComponentID() + " " + under->getName() : juce::String ("none"));
    EXPECT_EQ (editor->getTooltip(), ZelvoraAudioProcessorEditor::logoTooltip);
    EXPECT_TRUE (juce::String (ZelvoraAudioProcessorEditor::logoTooltip).contains ("UI Scale"));
    UiDriver::pump (900);
    EXPECT_TRUE (editor->getTooltipWindow().isVisible());
    window.move ({ 60, 300 });
    EXPECT_EQ (editor->getTooltip(), juce::String());
}

TEST_F (EditorMusicianLook, EveryBipolarKnobRestsAtTwelveOClockOnZero)
{
    const char* bipolar[] = { "knob:PitchShift", "knob:gain", "knob:modPan", "knob:eqLow", "knob:eqMid", "knob:eqHigh" };
    for (const char* id : bipolar)
    {
        auto& knob = control<juce::Slider> (id);
        EXPECT_NEAR (knob.valueToProportionOfLength (0.0), 0.5, 1.0e-6) << id;
        EXPECT_NEAR (knob.valueToProportionOfLength (knob.getMinimum()), 0.0, 1.0e-6) << id;
        EXPECT_NEAR (knob.valueToProportionOfLength (knob.getMaximum()), 1.0, 1.0e-6) << id;
    }
    editor->showPage (EditorWindowSettings::morePage);
    EXPECT_NEAR (control<juce::Slider> ("knob:filtEnvAmt").valueToProportionOfLength (0.0), 0.5, 1.0e-6);

    // Pitch -1.6 sits just left of twelve o'clock, not at eleven: fine steps near zero.
    auto& pitch = control<juce::Slider> ("knob:PitchShift");
    const double p = pitch.valueToProportionOfLength (-1.6);
    EXPECT_GT (p, 0.35);
    EXPECT_LT (p, 0.5);

    // Turning the knob sends plain values: the parameter (and the host's automation) keeps its
    // own mapping.
    pitch.setValue (0.0, juce::sendNotificationSync);
    EXPECT_NEAR (plain (ParamIDs::PitchShift), 0.0f, 1.0e-4f);
    pitch.setValue (pitch.proportionOfLengthToValue (0.75), juce::sendNotificationSync);
    EXPECT_NEAR (plain (ParamIDs::PitchShift), 6.0f, 1.0e-3f);   // half of the upper half, square law
}

TEST (KnobTravelRule, BipolarTravelRoundTripsAndKeepsEachHalfsSkew)
{
    for (double v : { -24.0, -6.0, -1.6, 0.0, 0.5, 12.0, 48.0 })
    {
        const double p = KnobTravel::bipolarProportion (v, -24.0, 48.0, 0.35);
        EXPECT_NEAR (KnobTravel::bipolarValue (p, -24.0, 48.0, 0.35), v, 1.0e-9) << v;
    }
    EXPECT_DOUBLE_EQ (KnobTravel::bipolarProportion (0.0, -24.0, 48.0, 0.35), 0.5);
    EXPECT_DOUBLE_EQ (KnobTravel::bipolarValue (1.0, -24.0, 48.0, 0.35), 48.0);
    EXPECT_DOUBLE_EQ (KnobTravel::bipolarValue (0.0, -24.0, 48.0, 0.35), -24.0);
}

TEST_F (EditorMusicianLook, LfoRateSpreadsItsUsefulRangeEvenlyAndReadsInHertz)
{
    editor->showPage (EditorWindowSettings::morePage);
    auto& rate = control<juce::Slider> ("knob:lfoRate");
    // 0.05 Hz to 20 Hz (the LFO's fastest) fill the travel above 5 %, an equal distance per octave.
    EXPECT_NEAR (rate.valueToProportionOfLength (0.05), 0.05, 1.0e-6);
    EXPECT_NEAR (rate.valueToProportionOfLength (20.0), 1.0, 1.0e-6);
    const double octave = rate.valueToProportionOfLength (2.0) - rate.valueToProportionOfLength (1.0);
    for (double f : { 0.1, 0.4, 2.5, 8.0 })
        EXPECT_NEAR (rate.valueToProportionOfLength (2.0 * f) - rate.valueToProportionOfLength (f), octave, 1.0e-6) << f;
    EXPECT_NEAR (rate.valueToProportionOfLength (0.01), 0.0, 1.0e-6);
    EXPECT_NEAR (rate.valueToProportionOfLength (100.0), 1.0, 1.0e-6);

    rate.setValue (9.876, juce::sendNotificationSync);
    EXPECT_EQ (rate.getTextFromValue (rate.getValue()), "9.88 Hz");
    EXPECT_NEAR (plain (ParamIDs::lfoRate), 9.876f, 1.0e-3f);
    rate.setValue (0.05, juce::sendNotificationSync);
    EXPECT_EQ (rate.getTextFromValue (rate.getValue()), "0.05 Hz");

    // A quarter of the travel stays below half a hertz, and the middle of the useful travel is
    // 1 Hz, the geometric middle of 0.05 and 20 Hz, not above 10 Hz.
    EXPECT_LT (rate.proportionOfLengthToValue (0.25), 0.5);
    EXPECT_NEAR (rate.proportionOfLengthToValue (0.525), 1.0, 0.001);
}

TEST (PadNoteNames, ReadAtLeastFourAndAHalfToOneOnEveryPadBody)
{
    for (int behaviour : { StepBehaviour::normal, StepBehaviour::shift, StepBehaviour::stutter, StepBehaviour::snag,
                           StepBehaviour::skip, StepBehaviour::algo })
        for (bool current : { false, true })
            for (bool pressed : { false, true })
                for (bool active : { false, true })
            {
                PadLook::StepPadState s;
                s.active = active;
                s.behaviour = behaviour;
                s.isCurrentStep = current;
                s.pressed = pressed;
                const auto body = PadLook::bodyColours (s);
                const auto text = PadLook::noteNameColour (s);
                EXPECT_TRUE (text.isOpaque());
                EXPECT_GE (ColourMath::contrastRatio (text, body.top), PadLook::minimumNoteNameContrast) << behaviour << current << active;
                EXPECT_GE (ColourMath::contrastRatio (text, body.bottom), PadLook::minimumNoteNameContrast) << behaviour << current << active;
            }
}

TEST_F (EditorMusicianLook, SkippedPadsShowTheirNoteNamesLegiblyAtEveryScale)
{
    // "ZelvoraSeq II" has lit Skip steps (1, 2, 7 and 9): the darkest pad body there is.
    control<juce::ComboBox> ("presetBox").setSelectedId (factoryEntry ("ZelvoraSeq II") + 2, juce::sendNotificationSync);
    auto& pad = control ("stepPad1");
    ASSERT_EQ (editor->getModel().getPad (0).behaviour, StepBehaviour::skip);
    ASSERT_TRUE (editor->getModel().getPad (0).active);

    for (float scale : { 0.75f, 1.0f, 1.5f })
    {
        const auto image = pad.createComponentSnapshot (pad.getLocalBounds(), true, scale);
        // The body's colour under the name, and the name's strongest pixel against it.
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        const int cx = image.getWidth() / 2, cy = (int) (image.getHeight() * 0.6f);
        const auto body = data.getPixelColour (2 + image.getWidth() / 10, image.getHeight() - 3);
        double best = 1.0;
        for (int y = cy - image.getHeight() / 5; y <= cy + image.getHeight() / 5; ++y)
            for (int x = cx - image.getWidth() / 3; x <= cx + image.getWidth() / 3; ++x)
                best = std::max (best, ColourMath::contrastRatio (data.getPixelColour (x, y), body));
        EXPECT_GE (best, PadLook::minimumNoteNameContrast) << scale;
    }
}

TEST_F (EditorMusicianLook, QualitySwitchesReadClearlyOnOrOffAndAreIndependent)
{
    auto& os4 = control<juce::TextButton> ("oversample4x");
    auto& hq2 = control<juce::TextButton> ("render2x");
    for (auto* b : { &os4, &hq2 })
    {
        EXPECT_TRUE (b->isEnabled());
        const auto off = b->findColour (juce::TextButton::buttonColourId), on = b->findColour (juce::TextButton::buttonOnColourId);
        // Off reads as a live button (its text stands out), on as lit.
        EXPECT_GE (ColourMath::contrastRatio (b->findColour (juce::TextButton::textColourOffId), off), 4.5) << b->getButtonText();
        EXPECT_GE (ColourMath::contrastRatio (b->findColour (juce::TextButton::textColourOnId), on), 4.5) << b->getButtonText();
        EXPECT_GE (ColourMath::contrastRatio (on, off), 3.0) << b->getButtonText();
        EXPECT_FALSE (b->getTooltip().isEmpty());
    }
    // One look for "on" in both.
    EXPECT_EQ (os4.findColour (juce::TextButton::buttonOnColourId), hq2.findColour (juce::TextButton::buttonOnColourId));

    // They switch different stages, so both may be on at once.
    os4.triggerClick();
    hq2.triggerClick();
    UiDriver::pump (5);
    EXPECT_TRUE (os4.getToggleState());
    EXPECT_TRUE (hq2.getToggleState());
    EXPECT_TRUE (processor->getFxWeb().getDistortionOversample4x());
    EXPECT_TRUE (processor->isOversampleRequested());
    hq2.triggerClick();
    UiDriver::pump (5);
    EXPECT_TRUE (os4.getToggleState());
    EXPECT_FALSE (processor->isOversampleRequested());
}

TEST_F (EditorMusicianLook, TheCrusherSwitchSaysWhatItSwitchesAndItsKnobsShowWhenBypassed)
{
    editor->showPage (EditorWindowSettings::morePage);
    auto& sw = control<juce::ToggleButton> ("switch:fxEnabled");
    EXPECT_EQ (sw.getButtonText(), "Crusher off");
    EXPECT_TRUE (sw.getTooltip().contains ("Band crusher"));
    EXPECT_TRUE (sw.getTooltip().contains ("chorus and delay always play"));

    const char* crusher[] = { "knob:distMix", "knob:bitDepth", "knob:bitRateDivide", "knob:fxLow", "knob:fxMid",
                              "knob:fxHigh", "knob:fxLowXover", "knob:fxHighXover", "knob:distDrive" };
    const char* alwaysOn[] = { "knob:chorusMix", "knob:chorusRate", "knob:chorusDepth", "knob:delayFeedback",
                               "knob:delayMix" };
    for (const char* id : crusher)
        EXPECT_LT (control (id).getAlpha(), 0.6f) << id;
    for (const char* id : alwaysOn)
        EXPECT_EQ (control (id).getAlpha(), 1.0f) << id;

    UiDriver::Window window (*editor);
    window.click (window.centreOf (sw));
    EXPECT_GT (plain (ParamIDs::fxEnabled), 0.5f);
    EXPECT_EQ (sw.getButtonText(), "Crusher on");
    for (const char* id : crusher)
        EXPECT_EQ (control (id).getAlpha(), 1.0f) << id;

    // The delay's time knob is heard only without a tempo (the delay is one beat otherwise).
    EXPECT_LT (control ("knob:delayTime").getAlpha(), 0.6f);
    parameter (ParamIDs::bpm).setValueNotifyingHost (0.0f);
    UiDriver::pump (10);
    EXPECT_EQ (control ("knob:delayTime").getAlpha(), 1.0f);

    // The host or a preset switching it shows the same way.
    parameter (ParamIDs::fxEnabled).setValueNotifyingHost (0.0f);
    UiDriver::pump (10);
    EXPECT_EQ (sw.getButtonText(), "Crusher off");
    EXPECT_LT (control ("knob:fxLow").getAlpha(), 0.6f);
}

// Both pages at 75 % and 150 % with a sequence preset loaded (lit pads, Skip steps, knobs that
// carry recorded values), written for a person to look at.
TEST_F (EditorMusicianLook, SnapshotsOfBothPagesWithASequencePresetAtSmallAndLargeScale)
{
    control<juce::ComboBox> ("presetBox").setSelectedId (factoryEntry ("ZelvoraSeq II") + 2, juce::sendNotificationSync);
    UiDriver::pump (20);
    editor->runDisplayFrame();
    juce::File folder (ZELVORA_SNAPSHOT_DIR);
    folder.createDirectory();
    for (int page : { (int) EditorWindowSettings::mainPage, (int) EditorWindowSettings::morePage })
        for (const auto& [scale, percent] : { std::pair { 0.75f, 75 }, { 1.5f, 150 } })
        {
            editor->showPage (page);
            editor->setUiScale (scale);
            const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, scale);
            EXPECT_NEAR (image.getWidth(), 1000 * scale, 1);
            const auto file = folder.getChildFile (juce::String ("editor-seq2-") + (page == 0 ? "main-" : "more-")
                                                   + juce::String (percent) + ".png");
            file.deleteFile();
            juce::FileOutputStream out (file);
            ASSERT_TRUE (out.openedOk());
            ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
        }
}
