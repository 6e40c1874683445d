#include <gtest/gtest.h>

#include "editor/look/ColourMath.h"
#include "editor/look/KnobGeometry.h"
#include "editor/look/SeqButtonLookAndFeel.h"
#include "editor/look/ZelvoraFonts.h"
#include "editor/look/ZelvoraTooltipLookAndFeel.h"

namespace
{
using Tooltip = ZelvoraTooltipLookAndFeel;

TEST (EditorLook, SerifTextsUseTimesNewRomanOrItsMetricTwin)
{
    const auto& face = ZelvoraFonts::serifTypefaceName();
    EXPECT_TRUE (face == "Times New Roman" || face == "Liberation Serif") << face;
    EXPECT_EQ (ZelvoraFonts::serifItalic (10.0f).getTypefaceName(), face);
    EXPECT_TRUE (ZelvoraFonts::serifBoldItalic (26.0f).isBold());
    EXPECT_TRUE (ZelvoraFonts::serifBoldItalic (26.0f).isItalic());
}

TEST (EditorLook, TooltipSitsAboveTheMouseAndStaysInsideTheParent)
{
    const juce::Rectangle<int> parent { 0, 0, 1000, 850 };
    const juce::String tip = "Start / Stop sequencer";
    const int width = (int) std::ceil (Tooltip::tooltipFont().getStringWidthFloat (tip)) + 16;

    // Centred on the mouse, 34 pixels above it, 24 high.
    EXPECT_EQ (Tooltip::tooltipBounds (tip, { 500, 400 }, parent), juce::Rectangle<int> (500 - width / 2, 366, width, 24));
    // Near the right edge: moved left so it ends at the edge.
    EXPECT_EQ (Tooltip::tooltipBounds (tip, { 995, 400 }, parent).getRight(), 1000);
    // Near the left edge: never left of the parent.
    EXPECT_EQ (Tooltip::tooltipBounds (tip, { 3, 400 }, parent).getX(), 0);
    // Near the top: 20 pixels below the mouse instead.
    EXPECT_EQ (Tooltip::tooltipBounds (tip, { 500, 20 }, parent).getY(), 40);
    EXPECT_EQ (Tooltip::tooltipBounds (tip, { 500, 34 }, parent).getY(), 0);
}

TEST (EditorLook, TooltipOfSeveralLinesGrowsALineAtATime)
{
    const juce::Rectangle<int> parent { 0, 0, 1000, 850 };
    const juce::String tip = "Master limiter mode:\nOff = Hard clip only\nBasic = Look-ahead (transparent)";
    const auto bounds = Tooltip::tooltipBounds (tip, { 500, 400 }, parent);
    EXPECT_EQ (bounds.getHeight(), 24 + 2 * 14);
    const int widest = (int) std::ceil (Tooltip::tooltipFont().getStringWidthFloat ("Basic = Look-ahead (transparent)"));
    EXPECT_EQ (bounds.getWidth(), widest + 16);
}

TEST (EditorLook, SeqButtonFacesDarkenWhenPressedAndBrightenWhenHovered)
{
    const juce::Colour base (0xff2d5a2d);
    EXPECT_EQ (SeqButtonLookAndFeel::faceColour (base, false, false), base);
    EXPECT_EQ (SeqButtonLookAndFeel::faceColour (base, true, true), juce::Colour (0xff264b26));   // / 1.2
    const auto hovered = SeqButtonLookAndFeel::faceColour (base, true, false);                  // 255 - (255 - v) / 1.1
    EXPECT_EQ (hovered, juce::Colour (ColourMath::channel (255.0f - (255.0f - 0x2d) / 1.1f),
                                      ColourMath::channel (255.0f - (255.0f - 0x5a) / 1.1f),
                                      ColourMath::channel (255.0f - (255.0f - 0x2d) / 1.1f)));
    EXPECT_GT (hovered.getBrightness(), base.getBrightness());
    // The outline is the face divided by 1.4, alpha kept.
    EXPECT_EQ (ColourMath::darken (juce::Colour (0x80c0c0c0), 1.4f), juce::Colour (0x80898989));
    // Key lock and pads scale channels by 0.8333333.
    EXPECT_EQ (ColourMath::scale (juce::Colour (0xffc0c0c0), 0.8333333f), juce::Colour (0xffa0a0a0));
}

TEST (EditorLook, KnobPointerRunsFromTheStartAngleToTheEndAngle)
{
    // The framework's default rotary angles: 1.2 pi to 2.8 pi, clockwise from twelve o'clock.
    const float start = juce::MathConstants<float>::pi * 1.2f, end = juce::MathConstants<float>::pi * 2.8f;
    const juce::Point<float> c { 28.0f, 15.0f };
    EXPECT_FLOAT_EQ (KnobGeometry::valueAngle (start, end, 0.0f), start);
    EXPECT_FLOAT_EQ (KnobGeometry::valueAngle (start, end, 1.0f), end);

    // Minimum at lower left, middle straight up, maximum at lower right: the gap is at the bottom.
    const auto lo = KnobGeometry::pointAt (c, 10.2f, start);
    const auto mid = KnobGeometry::pointAt (c, 10.2f, KnobGeometry::valueAngle (start, end, 0.5f));
    const auto hi = KnobGeometry::pointAt (c, 10.2f, end);
    EXPECT_LT (lo.x, c.x);
    EXPECT_GT (lo.y, c.y);
    EXPECT_NEAR (mid.x, c.x, 1e-4f);
    EXPECT_NEAR (mid.y, c.y - 10.2f, 1e-4f);
    EXPECT_GT (hi.x, c.x);
    EXPECT_GT (hi.y, c.y);
    EXPECT_NEAR (lo.y, hi.y, 1e-4f);
}
}
