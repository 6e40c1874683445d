/*
 * Draws the FX web from a WebGeometry, a WebViewState and an FxBankSnapshot, and reports which
 * pixels animate. paint lays down the backdrop, strands, connections, hub, master controls, node
 * bodies, level handles, ripples, title and hover box in that order, each over the last, with one
 * Fonts built for the call. Most elements clip to their own bounds through clipTo inside a saved
 * state, and are skipped when they miss the repaint region. pulseAreas and rippleAreas give the
 * caller the rectangles that change from frame to frame, sized with the same reach constants as
 * those clips.
 */
#include "editor/fxweb/WebPainter.h"

#include "editor/look/ZelvoraFonts.h"

#include <cmath>

namespace WebPainter
{
namespace
{
using juce::Colour;
using juce::Point;
using juce::Rectangle;

constexpr juce::uint32 backdropColour = 0x15ffffff;
constexpr juce::uint32 strandOnColour = 0xffff6666;
constexpr juce::uint32 strandOffColour = 0xff666666;
constexpr juce::uint32 connectionGlowColour = 0x40ffaa00;
constexpr juce::uint32 connectionColour = 0xffffaa00;
constexpr juce::uint32 hubColour = 0xffff4444;
constexpr juce::uint32 darkOutlineColour = 0xff333333;
constexpr juce::uint32 mixColour = 0xff0066ff;
constexpr juce::uint32 panColour = 0xff00ff66;
constexpr juce::uint32 glowColour = 0xffff2222;
constexpr juce::uint32 sourceRingColour = 0xffffff00;
constexpr juce::uint32 nodeHoverColour = 0xffffcccc;
constexpr juce::uint32 nodeOffColour = 0xffaaaaaa;
constexpr juce::uint32 labelOffColour = 0xffd3d3d3;
constexpr juce::uint32 titleColour = 0xff666666;
constexpr juce::uint32 hoverFillColour = 0xee222222;
constexpr juce::uint32 hoverOutlineColour = 0xaa888888;
constexpr juce::uint32 hoverTextColour = 0xffcccccc;
constexpr juce::uint32 statusOnColour = 0xff88ff88;
constexpr juce::uint32 statusOffColour = 0xffff8888;

constexpr float innerNodeSize = 20.0f;
constexpr float outerNodeSize = 14.0f;
constexpr float hubGlowSize = 48.0f;
constexpr float hubSize = 24.0f;
constexpr float handleSize = 16.0f;
constexpr float levelHaloSize = 18.0f;
constexpr float levelKnobSize = 10.0f;
// Ripples of a node below this level are not drawn.
constexpr float rippleLevelFloor = 0.01f;
// The outermost mix ring has radius 18 and a 2-pixel stroke; the glows reach 9 pixels past a
// node's diameter. A pixel more on every side covers the anti-aliasing.
constexpr float mixPulseReach = 20.0f;
constexpr float nodeGlowGrowth = 9.0f;
// The pan handle's outer ring (radius 14, 2-pixel stroke); a level handle's group (pan handles,
// halo and the two texts above and below it); the connection source's ring, in node sizes.
constexpr float panPulseReach = 16.0f;
constexpr float levelGroupReach = 23.0f;
// An inner node's ring is 1.4 x 20 = 28 pixels across, and its clip adds 2 for the stroke.
constexpr float sourceRingSize = 1.4f;
constexpr float antiAliasMargin = 1.0f;

// Fonts of one paint, made once.
struct Fonts
{
    juce::Font italic8 = ZelvoraFonts::serifItalic (8.0f);
    juce::Font italic9 = ZelvoraFonts::serifItalic (9.0f);
    juce::Font italic10 = ZelvoraFonts::serifItalic (10.0f);
    juce::Font boldItalic11 = ZelvoraFonts::serifBoldItalic (11.0f);
};

// Every size in this file is a diameter, not a radius.
Rectangle<float> circle (Point<float> centre, float diameter)
{
    return Rectangle<float> (diameter, diameter).withCentre (centre);
}

// A frame repaints a few small areas spread over the web, and the renderer sizes the work of
// every fill by the bounds of the whole clip. So each element is drawn under a clip no larger
// than itself (inside a saved state), and not at all when it misses every area: false then.
bool clipTo (juce::Graphics& g, Rectangle<float> area)
{
    // Grows the area by a pixel and rounds outwards to whole pixels. reduceClipRegion narrows the
    // clip for good, so each caller holds a ScopedSaveState to undo it.
    return g.reduceClipRegion (area.expanded (1.0f).getSmallestIntegerContainer());
}

void line (juce::Graphics& g, Point<float> a, Point<float> b, float width)
{
    const juce::Graphics::ScopedSaveState saved (g);
    // Grown by the full stroke width, so angled and capped ends stay inside, and a horizontal line
    // still gets a box of nonzero height.
    if (clipTo (g, Rectangle<float> (a, b).expanded (width)))
        g.drawLine ({ a, b }, width);
}

void text (juce::Graphics& g, const juce::String& s, Rectangle<float> area, juce::Justification j)
{
    const juce::Graphics::ScopedSaveState saved (g);
    if (clipTo (g, area))
        g.drawText (s, area, j, false);
}

int wholePercent (float v)
{
    return juce::roundToInt (v * 100.0f);
}

juce::String sidedPan (float pan)
{
    // Truncates rather than rounds, so -0.257 gives "L25". An exact 0 would give "R0", but every
    // caller sends 0 to "C" first.
    return juce::String (pan < 0.0f ? "L" : "R") + juce::String ((int) (std::abs (pan) * 100.0f));
}

float nodeSize (int i)
{
    // Has no range check; every caller passes an index from 0 to 11.
    return WebGeometry::nodes()[(size_t) i].inner ? innerNodeSize : outerNodeSize;
}

//==============================================================================
void paintStrands (juce::Graphics& g, const WebGeometry& geo, const FxBankSnapshot& m)
{
    auto strand = [&] (Point<float> a, Point<float> b, bool on) {
        // Lit strands are 2.5 pixels wide at 80% alpha, and unlit ones 1.5 pixels at 40%.
        g.setColour (on ? Colour (strandOnColour).withAlpha (0.8f) : Colour (strandOffColour).withAlpha (0.4f));
        line (g, a, b, on ? 2.5f : 1.5f);
    };

    for (int i = 0; i < WebGeometry::numInnerNodes; ++i)
    {
        // The hub spoke takes the inner node's state.
        strand (geo.hub(), geo.nodePoint (i), m.enabled[(size_t) i]);
        // Inner node i feeds outer nodes 4 + 2i and 5 + 2i: node 0 takes 4 and 5, and node 3 takes
        // 10 and 11. So each outer node has exactly one inner strand, lit by the outer node's own
        // state.
        for (int outer : { 4 + 2 * i, 5 + 2 * i })
            strand (geo.nodePoint (i), geo.nodePoint (outer), m.enabled[(size_t) outer]);
    }

    for (int k = 0; k < 8; ++k)
    {
        // Outer nodes 4 to 11 form a ring, and the modulo closes it from 11 back to 4. A segment
        // lights when either end is on.
        const int a = 4 + k, b = 4 + (k + 1) % 8;
        strand (geo.nodePoint (a), geo.nodePoint (b), m.enabled[(size_t) a] || m.enabled[(size_t) b]);
    }
}

void paintConnections (juce::Graphics& g, const WebGeometry& geo, const WebViewState& state)
{
    for (const auto& c : state.getConnections())
    {
        // An index outside 0..11 draws to the hub, since nodePoint falls back to it.
        const auto a = geo.nodePoint (c.from), b = geo.nodePoint (c.to);
        // A wide translucent stroke under a narrow solid one makes the glow.
        g.setColour (Colour (connectionGlowColour));
        line (g, a, b, 5.0f);
        g.setColour (Colour (connectionColour));
        line (g, a, b, 2.0f);
    }
}

void paintHub (juce::Graphics& g, const WebGeometry& geo, const Fonts& f)
{
    const auto h = geo.hub();
    const juce::Graphics::ScopedSaveState saved (g);
    // The 48-pixel glow is the hub's largest part, so its circle is the whole clip.
    if (! clipTo (g, circle (h, hubGlowSize)))
        return;
    g.setColour (Colour (hubColour).withAlpha (0.3f));
    g.fillEllipse (circle (h, hubGlowSize));
    g.setColour (Colour (hubColour));
    g.fillEllipse (circle (h, hubSize));
    g.setColour (Colour (darkOutlineColour));
    g.drawEllipse (circle (h, hubSize), 1.5f);
    g.setColour (juce::Colours::white);
    g.setFont (f.italic9);
    text (g, "OUT", circle (h, hubSize), juce::Justification::centred);
}

void paintMasterControls (juce::Graphics& g, const WebGeometry& geo, const FxBankSnapshot& m, int frame, const Fonts& f)
{
    const auto c = geo.masterCentre();
    const float half = WebGeometry::masterTrackHalf;
    const auto white = juce::Colours::white;

    // Tracks and their ticks at both ends and the centre.
    g.setColour (white.withAlpha (0.6f));
    // Both tracks are 144 pixels long and cross at the master centre.
    line (g, { c.x - half, c.y }, { c.x + half, c.y }, 2.0f);
    line (g, { c.x, c.y - half }, { c.x, c.y + half }, 2.0f);
    g.setColour (white.withAlpha (0.4f));
    // Puts ticks at both ends and the middle of each track, each 8 pixels long.
    for (float d : { -half, 0.0f, half })
    {
        line (g, { c.x + d, c.y - 4.0f }, { c.x + d, c.y + 4.0f }, 1.0f);
        line (g, { c.x - 4.0f, c.y + d }, { c.x + 4.0f, c.y + d }, 1.0f);
    }

    // Mix handle: blue rings that pulse faster and brighter as the mix rises.
    const float mix = m.masterMix;
    const auto mh = geo.mixHandle (mix);
    // Pulse strength q runs from 0 to mix. The sine turns (7 mix + 1) / 2 radians per frame, so
    // mix 1 gives 4 and mix 0.2 gives 1.2. Mix 0 holds q at 0, which is why pulseAreas skips it.
    const float q = (float) ((std::sin ((7.0 * mix + 1.0) * 0.5 * frame) + 1.0) / 2.0) * mix;
    const Rectangle<float> mixText { mh.x + 11.0f, mh.y - 5.0f, 28.0f, 10.0f };
    // The saved state ends with the if, so the pan handle below starts from the caller's clip.
    if (const juce::Graphics::ScopedSaveState saved (g); clipTo (g, circle (mh, 2.0f * mixPulseReach).getUnion (mixText)))
    {
        // Draws outermost first: diameters 36, 31, 26 and 21, with alphas from 0.12q up to 0.48q.
        for (int n = 4; n >= 1; --n)
        {
            g.setColour (Colour (mixColour).withAlpha (juce::jlimit (0.0f, 1.0f, (0.6f - 0.12f * (float) n) * q)));
            g.drawEllipse (circle (mh, 2.0f * (8.0f + 2.5f * (float) n)), 2.0f);
        }
        // A radial gradient, light at a point 2.4 pixels up and left of the handle's centre and
        // grey 4 pixels down and right.
        g.setGradientFill (juce::ColourGradient (Colour (0xffeeeeee), mh.x - 2.4f, mh.y - 2.4f,
                                                 Colour (0xff888888), mh.x + 4.0f, mh.y + 4.0f, true));
        g.fillEllipse (circle (mh, handleSize));
        g.setColour (Colour (mixColour).withAlpha (juce::jlimit (0.0f, 1.0f, 0.9f * q)));
        g.drawEllipse (circle (mh, handleSize), 2.0f);
        // The grey outline fades to half alpha as q reaches 1.
        g.setColour (Colour (0xff555555).withAlpha (juce::jlimit (0.0f, 1.0f, 1.0f - 0.5f * q)));
        g.drawEllipse (circle (mh, handleSize), 1.0f);
        g.setColour (white);
        g.setFont (f.italic8);
        text (g, percentText (mix), mixText, juce::Justification::centredLeft);
    }

    // Pan handle: green rings that grow with the distance from the centre.
    const float pan = m.masterPan;
    const float amount = std::abs (pan);
    const auto ph = geo.masterPanHandle (pan);
    const Rectangle<float> panText { ph.x - 14.0f, ph.y + 10.0f, 28.0f, 10.0f };
    const juce::Graphics::ScopedSaveState saved (g);
    if (! clipTo (g, circle (ph, 2.0f * panPulseReach).getUnion (panText)))
        return;
    // Diameters 28, 24 and 20, with alpha up to 0.3 times the pan's size. These depend on pan, not
    // on the frame, so a centred pan shows no rings.
    for (int n = 3; n >= 1; --n)
    {
        g.setColour (Colour (panColour).withAlpha (juce::jlimit (0.0f, 1.0f, (0.4f - 0.1f * (float) n) * amount)));
        g.drawEllipse (circle (ph, 2.0f * (8.0f + 2.0f * (float) n)), 2.0f);
    }
    g.setGradientFill (juce::ColourGradient (Colour (0xff444444), ph.x - 2.4f, ph.y - 2.4f,
                                             Colour (0xff111111), ph.x + 4.0f, ph.y + 4.0f, true));
    g.fillEllipse (circle (ph, handleSize));
    g.setColour (Colour (panColour).withAlpha (juce::jlimit (0.0f, 1.0f, 0.7f * amount)));
    g.drawEllipse (circle (ph, handleSize), 2.0f);
    g.setColour (Colour (0xff222222));
    g.drawEllipse (circle (ph, handleSize), 1.0f);
    g.setColour (white);
    g.setFont (f.italic8);
    text (g, masterPanText (pan), panText, juce::Justification::centred);
}

// The part of a centred one-line text area its letters cover.
juce::Rectangle<float> inkOf (juce::Rectangle<float> area, const juce::Font& font, const juce::String& s)
{
    // Width is the string's width and height is the font's ascent, each capped by the area;
    // descenders are left out.
    return area.withSizeKeepingCentre (juce::jmin (area.getWidth(), font.getStringWidthFloat (s)),
                                       juce::jmin (area.getHeight(), font.getAscent()));
}

// Where a node's label is written, under the node.
juce::Rectangle<float> labelArea (const WebGeometry& geo, int index)
{
    const auto p = geo.nodePoint (index);
    // A 40 x 12 box centred on the node, starting 2 pixels below its edge.
    return { p.x - 20.0f, p.y + nodeSize (index) / 2.0f + 2.0f, 40.0f, 12.0f };
}

void paintNodeBodies (juce::Graphics& g, const WebGeometry& geo, const WebViewState& state, const FxBankSnapshot& m,
                      const Fonts& f)
{
    const int t = state.getFrame();
    g.setFont (f.italic9);

    for (const auto& node : WebGeometry::nodes())
    {
        const auto i = (size_t) node.index;
        const auto p = geo.nodePoint (node.index);
        const float u = nodeSize (node.index);
        const bool on = m.enabled[i];
        // Each node's phase starts 0.5 radians after the previous one and advances 0.15 radians
        // per frame, so neighbours pulse out of step.
        const double phase = 0.5 * node.index + 0.15 * t;
        const juce::Graphics::ScopedSaveState saved (g);
        // The clip covers the glow, the connection-source ring and the label, the node's three
        // farthest-reaching parts.
        if (! clipTo (g, circle (p, u + nodeGlowGrowth).getUnion (circle (p, sourceRingSize * u + 2.0f))
                             .getUnion (labelArea (geo, node.index))))
            continue;

        if (on)
        {
            // Glow runs from 0.15 to 0.45.
            const float glow = (float) ((std::sin (phase) + 1.0) * 0.15 + 0.15);
            for (int n = 3; n >= 1; --n)
            {
                // Three discs, drawn from the largest (u + 9) to the smallest (u + 3), with alphas
                // from 0.15 to 0.45 of glow, so they stack brightest near the node.
                g.setColour (Colour (glowColour).withAlpha (juce::jlimit (0.0f, 1.0f, (0.6f - 0.15f * (float) n) * glow)));
                g.fillEllipse (circle (p, u + 3.0f * (float) n));
            }
        }

        if (state.getConnectionSource() == node.index)
        {
            g.setColour (Colour (sourceRingColour));
            g.drawEllipse (circle (p, sourceRingSize * u), 2.0f);
        }

        Colour fill (nodeOffColour);
        if (on)
        {
            // Brightness b, from 0.6 to 1.0, scales a red whose green and blue are a fifth of it.
            const float b = (float) (0.8 + 0.2 * std::sin (phase));
            fill = Colour::fromFloatRGBA (b, 0.2f * b, 0.2f * b, 1.0f);
            // During a flash, level 0.85 mixes 40% towards white and level 1 mixes 80%.
            const float level = m.level[i];
            // Loud nodes flash towards white, three frames in every six.
            if (level > 0.7f && t % 6 < 3)
                fill = fill.interpolatedWith (juce::Colours::white, juce::jlimit (0.0f, 1.0f, (level - 0.7f) / 0.3f * 0.8f));
        }
        else if (state.getHoveredNode() == node.index)
        {
            // The hover colour shows only on a disabled node; an enabled one keeps its pulsing
            // red.
            fill = Colour (nodeHoverColour);
        }
        g.setColour (fill);
        g.fillEllipse (circle (p, u));
        g.setColour (Colour (darkOutlineColour));
        g.drawEllipse (circle (p, u), 1.0f);

        g.setColour (on ? juce::Colours::white : Colour (labelOffColour));
        text (g, node.label, labelArea (geo, node.index), juce::Justification::centred);
    }
}

void paintLevelHandles (juce::Graphics& g, const WebGeometry& geo, const FxBankSnapshot& m, const Fonts& f)
{
    const auto hub = geo.hub();
    const auto white = juce::Colours::white;
    g.setFont (f.italic8);

    for (int i = 0; i < WebGeometry::numNodes; ++i)
    {
        const float level = m.level[(size_t) i];
        const float pan = m.pan[(size_t) i];
        const auto l = geo.levelPoint (i, level);

        // The spoke is drawn before the group test, because each line clips to itself and the
        // spoke runs out to the hub.
        g.setColour (Colour (0x40ffffff));
        line (g, l, hub, 4.0f);
        g.setColour (white);
        line (g, l, hub, 2.0f);
        const juce::Graphics::ScopedSaveState saved (g);
        // Everything after this lies within 23 pixels of the level point.
        if (! clipTo (g, circle (l, 2.0f * levelGroupReach)))
            continue;

        g.setColour (Colour (0x50ffffff));
        g.fillEllipse (circle (l, levelHaloSize));
        g.setGradientFill (juce::ColourGradient (white, l.x - 3.0f, l.y - 3.0f, Colour (0xff888888), l.x + 3.0f, l.y + 3.0f, true));
        g.fillEllipse (circle (l, levelKnobSize));
        g.setColour (Colour (0x90ffffff));
        // A small off-centre highlight, up and left on the knob.
        g.fillEllipse (l.x - 3.0f, l.y - 3.5f, 3.5f, 2.0f);
        g.setColour (Colour (darkOutlineColour));
        g.drawEllipse (circle (l, levelKnobSize), 1.0f);

        g.setColour (Colour (0x80ffffff));
        // Short ticks from 5 to 9 pixels either side of the knob.
        line (g, { l.x - 9.0f, l.y }, { l.x - 5.0f, l.y }, 1.5f);
        line (g, { l.x + 5.0f, l.y }, { l.x + 9.0f, l.y }, 1.5f);

        // Taken from the geometry, so the drawn handles sit where hitsNodePanHandle looks.
        const auto handles = geo.panHandles (i, level, pan);
        g.setColour (white);
        line (g, handles.first, handles.second, 2.0f);
        g.fillEllipse (circle (handles.first, 4.0f));
        g.fillEllipse (circle (handles.second, 4.0f));

        // Near the node the handle's level would be written over the node's own label; the hover
        // box still tells it.
        const auto levelText = percentText (level);
        const juce::Rectangle<float> levelArea { l.x - 12.0f, l.y + 12.0f, 24.0f, 10.0f };
        const auto& label = WebGeometry::nodes()[(size_t) i].label;
        // Only the covered letters are compared, so boxes that overlap only in empty margins still
        // show the text.
        if (! inkOf (levelArea, f.italic8, levelText).intersects (inkOf (labelArea (geo, i), f.italic9, label)))
            text (g, levelText, levelArea, juce::Justification::centred);
        // The pan text sits 20 pixels above the level point and is always drawn.
        text (g, nodePanText (pan), { l.x - 12.0f, l.y - 20.0f, 24.0f, 10.0f }, juce::Justification::centred);
    }
}

// The whole pixels a drawing touches, anti-aliasing included.
Rectangle<int> pixelArea (Rectangle<float> r)
{
    return r.expanded (antiAliasMargin).getSmallestIntegerContainer();
}

Rectangle<float> rippleDot (const WebGeometry& geo, const WebViewState::Ripple& r, Point<float> levelPoint)
{
    // Radius 0 puts the dot on the level point and radius 1 puts it on the hub, while its diameter
    // grows from 2 to 3.5 pixels.
    return circle (levelPoint + (geo.hub() - levelPoint) * r.radius, 1.5f * r.radius + 2.0f);
}

void paintRipples (juce::Graphics& g, const WebGeometry& geo, const WebViewState& state, const FxBankSnapshot& m)
{
    const auto hub = geo.hub();
    for (const auto& r : state.getRipples())
    {
        if (! WebGeometry::isValidNode (r.node))
            continue;
        const auto i = (size_t) r.node;
        // Disabled or near-silent nodes draw no ripples.
        if (! m.enabled[i] || m.level[i] < rippleLevelFloor)
            continue;
        const auto dot = rippleDot (geo, r, geo.levelPoint (r.node, m.level[i]));
        const juce::Graphics::ScopedSaveState saved (g);
        if (! clipTo (g, dot))
            continue;
        // Alpha rises from 0.4 at the level point to 0.9 at the hub.
        g.setColour (juce::Colours::white.withAlpha (juce::jlimit (0.0f, 1.0f, 0.5f * r.radius + 0.4f)));
        g.fillEllipse (dot);
    }
}

void paintHoverBox (juce::Graphics& g, const WebGeometry& geo, const WebViewState& state, const FxBankSnapshot& m,
                    const Fonts& f)
{
    // A hovered level handle takes precedence over a hovered node. An index outside 0..11, such as
    // -1, ends the paint here.
    const int node = state.getHoveredLevelNode() >= 0 ? state.getHoveredLevelNode() : state.getHoveredNode();
    if (! WebGeometry::isValidNode (node))
        return;

    // The box's fill and outline are drawn without a clip; only its texts go through text.
    const auto box = hoverBoxArea (geo, state.getMousePosition());
    const float x = box.getX(), y = box.getY();

    g.setColour (Colour (hoverFillColour));
    g.fillRoundedRectangle (box, 4.0f);
    g.setColour (Colour (hoverOutlineColour));
    g.drawRoundedRectangle (box, 4.0f, 1.0f);

    const auto i = (size_t) node;
    g.setColour (juce::Colours::white);
    g.setFont (f.boldItalic11);
    text (g, WebGeometry::nodes()[i].label, { x + 5.0f, y + 3.0f, 90.0f, 13.0f }, juce::Justification::centredLeft);

    g.setFont (f.italic10);
    g.setColour (Colour (hoverTextColour));
    text (g, "Mix: " + percentText (m.level[i]) + "  Pan: " + hoverPanText (m.pan[i]),
          { x + 5.0f, y + 16.0f, 90.0f, 12.0f }, juce::Justification::centredLeft);

    const bool on = m.enabled[i];
    g.setColour (Colour (on ? statusOnColour : statusOffColour));
    text (g, juce::String ("Status: ") + (on ? "ON" : "OFF"), { x + 5.0f, y + 28.0f, 90.0f, 12.0f },
          juce::Justification::centredLeft);
}
}

//==============================================================================
void paint (juce::Graphics& g, const WebGeometry& geo, const WebViewState& state, const FxBankSnapshot& mirror)
{
    // Built once here and passed by reference to every layer.
    const Fonts fonts;

    g.setColour (Colour (backdropColour));
    // The backdrop is the circle inscribed in the web square.
    g.fillEllipse (geo.getWebSquare());

    paintStrands (g, geo, mirror);
    paintConnections (g, geo, state);
    paintHub (g, geo, fonts);
    paintMasterControls (g, geo, mirror, state.getFrame(), fonts);
    paintNodeBodies (g, geo, state, mirror, fonts);
    paintLevelHandles (g, geo, mirror, fonts);
    paintRipples (g, geo, state, mirror);

    g.setColour (Colour (titleColour));
    g.setFont (fonts.italic10);
    text (g, "ROUTING", { 10.0f, 2.0f, 80.0f, 14.0f }, juce::Justification::centredLeft);

    // Drawn last, so the box covers every other layer.
    paintHoverBox (g, geo, state, mirror, fonts);
}

juce::RectangleList<int> pulseAreas (const WebGeometry& geo, const FxBankSnapshot& m)
{
    juce::RectangleList<int> areas;
    // Mix 0 holds the pulse strength at 0, so nothing there changes between frames.
    if (m.masterMix > 0.0f)
        areas.add (pixelArea (circle (geo.mixHandle (m.masterMix), 2.0f * mixPulseReach)));
    // Only enabled nodes glow, and the area is the glow circle alone, not the label or the source
    // ring.
    for (int i = 0; i < WebGeometry::numNodes; ++i)
        if (m.enabled[(size_t) i])
            areas.add (pixelArea (circle (geo.nodePoint (i), nodeSize (i) + nodeGlowGrowth)));
    return areas;
}

juce::RectangleList<int> rippleAreas (const WebGeometry& geo, const WebViewState& state, const FxBankSnapshot& m)
{
    juce::RectangleList<int> areas;
    // Unlike paintRipples, this keeps ripples of disabled or quiet nodes, so their areas are
    // included even though no dot is drawn for them.
    for (const auto& r : state.getRipples())
        if (WebGeometry::isValidNode (r.node))
            areas.add (pixelArea (rippleDot (geo, r, geo.levelPoint (r.node, m.level[(size_t) r.node]))));
    return areas;
}

juce::String masterPanText (float pan)
{
    // A dead band of 0.01 either side: 0.005 shows "C" and 0.02 shows "R2".
    return pan < -0.01f || pan > 0.01f ? sidedPan (pan) : juce::String ("C");
}

juce::String nodePanText (float pan)
{
    // Tests the truncated percent: 0.025 gives 2 and "C", while 0.035 gives 3 and "R3".
    return (int) (std::abs (pan) * 100.0f) > 2 ? sidedPan (pan) : juce::String ("C");
}

juce::Rectangle<float> hoverBoxArea (const WebGeometry& geo, juce::Point<float> mouse)
{
    // The 100 x 42 box sits 12 pixels right of the mouse unless its far edge (mouse + 112) would
    // pass the view's width; then it flips to end 12 pixels left of the mouse.
    const float x = mouse.x + 112.0f > (float) geo.getWidth() ? mouse.x - 112.0f : mouse.x + 12.0f;
    // The box sits above the mouse, its bottom 5 pixels above it, unless its top would go above 0;
    // then it sits 15 pixels below.
    const float y = mouse.y - 47.0f < 0.0f ? mouse.y + 15.0f : mouse.y - 47.0f;
    return { x, y, 100.0f, 42.0f };
}

juce::String hoverPanText (float pan)
{
    // Only an exact 0 reads "C"; 0.001 reads "R0".
    return pan != 0.0f ? sidedPan (pan) : juce::String ("C");
}

juce::String percentText (float value)
{
    // Rounds to the nearest whole percent, so 0.8 gives "80%".
    return juce::String (wholePercent (value)) + "%";
}
}
