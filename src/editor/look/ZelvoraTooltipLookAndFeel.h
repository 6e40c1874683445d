#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The tooltip window: a dark rounded box above the mouse (below it near the top of the window).
// A one-line tip is a 24-pixel box as wide as its text; a tip of several lines grows one line
// height per extra line so that every line stays legible.
class ZelvoraTooltipLookAndFeel : public juce::LookAndFeel_V4
{
public:
    static constexpr float fontHeight = 12.0f;
    static constexpr int singleLineHeight = 24;
    static constexpr int extraLineHeight = 14;
    static constexpr int horizontalPadding = 16;
    static constexpr int gapAbove = 34;
    static constexpr int gapBelow = 20;

    static juce::Font tooltipFont();
    static juce::Rectangle<int> tooltipBounds (const juce::String& text, juce::Point<int> screenPos,
                                               juce::Rectangle<int> parentArea);

    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;
};
