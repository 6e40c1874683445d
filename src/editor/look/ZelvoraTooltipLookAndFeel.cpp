/*
 * Sizes and paints tooltips in the serif italic. tooltipBounds sets the width from the widest line
 * and adds a fixed height for each extra line. It places the box centred above the mouse, kept
 * inside the parent area, and below the mouse when there is no room above. getTooltipBounds
 * forwards to the static tooltipBounds, which needs no instance.
 */
#include "editor/look/ZelvoraTooltipLookAndFeel.h"

#include "editor/look/ZelvoraFonts.h"

#include <cmath>

juce::Font ZelvoraTooltipLookAndFeel::tooltipFont()
{
    return ZelvoraFonts::serifItalic (fontHeight);
}

juce::Rectangle<int> ZelvoraTooltipLookAndFeel::tooltipBounds (const juce::String& text, juce::Point<int> p,
                                                               juce::Rectangle<int> parent)
{
    const auto font = tooltipFont();
    const auto lines = juce::StringArray::fromLines (text);
    float widest = 0.0f;
    for (const auto& line : lines)
        widest = std::max (widest, font.getStringWidthFloat (line));

    const int w = (int) std::ceil (widest) + horizontalPadding;
    // For example, three lines give 24 + 14 * 2 = 52 pixels; one line gives 24.
    const int h = singleLineHeight + extraLineHeight * std::max (lines.size() - 1, 0);

    // The box is moved right to the parent's left edge first, then left to its right edge. When w
    // is wider than the parent, the right-edge clamp wins.
    int x = std::max (parent.getX(), p.x - w / 2);
    if (x + w > parent.getRight())
        x = parent.getRight() - w;
    // The box's top sits 34 pixels above the mouse. If that falls above the parent, the box moves
    // to 20 pixels below the mouse.
    int y = p.y - gapAbove;
    if (y < parent.getY())
        y = p.y + gapBelow;
    return { x, y, w, h };
}

juce::Rectangle<int> ZelvoraTooltipLookAndFeel::getTooltipBounds (const juce::String& tipText,
                                                                  juce::Point<int> screenPos,
                                                                  juce::Rectangle<int> parentArea)
{
    return tooltipBounds (tipText, screenPos, parentArea);
}

void ZelvoraTooltipLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const float w = (float) width, h = (float) height;
    g.setColour (juce::Colour (0xee222222));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 4.0f);
    g.setColour (juce::Colour (0xaa888888));
    g.drawRoundedRectangle (0.5f, 0.5f, w - 1.0f, h - 1.0f, 4.0f, 1.0f);

    const int numLines = std::max (juce::StringArray::fromLines (text).size(), 1);
    g.setColour (juce::Colours::white);
    g.setFont (tooltipFont());
    // At least three lines are allowed, so short text can wrap. A minimum horizontal scale of 1.0
    // keeps the glyphs from being squeezed.
    g.drawFittedText (text, 4, 2, width - 8, height - 4, juce::Justification::centred, std::max (numLines, 3), 1.0f);
}
