// What one animation frame of the web repaints: drawn piece by piece under small clips, the web
// must look exactly as when it is drawn whole, and the frame's areas must cover all that moved.
#include <gtest/gtest.h>

#include "editor/fxweb/WebPainter.h"

namespace
{
constexpr int webWidth = 476, webHeight = 486;
const juce::Colour backdrop (0xff1a1a1a);
// A shape cut by a clip edge can round its edge pixels a few levels differently (most near the
// hub, where many strokes overlap); a piece left out altogether differs by far more.
constexpr int antiAliasSlack = 6;

// A busy web: lit nodes (one loud enough to flash), a wire, a connection source, the master
// controls moved, a hovered node and ripples on their way.
struct BusyWeb
{
    BusyWeb()
    {
        mirror.masterMix = 0.65f;
        mirror.masterPan = 0.4f;
        for (const auto& [node, level] : { std::pair { 0, 0.9f }, { 2, 0.5f }, { 6, 0.3f }, { 11, 0.75f } })
        {
            mirror.enabled[(size_t) node] = true;
            mirror.level[(size_t) node] = level;
            mirror.pan[(size_t) node] = 0.3f - 0.2f * (float) node / 11.0f;
        }
        struct Sink : WebChangeSink
        {
            void enabledChanged (int, bool) override {}
            void connectionChanged (int, int, bool) override {}
            void levelChanged (int, float) override {}
            void panChanged (int, float) override {}
            void pitchChanged (int, float) override {}
            void masterMixChanged (float) override {}
            void masterPanChanged (float) override {}
            void paramChanged (int, int, float) override {}
            void settle() override {}
        } sink;
        // Shift-click 2 then 6 wires them and leaves 6 as the connection source.
        state.mouseDown (geometry, geometry.nodePoint (2), true, false, mirror, sink);
        state.mouseDown (geometry, geometry.nodePoint (6), true, false, mirror, sink);
        state.mouseMove (geometry, geometry.nodePoint (9), mirror);
        for (int f = 0; f < 37; ++f)
            state.advanceFrame (mirror);
    }

    juce::Image paint (const juce::RectangleList<int>& clip) const
    {
        juce::Image image (juce::Image::ARGB, webWidth, webHeight, true);
        juce::Graphics g (image);
        g.reduceClipRegion (clip);
        g.fillAll (backdrop);
        WebPainter::paint (g, geometry, state, mirror);
        return image;
    }

    juce::Image paintWhole() const { return paint (juce::RectangleList<int> ({ 0, 0, webWidth, webHeight })); }

    FxBankSnapshot mirror;
    WebViewState state;
    WebGeometry geometry { webWidth, webHeight };
};

// The largest channel difference between two images inside an area.
int largestDifference (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    int worst = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            worst = std::max ({ worst, std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                std::abs (p.getBlue() - q.getBlue()), std::abs (p.getAlpha() - q.getAlpha()) });
        }
    return worst;
}

TEST (FxWebFrame, DrawnUnderAnySmallClipTheWebLooksAsWhenDrawnWhole)
{
    const BusyWeb web;
    const auto whole = web.paintWhole();

    // Tiles of several sizes, each painted on its own, and the scattered areas of a real frame.
    for (int tile : { 11, 23, 61 })
        for (int y = 0; y < webHeight; y += tile)
            for (int x = 0; x < webWidth; x += tile)
            {
                const juce::Rectangle<int> area (x, y, std::min (tile, webWidth - x), std::min (tile, webHeight - y));
                ASSERT_LE (largestDifference (web.paint (area), whole, area), antiAliasSlack) << "tile " << area.toString();
            }

    auto frame = WebPainter::pulseAreas (web.geometry, web.mirror);
    frame.add (WebPainter::rippleAreas (web.geometry, web.state, web.mirror));
    ASSERT_GT (frame.getNumRectangles(), 5);
    const auto piecewise = web.paint (frame);
    for (const auto& r : frame)
        EXPECT_LE (largestDifference (piecewise, whole, r), antiAliasSlack) << r.toString();
}

// Pixels in an area that differ from the plain backdrop and the web's disc behind it.
int inkedPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    const auto disc = image.getPixelAt (area.getX(), area.getY());
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += image.getPixelAt (x, y) != disc ? 1 : 0;
    return n;
}

TEST (FxWebFrame, EachPieceDrawsAllOfItselfUnderItsOwnClip)
{
    // The pieces are drawn under clips of their own size: the farthest parts of each must show.
    // A lone handle on an unlit outer node, away from every line but its own spoke.
    BusyWeb web;
    web.mirror = {};
    web.mirror.level[7] = 0.6f;
    web.mirror.pan[7] = -0.5f;
    web.mirror.masterPan = 0.6f;
    const auto image = web.paintWhole();
    const auto l = web.geometry.levelPoint (7, 0.6f).toInt();
    const auto handles = web.geometry.panHandles (7, 0.6f, -0.5f);
    EXPECT_GT (inkedPixels (image, { l.x - 8, l.y - 20, 16, 9 }), 4) << "pan text above the handle";
    EXPECT_GT (inkedPixels (image, { l.x - 10, l.y + 13, 20, 9 }), 4) << "level text below it";
    for (auto end : { handles.first, handles.second })
        EXPECT_NE (image.getPixelAt (juce::roundToInt (end.x), juce::roundToInt (end.y)), image.getPixelAt (l.x + 30, l.y + 30))
            << "pan handle dot";
    const auto ph = web.geometry.masterPanHandle (0.6f).toInt();
    EXPECT_GT (inkedPixels (image, { ph.x - 8, ph.y + 11, 16, 8 }), 4) << "master pan text";
}

TEST (FxWebFrame, AFramesAreasHoldEveryPixelThatMoved)
{
    BusyWeb web;
    const auto before = web.paintWhole();
    auto areas = WebPainter::rippleAreas (web.geometry, web.state, web.mirror);
    web.state.advanceFrame (web.mirror);
    areas.add (WebPainter::rippleAreas (web.geometry, web.state, web.mirror));
    areas.add (WebPainter::pulseAreas (web.geometry, web.mirror));
    const auto after = web.paintWhole();

    int changed = 0;
    for (int y = 0; y < webHeight; ++y)
        for (int x = 0; x < webWidth; ++x)
            if (before.getPixelAt (x, y) != after.getPixelAt (x, y))
            {
                ++changed;
                ASSERT_TRUE (areas.containsPoint ({ x, y })) << "pixel " << x << ", " << y << " moved outside the frame's areas";
            }
    EXPECT_GT (changed, 100) << "the frame moved something";

    // At rest only the ripples move, and only their areas change.
    const auto rest = web.paintWhole();
    auto rippleOnly = WebPainter::rippleAreas (web.geometry, web.state, web.mirror);
    web.state.advanceRipplesOnly();
    rippleOnly.add (WebPainter::rippleAreas (web.geometry, web.state, web.mirror));
    const auto moved = web.paintWhole();
    for (int y = 0; y < webHeight; ++y)
        for (int x = 0; x < webWidth; ++x)
            if (rest.getPixelAt (x, y) != moved.getPixelAt (x, y))
                ASSERT_TRUE (rippleOnly.containsPoint ({ x, y })) << "pixel " << x << ", " << y;
}
}
