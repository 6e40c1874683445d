#include "EditorFixture.h"
#include "FxWebTestSupport.h"

#include "core/Parameters.h"
#include "editor/fxweb/EffectValueText.h"
#include "editor/fxweb/FxParamTable.h"
#include "editor/fxweb/WebPainter.h"
#include "editor/sequencer/PanXYPad.h"
#include "editor/synth/HealthMeter.h"
#include "editor/synth/SynthPanel.h"

// What trying the window turned up: lit sync buttons, value texts, the health tooltip, the
// effect popup's units and its opaque face, and the opaque pan editor.
namespace
{
class EditorMends : public EditorFixture
{
protected:
    juce::Colour centreColour (juce::Component& c)
    {
        const auto image = c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
        return image.getPixelAt (image.getWidth() / 2, image.getHeight() * 3 / 4);
    }
};

TEST_F (EditorMends, DawAndSyncLightInTheirColoursWhenOn)
{
    auto& daw = control<juce::TextButton> ("daw");
    auto& sync = control<juce::TextButton> ("sync");
    const auto offColour = centreColour (daw);

    editor->getModel().setDawSync (true);
    ASSERT_TRUE (daw.getToggleState());
    const auto lit = centreColour (daw);
    // Cyan: green and blue well above red, and nothing like the grey it shows when off.
    EXPECT_GT (lit.getGreen(), lit.getRed() + 80) << lit.toString();
    EXPECT_GT (lit.getBlue(), lit.getRed() + 80) << lit.toString();
    EXPECT_NE (lit, offColour);

    editor->getModel().setMidiSync (true);
    ASSERT_TRUE (sync.getToggleState());
    const auto orange = centreColour (sync);
    EXPECT_GT (orange.getRed(), orange.getGreen() + 40) << orange.toString();
    EXPECT_GT (orange.getGreen(), orange.getBlue() + 40) << orange.toString();
}

TEST_F (EditorMends, AFreshWindowReadsZeroNotMinusZeroAndTheLoopKnobHasItsHint)
{
    auto& pitch = control<juce::Slider> ("knob:PitchShift");
    EXPECT_EQ (pitch.getTextFromValue (pitch.getValue()), "0.0");
    EXPECT_EQ (control<juce::Slider> ("loopKnob").getTooltip(), "Loop Length (Right-click for NoteCut)");
    // Whole-step knobs show whole numbers.
    EXPECT_EQ (control<juce::Slider> ("knob:unisonCount").getTextFromValue (3.0), "3");

    const std::tuple<double, int, const char*> rows[] = {
        { -0.04, 1, "0.0" }, { -0.0, 2, "0.00" }, { -0.4, 0, "0" }, { -1.26, 1, "-1.3" }, { 2.346, 2, "2.35" },
        { 12000.4, 0, "12000" },
    };
    for (const auto& [value, decimals, text] : rows)
        EXPECT_EQ (SynthPanel::formatValue (value, decimals), text) << value;
}

TEST_F (EditorMends, TheHealthTooltipHoldsItsTextWhileTheTipIsDueThenFollowsTheFigures)
{
    // A new tooltip text restarts the tooltip window's delay: figures that change every frame
    // while audio plays would keep the tip from ever appearing.
    UiDriver::Window on (*editor);
    auto& health = editor->getHealthMeter();
    auto dclk = [&health] { return health.getTooltip().fromFirstOccurrenceOf ("DClk: ", false, false).upToFirstOccurrenceOf (" ", false, false); };
    processor->switches.deClickOn = false;
    health.refresh();
    ASSERT_EQ (dclk(), "off");

    on.move (health.getBounds().getCentre());
    processor->switches.deClickOn = true;
    health.refresh();
    EXPECT_EQ (dclk(), "off");   // held while the tip is due

    UiDriver::pump ((int) ZelvoraAudioProcessorEditor::HealthMeter::tooltipSettleMs + 50);
    health.refresh();
    EXPECT_EQ (dclk(), "ON");    // the tip is up: it shows the figures of now

    processor->switches.deClickOn = false;
    health.refresh();
    EXPECT_EQ (dclk(), "off");

    // Away from the meter the text follows at once.
    on.move ({ 500, 30 });
    processor->switches.deClickOn = true;
    health.refresh();
    EXPECT_EQ (dclk(), "ON");
}

TEST_F (EditorMends, ThePanEditorIsOpaque)
{
    auto& pad = control<StepPadButton> ("stepPad1");
    PanXYPad panEditor (editor->getModel(), pad);
    EXPECT_TRUE (panEditor.isOpaque());
    juce::Image image (juce::Image::ARGB, panEditor.getWidth(), panEditor.getHeight(), true);
    juce::Graphics g (image);
    panEditor.paintEntireComponent (g, true);
    // The lower half, under the track, is painted too.
    EXPECT_EQ (image.getPixelAt (2, panEditor.getHeight() - 2), juce::Colour (0xff1a1a1a));
}

TEST (EffectValueTextTest, EveryControlWithItsUnit)
{
    using namespace juce;
    const auto times = String::fromUTF8 ("\xc3\x97");
    const std::tuple<int, int, double, String> rows[] = {
        { 0, 0, 0.5, "50%" },      { 0, 1, 0.3, "30%" },          { 0, 2, 25.0, "25 ms" },     { 0, 3, 1.0, "100%" },
        { 1, 0, 0.95, "95%" },     { 1, 1, 2.0, "1/4" },          { 1, 1, 6.0, "1/4T" },        { 1, 2, 0.0, "0%" },
        { 1, 3, 0.25, "25%" },     { 2, 0, 0.5, "50%" },          { 2, 1, 0.25, "25%" },        { 2, 2, 2.0, "Fold" },
        { 3, 0, 0.5, "0.50" + times }, { 3, 1, 0.5, "50%" },      { 3, 2, 0.05, "50 ms" },     { 4, 0, 1.5, "1.50" + times },
        { 4, 1, 0.5, "50%" },      { 4, 2, 0.1, "10%" },          { 5, 0, 2.0, "2.00" + times }, { 5, 1, 0.04, "40 ms" },
        { 5, 2, 0.5, "50%" },      { 6, 0, 0.0, "1/8" },          { 6, 0, 0.5, "1/32" },        { 6, 0, 1.0, "1/64" },
        { 6, 1, 4.0, "4" },        { 6, 2, 0.5, "50%" },          { 6, 3, 0.75, "75%" },        { 7, 0, 0.5, "0.85 Hz" },
        { 7, 1, 0.5, "50%" },      { 7, 2, 0.5, "50%" },          { 7, 3, 0.5, "50%" },         { 8, 0, 8.0, "8 bit" },
        { 8, 1, 4.0, String::fromUTF8 ("\xc3\xb7") + "4" },       { 8, 2, 0.0, "0%" },          { 9, 0, 100.0, "+100 Hz" },
        { 9, 0, -250.0, "-250 Hz" }, { 9, 0, -0.4, "0 Hz" },       { 9, 1, 2.0, "Both" },        { 9, 2, 0.5, "50%" },
        { 10, 0, 200.0, "200 Hz" }, { 10, 0, 20.0, "20 Hz" },      { 10, 0, 5.04, "5.0 Hz" },    { 10, 1, 3.0, "Square" },
        { 10, 2, 0.5, "50%" },     { 11, 0, 500.0, "500 ms" },    { 11, 1, 0.0, "Exponential" }, { 0, 0, -0.001, "0%" },
    };
    for (const auto& [effect, control, value, text] : rows)
        EXPECT_EQ (EffectValueText::format (effect, control, value), text) << effect << "/" << control << " " << value;

    // Every control the popup shows has a unit; the ones it never shows have none.
    for (int e = 0; e < 12; ++e)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ (EffectValueText::unitOf (e, c) != EffectValueText::Unit::none, FxParamTable::param (e, c).exists())
                << e << "/" << c;
}

TEST (EffectPopupMends, TheOpenPopupIsOpaqueAndNoHoverBoxTouchesIt)
{
    FxWebTest::BoundWeb bound;
    auto& view = bound.view;
    view.openPopup (0);
    auto* popup = view.getPopup();
    ASSERT_NE (popup, nullptr);

    // Painted over white, the popup's face stays its own colour.
    juce::Image image (juce::Image::ARGB, popup->getWidth(), popup->getHeight(), true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colours::white);
        popup->paintEntireComponent (g, true);
    }
    EXPECT_EQ (image.getPixelAt (popup->getWidth() / 2, popup->getHeight() - 6), juce::Colour (0xff1a1a1a));
    EXPECT_EQ (popup->getKnob (2).getTextFromValue (25.0), "25 ms");

    // Hovering each node: its box shows unless it would meet the popup.
    const auto geometry = bound.geometry();
    int dropped = 0;
    for (int i = 0; i < 12; ++i)
    {
        const auto p = geometry.nodePoint (i);
        if (popup->getBounds().toFloat().contains (p))
            continue;   // the popup takes that mouse
        view.mouseMove (UiDriver::mouseEventFor (view, p));
        const bool meets = WebPainter::hoverBoxArea (geometry, p).intersects (popup->getBounds().toFloat());
        EXPECT_EQ (view.getState().getHoveredNode(), meets ? -1 : i) << i;
        dropped += meets ? 1 : 0;
    }
    EXPECT_GT (dropped, 0);   // the table reaches the case it is about
}
}
