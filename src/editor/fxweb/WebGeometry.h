#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <optional>

// Where everything of the FX web sits for a view of a given size, and what a mouse point hits.
// Nodes live in the unit square of the web area; the web square is centred in the view with
// a 10-pixel margin. The master mix and pan tracks cross at their own centre, which for a
// 476 x 486 view is the hub.
class WebGeometry
{
public:
    static constexpr int numNodes = 12;
    static constexpr int numInnerNodes = 4;

    struct Node
    {
        int index;
        const char* effect;     // the effect's type name
        const char* label;      // text under the node
        bool inner;
        float angleDegrees;     // y grows downwards
        float x, y;             // unit square
    };

    // The twelve nodes: four inner ones at radius 0.2, eight outer ones at radius 0.4.
    static const std::array<Node, numNodes>& nodes();
    static bool isValidNode (int i) { return i >= 0 && i < numNodes; }

    static constexpr float innerRadius = 0.2f;
    static constexpr float outerRadius = 0.4f;
    static constexpr float margin = 10.0f;
    static constexpr float panHandleOffset = 10.0f;
    static constexpr float panDegreesPerUnit = 72.0f;
    static constexpr float masterTrackHalf = 72.0f;
    static constexpr float masterMargin = 30.0f;

    // Hit radii, in pixels.
    static constexpr float mixHandleHit = 11.0f;
    static constexpr float masterPanHandleHit = 11.0f;
    static constexpr float nodePanHandleHit = 8.0f;
    static constexpr float levelPointHit = 10.0f;
    static constexpr float innerNodeHit = 20.0f;
    static constexpr float outerNodeHit = 14.0f;

    WebGeometry (int width, int height);

    int getWidth() const { return width; }
    int getHeight() const { return height; }
    float getSide() const { return side; }
    juce::Rectangle<float> getWebSquare() const { return { originX, originY, side, side }; }

    juce::Point<float> nodePoint (int i) const;
    juce::Point<float> hub() const;
    // Half way to the hub at level 1.
    juce::Point<float> levelPoint (int i, float level) const;
    // The two handles 10 pixels either side of the level point, along pan x 72 + 90 degrees.
    std::pair<juce::Point<float>, juce::Point<float>> panHandles (int i, float level, float pan) const;

    juce::Point<float> masterCentre() const;
    juce::Point<float> mixHandle (float mix) const;
    juce::Point<float> masterPanHandle (float pan) const;

    // Hit tests. Node lookups take the lowest index first and give -1 for none.
    bool hitsMixHandle (juce::Point<float> p, float mix) const;
    bool hitsMasterPanHandle (juce::Point<float> p, float pan) const;
    bool hitsNodePanHandle (juce::Point<float> p, int i, float level, float pan) const;
    int levelPointAt (juce::Point<float> p, const std::array<float, numNodes>& levels) const;
    int nodeAt (juce::Point<float> p) const;

    // What a drag to p sets.
    float mixForDrag (juce::Point<float> p) const;
    float masterPanForDrag (juce::Point<float> p) const;
    static float nodePanForDrag (juce::Point<float> p, juce::Point<float> levelPoint);
    // Projection of p onto the spoke from the node to its half-way point; nothing for a
    // spoke of zero length.
    std::optional<float> levelForDrag (int i, juce::Point<float> p) const;

    // The effect popup's top-left corner for node i in a view of this size.
    static constexpr int popupWidth = 140;
    static constexpr int popupHeight = 190;
    static juce::Point<int> popupPosition (int i, int viewWidth, int viewHeight);

private:
    int width, height;
    float side, originX, originY;
};
