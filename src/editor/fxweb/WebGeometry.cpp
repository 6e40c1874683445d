/*
 * Maps the FX web's layout onto one view size and turns mouse points back into node indices and
 * control values. A static table holds the twelve nodes' unit-square positions. The constructor
 * fits a square into the view, and every point method scales those positions by that square, so
 * painting, hit tests and drag maths all read the same numbers. Each drag method inverts the
 * placement of the handle it moves, and popupPosition works from the view size alone.
 */
#include "editor/fxweb/WebGeometry.h"

#include <cmath>

namespace
{
constexpr double degToRad = juce::MathConstants<double>::pi / 180.0;

// Places a node on a circle of radius 0.2 or 0.4 round the unit square's centre; with y downwards,
// inner node 0 at -45 degrees lands at about (0.641, 0.359), up and to the right.
WebGeometry::Node makeNode (int index, const char* effect, const char* label, bool inner, float angle)
{
    const float r = inner ? WebGeometry::innerRadius : WebGeometry::outerRadius;
    const double a = angle * degToRad;
    return { index, effect, label, inner, angle, (float) (0.5 + r * std::cos (a)), (float) (0.5 + r * std::sin (a)) };
}

// Popup placement constants: nodes sit on a clock face of 30 degrees per index.
constexpr double popupDegreesPerNode = 30.0;
constexpr double popupRadiusFraction = 0.38;
constexpr int popupLift = 95;
constexpr int popupHalfWidth = 70;
constexpr int popupEdge = 5;
constexpr int popupMinLeft = 75;
}

const std::array<WebGeometry::Node, WebGeometry::numNodes>& WebGeometry::nodes()
{
    // Built once, on the first call, and each entry's index equals its position, which nodePoint
    // and nodeAt both rely on. Inner nodes step by 90 degrees and outer ones by 45, offset by half
    // a step.
    static const std::array<Node, numNodes> table {
        makeNode (0, "Reverb", "VERB", true, -45.0f),
        makeNode (1, "Delay", "DLY", true, 45.0f),
        makeNode (2, "Distortion", "DIST", true, 135.0f),
        makeNode (3, "HalfTime", "HALF", true, 225.0f),
        makeNode (4, "StereoWidth", "WIDTH", false, -22.5f),
        makeNode (5, "TimeStretch", "STRCH", false, 22.5f),
        makeNode (6, "Stutter", "STUT", false, 67.5f),
        makeNode (7, "Flanger", "FLNG", false, 112.5f),
        makeNode (8, "Bitcrush", "CRSH", false, 157.5f),
        makeNode (9, "FreqShift", "SHFT", false, 202.5f),
        makeNode (10, "RingMod", "RING", false, 247.5f),
        makeNode (11, "TapeStop", "TAPE", false, 292.5f),
    };
    return table;
}

WebGeometry::WebGeometry (int w, int h) : width (w), height (h)
{
    // Ten pixels come off each side, clamped at zero. For 476 x 486 the usable area is 456 x 466,
    // the side is 456 and the origin is (10, 15), so the hub is at (238, 243).
    const float usableW = (float) juce::jmax (w - 20, 0);
    const float usableH = (float) juce::jmax (h - 20, 0);
    side = juce::jmin (usableW, usableH);
    originX = (usableW - side) / 2.0f + margin;
    originY = (usableH - side) / 2.0f + margin;
}

juce::Point<float> WebGeometry::nodePoint (int i) const
{
    if (! isValidNode (i))
        return hub();
    const auto& n = nodes()[(size_t) i];
    return { originX + side * n.x, originY + side * n.y };
}

juce::Point<float> WebGeometry::hub() const
{
    return { originX + side / 2.0f, originY + side / 2.0f };
}

juce::Point<float> WebGeometry::levelPoint (int i, float level) const
{
    const auto n = nodePoint (i);
    // Level 0 sits on the node, and level 0.5 is a quarter of the way to the hub.
    return n + (hub() - n) * (level * 0.5f);
}

std::pair<juce::Point<float>, juce::Point<float>> WebGeometry::panHandles (int i, float level, float pan) const
{
    const auto l = levelPoint (i, level);
    // Pan 0 gives 90 degrees, so the handles sit 10 pixels straight below and above the level
    // point; pan 1 turns them to 162 degrees.
    const double a = (pan * panDegreesPerUnit + 90.0) * degToRad;
    const juce::Point<float> d ((float) (std::cos (a) * panHandleOffset), (float) (std::sin (a) * panHandleOffset));
    return { l + d, l - d };
}

juce::Point<float> WebGeometry::masterCentre() const
{
    return { (float) juce::jmax (width - 60, 0) / 2.0f + masterMargin,
             (float) juce::jmax (height - 60, 0) / 2.0f + masterMargin };
}

juce::Point<float> WebGeometry::mixHandle (float mix) const
{
    const auto c = masterCentre();
    // Mix 0 puts the handle 72 pixels below the centre, mix 1 puts it 72 above, and mix 0.5 puts
    // it on the centre.
    return { c.x, c.y + masterTrackHalf - mix * 2.0f * masterTrackHalf };
}

juce::Point<float> WebGeometry::masterPanHandle (float pan) const
{
    const auto c = masterCentre();
    return { c.x + pan * masterTrackHalf, c.y };
}

bool WebGeometry::hitsMixHandle (juce::Point<float> p, float mix) const
{
    return p.getDistanceFrom (mixHandle (mix)) <= mixHandleHit;
}

bool WebGeometry::hitsMasterPanHandle (juce::Point<float> p, float pan) const
{
    return p.getDistanceFrom (masterPanHandle (pan)) <= masterPanHandleHit;
}

bool WebGeometry::hitsNodePanHandle (juce::Point<float> p, int i, float level, float pan) const
{
    const auto h = panHandles (i, level, pan);
    return p.getDistanceFrom (h.first) <= nodePanHandleHit || p.getDistanceFrom (h.second) <= nodePanHandleHit;
}

int WebGeometry::levelPointAt (juce::Point<float> p, const std::array<float, numNodes>& levels) const
{
    for (int i = 0; i < numNodes; ++i)
        if (p.getDistanceFrom (levelPoint (i, levels[(size_t) i])) <= levelPointHit)
            return i;
    return -1;
}

int WebGeometry::nodeAt (juce::Point<float> p) const
{
    for (const auto& n : nodes())
        if (p.getDistanceFrom (nodePoint (n.index)) <= (n.inner ? innerNodeHit : outerNodeHit))
            return n.index;
    return -1;
}

float WebGeometry::mixForDrag (juce::Point<float> p) const
{
    const auto c = masterCentre();
    // Inverts mixHandle: a point level with the centre gives 0.5, and points past either end
    // clamp.
    return juce::jlimit (0.0f, 1.0f, (c.y + masterTrackHalf - p.y) / (2.0f * masterTrackHalf));
}

float WebGeometry::masterPanForDrag (juce::Point<float> p) const
{
    const auto c = masterCentre();
    return juce::jlimit (-1.0f, 1.0f, (p.x - (c.x - masterTrackHalf)) / (2.0f * masterTrackHalf) * 2.0f - 1.0f);
}

float WebGeometry::nodePanForDrag (juce::Point<float> p, juce::Point<float> l)
{
    const double angle = std::atan2 ((double) (p.y - l.y), (double) (p.x - l.x)) / degToRad;
    // atan2 gives degrees in (-180, 180]. Only angles from 18 to 162, the half-plane below the
    // level point, map inside -1..1; any other angle clamps to an end.
    return juce::jlimit (-1.0f, 1.0f, (float) ((angle - 90.0) / panDegreesPerUnit));
}

std::optional<float> WebGeometry::levelForDrag (int i, juce::Point<float> p) const
{
    if (! isValidNode (i))
        return std::nullopt;
    const auto n = nodePoint (i);
    const auto m = n + (hub() - n) * 0.5f;
    const auto spoke = m - n;
    const float lengthSquared = spoke.x * spoke.x + spoke.y * spoke.y;
    if (lengthSquared <= 0.0f)
        return std::nullopt;
    const auto d = p - n;
    // levelPoint moves along this same spoke by level, so the projection returns the level
    // directly. The spoke has zero length only when the web square's side is 0.
    return juce::jlimit (0.0f, 1.0f, (d.x * spoke.x + d.y * spoke.y) / lengthSquared);
}

juce::Point<int> WebGeometry::popupPosition (int i, int w, int h)
{
    // Index 0 points straight up, and each index turns 30 degrees clockwise on screen.
    const double a = (i * popupDegreesPerNode - 90.0) * degToRad;
    const double spanW = juce::jmax (w - 60, 0);
    const double spanH = juce::jmax (h - 60, 0);
    // The circle is centred like masterCentre. For 476 x 486 and node 0: r = 0.38 x 416 = 158.08,
    // px = 238 and py = 84 - 95 = -11, giving (168, 5).
    const double r = popupRadiusFraction * juce::jmin (spanH, spanW);
    const int px = (int) (std::cos (a) * r + spanW / 2.0 + masterMargin);
    const int py = (int) (std::sin (a) * r + spanH / 2.0 + masterMargin) - popupLift;
    // A px of at least 75 keeps px - 70 at least 5 pixels from the left edge, and the min keeps
    // the right edge 5 pixels inside. The int casts above truncate toward zero.
    const int x = px >= popupMinLeft ? juce::jmin (w - (popupWidth + popupEdge), px - popupHalfWidth) : popupEdge;
    const int y = py >= popupEdge ? juce::jmin (h - (popupHeight + popupEdge), py) : popupEdge;
    return { x, y };
}
