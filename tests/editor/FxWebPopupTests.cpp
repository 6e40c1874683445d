/*
 * Checks the parameter popup of an effect node: its fixed layout of rotary knobs, labels and close
 * button; how knobs with no parameter tree read and write the view's own values; how knobs
 * attached to plugin parameters follow and drive them; and that destroying the view removes the
 * popup. Each test builds its own popup or view, so no state is shared between tests.
 */
#include <gtest/gtest.h>

#include "FxWebTestSupport.h"
#include "UiDriver.h"

namespace
{
using namespace FxWebTest;

// One expected popup layout per effect: the title, the knob labels in order, and each knob's
// bounds in popup coordinates.
struct LayoutCase
{
    int effect;
    const char* title;
    std::vector<const char*> labels;
    std::vector<juce::Rectangle<int>> knobs;   // label sits 14 pixels above each knob
};

TEST (FxWebPopup, KnobsSitInAGridOfAtMostTwoColumns)
{
    // The cases cover two, three and four knobs. Knobs fill each row left to right at x 12 and 72,
    // and each new row sits 74 pixels lower (54, then 128), so a third knob starts a second row on
    // the left.
    const LayoutCase cases[] = {
        { 11, "TAPE STOP", { "Time", "Curve" }, { { 12, 54, 55, 55 }, { 72, 54, 55, 55 } } },
        { 0, "REVERB", { "Room", "Damp", "Pre-Dly", "Width" },
          { { 12, 54, 55, 55 }, { 72, 54, 55, 55 }, { 12, 128, 55, 55 }, { 72, 128, 55, 55 } } },
        { 2, "DISTORTION", { "Drive", "Tone", "Type" }, { { 12, 54, 55, 55 }, { 72, 54, 55, 55 }, { 12, 128, 55, 55 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        // Built with null arguments, so only the layout is checked, with no view or parameter tree
        // behind it.
        EffectParamPopup popup (c.effect, nullptr, nullptr, nullptr);
        EXPECT_EQ (popup.getBounds(), juce::Rectangle<int> (0, 0, 140, 190));
        EXPECT_EQ (popup.getTitle(), c.title);
        EXPECT_EQ (popup.getColumns(), 2);
        ASSERT_EQ (popup.getNumKnobs(), (int) c.knobs.size());
        for (int k = 0; k < popup.getNumKnobs(); ++k)
        {
            EXPECT_EQ (popup.getKnob (k).getBounds(), c.knobs[(size_t) k]);
            // The label's rectangle is the knob's rectangle moved up 14 with a height of 14. For
            // example, a knob at y 54 gives a label spanning y 40 to 54.
            EXPECT_EQ (popup.getKnobLabel (k).getBounds(), c.knobs[(size_t) k].withY (c.knobs[(size_t) k].getY() - 14).withHeight (14));
            EXPECT_EQ (popup.getKnobLabel (k).getText(), c.labels[(size_t) k]);
            EXPECT_EQ (popup.getKnob (k).getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
            EXPECT_TRUE (popup.getKnob (k).isTextBoxEditable() == false);
        }
        EXPECT_EQ (popup.getCloseButton().getButtonText(), "X");
        EXPECT_EQ (popup.getCloseButton().getBounds(), juce::Rectangle<int> (112, 5, 22, 22));
    }
}

TEST (FxWebPopup, UnattachedKnobsShowTheViewsValuesOverTheTableRange)
{
    SpiderWebRouter view;
    view.setSize (webWidth, webHeight);
    // Effect 9's first control is set on the view's state before the popup opens, so the knob must
    // start from the view's value of -120 rather than the table's initial 0.
    view.getState().setParamValue (9, 0, -120.0f);
    view.openPopup (9);
    auto* popup = view.getPopup();
    ASSERT_NE (popup, nullptr);
    EXPECT_EQ (popup->getBounds(), juce::Rectangle<int> (9, 148, 140, 190));

    auto& shift = popup->getKnob (0);
    // With no parameter to attach to, the knob's range and step come from the parameter table:
    // Shift spans -500 to 500.
    EXPECT_DOUBLE_EQ (shift.getMinimum(), -500.0);
    EXPECT_DOUBLE_EQ (shift.getMaximum(), 500.0);
    EXPECT_DOUBLE_EQ (shift.getInterval(), 0.01);
    EXPECT_DOUBLE_EQ (shift.getValue(), -120.0);
    EXPECT_NEAR (popup->getKnob (2).getValue(), 0.5, 1e-9);   // "Mix" starts at the table's 0.5

    // Moving a knob writes the view's value.
    shift.setValue (250.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (view.getState().getParamValue (9, 0), 250.0f);

    // Placement follows the view's size.
    view.setSize (200, 300);
    // At 200 by 300, node 9's popup is pinned to the left edge, matching the last popup-placement
    // case in the geometry tests.
    EXPECT_EQ (view.getPopup()->getPosition(), juce::Point<int> (5, 55));
}

TEST (FxWebPopup, AttachedKnobsFollowAndDriveTheirParameters)
{
    BoundWeb bound;
    // A normalised 0.4 reads as 40 ms, so Pre-Dly maps linearly over its 0 to 100 range. The value
    // is set before the popup opens, so the attachment must read it when it is created.
    bound.param (0, 2).setValueNotifyingHost (0.4f);   // "Pre-Dly" 40 ms
    bound.view.openPopup (0);
    auto* popup = bound.view.getPopup();
    ASSERT_NE (popup, nullptr);
    ASSERT_EQ (popup->getNumKnobs(), 4);

    auto& preDelay = popup->getKnob (2);
    EXPECT_NEAR (preDelay.getValue(), 40.0, 1e-3);
    EXPECT_EQ (preDelay.getTextFromValue (preDelay.getValue()), "40 ms");   // fits the 50-pixel box

    // A host-side change after opening reaches both the knob and the view's state.
    bound.param (0, 2).setValueNotifyingHost (0.75f);
    EXPECT_NEAR (preDelay.getValue(), 75.0, 1e-3);
    EXPECT_NEAR (bound.view.getState().getParamValue (0, 2), 75.0f, 1e-3f);

    // The reverse path: moving the knob writes the parameter in plain units and also updates the
    // view's value.
    preDelay.setValue (20.0, juce::sendNotificationSync);
    EXPECT_NEAR (bound.paramPlain (0, 2), 20.0f, 1e-3f);
    EXPECT_NEAR (bound.view.getState().getParamValue (0, 2), 20.0f, 1e-3f);
}

TEST (FxWebPopup, ClosingTheViewTakesItsPopupAndAttachmentsWithIt)
{
    ZelvoraAudioProcessor processor;
    juce::Component parent;
    parent.setSize (600, 600);
    auto view = std::make_unique<SpiderWebRouter>();
    view->setSize (webWidth, webHeight);
    parent.addAndMakeVisible (*view);
    view->setParameterTree (&processor.getParameterTree());

    view->openPopup (11);
    juce::Component::SafePointer<EffectParamPopup> popup (view->getPopup());
    ASSERT_NE (popup.getComponent(), nullptr);

    // Destroying the view must delete its popup child, so the SafePointer goes null, and must
    // leave the parent with no children.
    view.reset();
    EXPECT_EQ (popup.getComponent(), nullptr);
    EXPECT_EQ (parent.getNumChildComponents(), 0);

    // A parameter change after the view is gone reaches no knob.
    auto* time = processor.getParameterTree().getParameter ("fx11_p0");
    // The parameter still takes the new value, and with the attachments gone no deleted knob is
    // touched.
    time->setValueNotifyingHost (0.9f);
    EXPECT_NEAR (time->getValue(), 0.9f, 1e-6f);
}
}
