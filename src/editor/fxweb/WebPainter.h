#pragma once

#include "editor/fxweb/WebViewState.h"

#include <juce_graphics/juce_graphics.h>

// Draws the whole web (backdrop, spokes, connections, hub, master controls, nodes and their
// handles, ripples, title and hover box) for a view of the geometry's size. Pure drawing: it
// reads the state and the mirror and changes nothing, so it runs the same in the view, in
// snapshots and in the benchmark.
namespace WebPainter
{
    void paint (juce::Graphics& g, const WebGeometry& geometry, const WebViewState& state, const FxBankSnapshot& mirror);

    // What an animation frame changes, and so all it repaints: the areas whose look follows the
    // frame count (the mix handle's rings, the glow of the lit nodes) and the ripples where
    // they are now.
    juce::RectangleList<int> pulseAreas (const WebGeometry& geometry, const FxBankSnapshot& mirror);
    juce::RectangleList<int> rippleAreas (const WebGeometry& geometry, const WebViewState& state,
                                          const FxBankSnapshot& mirror);

    // Where the hover box goes for the mouse at that point (100 x 42, kept inside the view).
    juce::Rectangle<float> hoverBoxArea (const WebGeometry& geometry, juce::Point<float> mouse);

    // The small texts, shared with the tests.
    juce::String masterPanText (float pan);   // "L37", "R5", "C" (dead zone +-0.01)
    juce::String nodePanText (float pan);     // "C" up to 2 %
    juce::String hoverPanText (float pan);    // "C" only at exactly 0
    juce::String percentText (float value);   // whole percent and "%"
}
