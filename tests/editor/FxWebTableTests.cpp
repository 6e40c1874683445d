/*
 * Pins the fixed tables behind the web against values worked out by hand: node positions and
 * names, each effect's control ranges, the view's starting values, the lock menu, and
 * WebGeometry's layout, hit radii, drag formulas and popup placement. No test here builds a view
 * or processor; they call the tables, WebViewState and WebGeometry directly.
 */
#include <gtest/gtest.h>

#include "editor/fxweb/FxParamTable.h"
#include "editor/fxweb/WebGeometry.h"
#include "editor/fxweb/WebViewState.h"

#include <cmath>
#include <set>

namespace
{
// One expected node: its index, effect and short label, whether it sits on the inner ring, its
// angle in degrees, and its position as a fraction of the square's side.
struct NodeRow
{
    int index;
    const char* effect;
    const char* label;
    bool inner;
    float angle;
    float x, y;
};

// The node table, positions worked out by hand from radius and angle.
const NodeRow nodeRows[] = {
    { 0, "Reverb", "VERB", true, -45.0f, 0.6414f, 0.3586f },
    { 1, "Delay", "DLY", true, 45.0f, 0.6414f, 0.6414f },
    { 2, "Distortion", "DIST", true, 135.0f, 0.3586f, 0.6414f },
    { 3, "HalfTime", "HALF", true, 225.0f, 0.3586f, 0.3586f },
    { 4, "StereoWidth", "WIDTH", false, -22.5f, 0.8696f, 0.3469f },
    { 5, "TimeStretch", "STRCH", false, 22.5f, 0.8696f, 0.6531f },
    { 6, "Stutter", "STUT", false, 67.5f, 0.6531f, 0.8696f },
    { 7, "Flanger", "FLNG", false, 112.5f, 0.3469f, 0.8696f },
    { 8, "Bitcrush", "CRSH", false, 157.5f, 0.1304f, 0.6531f },
    { 9, "FreqShift", "SHFT", false, 202.5f, 0.1304f, 0.3469f },
    { 10, "RingMod", "RING", false, 247.5f, 0.3469f, 0.1304f },
    { 11, "TapeStop", "TAPE", false, 292.5f, 0.6531f, 0.1304f },
};

TEST (FxWebTables, NodeTableMatchesEveryRow)
{
    const auto& nodes = WebGeometry::nodes();
    // Exactly twelve nodes, one per row.
    ASSERT_EQ (nodes.size(), std::size (nodeRows));
    for (const auto& row : nodeRows)
    {
        SCOPED_TRACE (row.label);
        const auto& n = nodes[(size_t) row.index];
        EXPECT_EQ (n.index, row.index);
        EXPECT_STREQ (n.effect, row.effect);
        EXPECT_STREQ (n.label, row.label);
        EXPECT_EQ (n.inner, row.inner);
        EXPECT_FLOAT_EQ (n.angleDegrees, row.angle);
        // The rows follow x = 0.5 + r cos(angle) and y = 0.5 + r sin(angle), with r 0.2 inside and
        // 0.4 outside. For example, node 0 gives 0.5 + 0.2 cos(-45°) = 0.6414 and 0.5 - 0.1414 =
        // 0.3586, and node 4 gives x 0.5 + 0.4 cos(-22.5°) = 0.8696.
        EXPECT_NEAR (n.x, row.x, 1e-4);
        EXPECT_NEAR (n.y, row.y, 1e-4);
    }
}

// One control: its label and its plain min, max and initial value.
struct ParamRow
{
    const char* name;
    float min, max, initial;
};

// One effect's full title and its four control slots.
struct EffectRow
{
    const char* fullName;
    ParamRow params[4];   // name nullptr: none
};

// Unused slots always come last: Tape Stop has two controls, while Distortion and six others have
// three.
const EffectRow effectRows[] = {
    { "REVERB", { { "Room", 0, 1, 0.5f }, { "Damp", 0, 1, 0.3f }, { "Pre-Dly", 0, 100, 0 }, { "Width", 0, 1, 0.5f } } },
    { "DELAY", { { "Feedback", 0, 0.95f, 0.5f }, { "Division", 0, 6, 2 }, { "Filter", 0, 1, 0 }, { "Spread", 0, 1, 0 } } },
    { "DISTORTION", { { "Drive", 0, 1, 0.5f }, { "Tone", 0, 1, 0.5f }, { "Type", 0, 3, 0 }, { nullptr, 0, 0, 0 } } },
    { "HALFTIME", { { "Speed", 0.25f, 1, 0.5f }, { "Smooth", 0, 1, 0.5f }, { "Grain", 0.01f, 0.2f, 0.05f }, { nullptr, 0, 0, 0 } } },
    { "STEREO WIDTH", { { "Width", 0, 2, 1 }, { "Mid", 0, 1, 0.5f }, { "Side", 0, 1, 0.5f }, { nullptr, 0, 0, 0 } } },
    { "TIME STRETCH", { { "Ratio", 0.5f, 2, 1.5f }, { "Grain", 0.01f, 0.1f, 0.04f }, { "Smooth", 0, 1, 0.5f }, { nullptr, 0, 0, 0 } } },
    { "STUTTER", { { "Rate", 0, 1, 0.5f }, { "Reps", 1, 16, 4 }, { "Decay", 0, 1, 0.5f }, { "Chance", 0, 1, 0.5f } } },
    { "FLANGER", { { "Rate", 0, 1, 0.5f }, { "Depth", 0, 1, 0.5f }, { "Feedback", 0, 1, 0.5f }, { "Manual", 0, 1, 0.5f } } },
    { "BITCRUSH", { { "Bits", 1, 16, 8 }, { "Rate", 1, 64, 1 }, { "Dither", 0, 1, 0 }, { nullptr, 0, 0, 0 } } },
    { "FREQ SHIFT", { { "Shift", -500, 500, 0 }, { "Mode", 0, 2, 0 }, { "Mix", 0, 1, 0.5f }, { nullptr, 0, 0, 0 } } },
    { "RING MOD", { { "Freq", 20, 2000, 200 }, { "Shape", 0, 3, 0 }, { "Depth", 0, 1, 0.5f }, { nullptr, 0, 0, 0 } } },
    { "TAPE STOP", { { "Time", 100, 2000, 500 }, { "Curve", 0, 2, 0 }, { nullptr, 0, 0, 0 }, { nullptr, 0, 0, 0 } } },
};

TEST (FxWebTables, ParameterRangeTableMatchesEveryRow)
{
    for (int e = 0; e < 12; ++e)
    {
        const auto& row = effectRows[e];
        SCOPED_TRACE (row.fullName);
        EXPECT_STREQ (FxParamTable::effect (e).fullName, row.fullName);

        int named = 0;
        for (int p = 0; p < 4; ++p)
        {
            const auto& expected = row.params[p];
            const auto& actual = FxParamTable::param (e, p);
            // A null name means the slot does not exist, and its range must be 0 to 0.
            if (expected.name == nullptr)
            {
                EXPECT_FALSE (actual.exists());
                // A missing control can never be moved.
                EXPECT_EQ (actual.min, 0.0f);
                EXPECT_EQ (actual.max, 0.0f);
                continue;
            }
            ++named;
            EXPECT_STREQ (actual.name, expected.name);
            EXPECT_FLOAT_EQ (actual.min, expected.min);
            EXPECT_FLOAT_EQ (actual.max, expected.max);
            EXPECT_FLOAT_EQ (actual.initial, expected.initial);
        }
        // countParams equals the number of named slots. The out-of-range indices -1 and 12 give 0.
        EXPECT_EQ (FxParamTable::countParams (e), named);
    }

    EXPECT_EQ (FxParamTable::countParams (-1), 0);
    EXPECT_EQ (FxParamTable::countParams (12), 0);
}

TEST (FxWebTables, ViewStartsWithTheTableValues)
{
    // A fresh state holds each control's initial value and severity 1.
    WebViewState state;
    for (int e = 0; e < 12; ++e)
        for (int p = 0; p < 4; ++p)
            EXPECT_FLOAT_EQ (state.getParamValue (e, p), effectRows[e].params[p].initial) << e << "/" << p;
    EXPECT_EQ (state.getSeverity(), 1);
}

TEST (FxWebTables, LockMenuItemsTicksAndHandler)
{
    WebViewState state;
    const char* labels[] = { "VERB", "DLY", "DIST", "HALF", "WIDTH", "STRCH", "STUT", "FLNG", "CRSH", "SHFT", "RING", "TAPE" };

    // Checks the menu for a given set of locked nodes. It needs twelve node items with ids 1 to
    // 12, where locked ones have " [LOCKED]" appended and are ticked, then a separator, Lock All
    // (100) and Unlock All (101), and the state's isLocked must agree.
    auto checkMenu = [&] (const std::set<int>& locked) {
        const auto menu = state.getLockMenu();
        ASSERT_EQ (menu.items.size(), 15u);
        for (int i = 0; i < 12; ++i)
        {
            const auto& item = menu.items[(size_t) i];
            const bool isLocked = locked.count (i) > 0;
            EXPECT_EQ (item.id, i + 1);
            EXPECT_EQ (item.text, juce::String (labels[i]) + (isLocked ? " [LOCKED]" : ""));
            EXPECT_EQ (item.ticked, isLocked);
            EXPECT_TRUE (item.enabled);
            EXPECT_EQ (state.isLocked (i), isLocked);
        }
        EXPECT_EQ (menu.items[12].kind, MenuDescription::Item::Kind::separator);
        EXPECT_EQ (menu.items[13].text, "Lock All");
        EXPECT_EQ (menu.items[13].id, 100);
        EXPECT_EQ (menu.items[14].text, "Unlock All");
        EXPECT_EQ (menu.items[14].id, 101);
    };

    checkMenu ({});
    // A result id is the node index plus one: 1 locks node 0 and 12 locks node 11.
    state.lockMenuResult (1);
    state.lockMenuResult (12);
    checkMenu ({ 0, 11 });
    state.lockMenuResult (1);   // toggles back
    checkMenu ({ 11 });
    // 100 locks every node and 101 unlocks every node.
    state.lockMenuResult (100);
    checkMenu ({ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 });
    state.lockMenuResult (101);
    checkMenu ({});
    // Ids outside 1 to 12 and 100 to 101 change nothing.
    for (int unknown : { 0, 13, 99, 102 })
        state.lockMenuResult (unknown);
    checkMenu ({});
}

//==============================================================================
TEST (FxWebGeometry, DefaultRegionPlacesSquareHubAndMasterCentre)
{
    // In a 476 by 486 region the square has a side of 456, with margins of 10 left and right and
    // 15 top and bottom. The hub sits at the square's centre, (10 + 228, 15 + 228) = (238, 243),
    // and the master control is centred on it.
    const WebGeometry g (476, 486);
    EXPECT_EQ (g.getWebSquare(), juce::Rectangle<float> (10.0f, 15.0f, 456.0f, 456.0f));
    EXPECT_EQ (g.hub(), juce::Point<float> (238.0f, 243.0f));
    EXPECT_EQ (g.masterCentre(), juce::Point<float> (238.0f, 243.0f));

    // Node 0 at 0.6414 x 456 + 10, 0.3586 x 456 + 15.
    EXPECT_NEAR (g.nodePoint (0).x, 302.48f, 0.05f);
    EXPECT_NEAR (g.nodePoint (0).y, 178.52f, 0.05f);

    // Level 1 reaches half way to the hub; level 0 sits on the node.
    EXPECT_EQ (g.levelPoint (5, 0.0f), g.nodePoint (5));
    // Level 1 reaches the spoke's midpoint.
    const auto half = g.nodePoint (5) + (g.hub() - g.nodePoint (5)) * 0.5f;
    EXPECT_NEAR (g.levelPoint (5, 1.0f).getDistanceFrom (half), 0.0f, 1e-3f);

    // Pan 0: handles straight below and above the level point; pan 1 turns them by 72 degrees.
    const auto l = g.levelPoint (1, 0.4f);
    // Pan handles sit 10 pixels from the level point. At pan 0 the first is below, at y + 10 since
    // y grows downward, and the second is above.
    const auto centred = g.panHandles (1, 0.4f, 0.0f);
    EXPECT_NEAR (centred.first.x, l.x, 1e-3f);
    EXPECT_NEAR (centred.first.y, l.y + 10.0f, 1e-3f);
    EXPECT_NEAR (centred.second.y, l.y - 10.0f, 1e-3f);
    const auto turned = g.panHandles (1, 0.4f, 1.0f);
    // 162 = 90 + 72: straight below is 90 degrees in screen angles, and pan 1 adds 72.
    const float a = juce::degreesToRadians (162.0f);
    EXPECT_NEAR (turned.first.x, l.x + 10.0f * std::cos (a), 1e-3f);
    EXPECT_NEAR (turned.first.y, l.y + 10.0f * std::sin (a), 1e-3f);

    // Master handles: mix runs up the vertical track, pan along the horizontal one.
    EXPECT_EQ (g.mixHandle (0.0f), juce::Point<float> (238.0f, 315.0f));
    // The mix track runs 72 pixels each way from the centre: mix 0 sits at 243 + 72 = 315 and mix
    // 1 at 243 - 72 = 171.
    EXPECT_EQ (g.mixHandle (1.0f), juce::Point<float> (238.0f, 171.0f));
    // Pan uses the same half track of 72 pixels: -1 sits at 238 - 72 = 166 and 0.5 at 238 + 36 =
    // 274.
    EXPECT_EQ (g.masterPanHandle (-1.0f), juce::Point<float> (166.0f, 243.0f));
    EXPECT_EQ (g.masterPanHandle (0.5f), juce::Point<float> (274.0f, 243.0f));
}

TEST (FxWebGeometry, TinyViewsGiveNoNegativeSizes)
{
    // An empty view, a narrow tall one and a short wide one: the side must clamp at 0, and the
    // master centre must keep x at 30 or more.
    for (auto size : { juce::Point<int> (0, 0), juce::Point<int> (15, 300), juce::Point<int> (40, 12) })
    {
        const WebGeometry g (size.x, size.y);
        EXPECT_GE (g.getSide(), 0.0f);
        EXPECT_GE (g.masterCentre().x, 30.0f);
        // A degenerate spoke leaves the level alone.
        if (g.getSide() == 0.0f)
            EXPECT_FALSE (g.levelForDrag (0, { 5.0f, 5.0f }).has_value());
    }
}

TEST (FxWebGeometry, HitTestsUseTheirRadiiAndLowestIndex)
{
    const WebGeometry g (476, 486);
    const auto n0 = g.nodePoint (0);
    const auto n4 = g.nodePoint (4);

    // Inner nodes answer within 20 pixels, outer ones within 14.
    EXPECT_EQ (g.nodeAt (n0 + juce::Point<float> (19.5f, 0.0f)), 0);
    EXPECT_EQ (g.nodeAt (n0 + juce::Point<float> (0.0f, -20.5f)), -1);
    EXPECT_EQ (g.nodeAt (n4 + juce::Point<float> (0.0f, 13.5f)), 4);
    EXPECT_EQ (g.nodeAt (n4 + juce::Point<float> (14.5f, 0.0f)), -1);
    // The hub lies inside no node's radius.
    EXPECT_EQ (g.nodeAt (g.hub()), -1);

    // With every level at 0, each level point sits on its node, and a level point answers within
    // 10 pixels.
    std::array<float, 12> levels {};
    EXPECT_EQ (g.levelPointAt (n0 + juce::Point<float> (9.5f, 0.0f), levels), 0);
    EXPECT_EQ (g.levelPointAt (n0 + juce::Point<float> (10.5f, 0.0f), levels), -1);

    // Mix and master pan handles answer within 11 pixels, node pan handles within 8.
    EXPECT_TRUE (g.hitsMixHandle ({ 238.0f, 304.5f }, 0.0f));
    EXPECT_FALSE (g.hitsMixHandle ({ 238.0f, 303.5f }, 0.0f));
    // The master-pan-0 handle is at x 238: so 248.5 lies within 11 pixels and 249.5 does not.
    EXPECT_TRUE (g.hitsMasterPanHandle ({ 248.5f, 243.0f }, 0.0f));
    EXPECT_FALSE (g.hitsMasterPanHandle ({ 249.5f, 243.0f }, 0.0f));
    const auto handle = g.panHandles (2, 0.3f, 0.0f).first;
    EXPECT_TRUE (g.hitsNodePanHandle (handle + juce::Point<float> (7.5f, 0.0f), 2, 0.3f, 0.0f));
    EXPECT_FALSE (g.hitsNodePanHandle (handle + juce::Point<float> (8.5f, 0.0f), 2, 0.3f, 0.0f));
}

TEST (FxWebGeometry, DragFormulas)
{
    const WebGeometry g (476, 486);

    // mixForDrag reads y only, linear over the 72-pixel half track and clamped. y 243 gives 0.5,
    // while y 100 and y 400 lie past the ends and clamp to 1 and 0.
    EXPECT_FLOAT_EQ (g.mixForDrag ({ 0.0f, 243.0f }), 0.5f);
    EXPECT_FLOAT_EQ (g.mixForDrag ({ 0.0f, 100.0f }), 1.0f);
    EXPECT_FLOAT_EQ (g.mixForDrag ({ 0.0f, 400.0f }), 0.0f);

    // masterPanForDrag reads x only. 274 = 238 + 36 gives 0.5, and beyond 72 pixels the value
    // clamps to -1 or 1.
    EXPECT_FLOAT_EQ (g.masterPanForDrag ({ 274.0f, 0.0f }), 0.5f);
    EXPECT_FLOAT_EQ (g.masterPanForDrag ({ 100.0f, 0.0f }), -1.0f);
    EXPECT_FLOAT_EQ (g.masterPanForDrag ({ 400.0f, 0.0f }), 1.0f);

    // Node pan: straight below the level point is centre, 36 degrees further is half right.
    const juce::Point<float> l (100.0f, 100.0f);
    // Angles are screen angles, where straight below (90 degrees) is pan 0 and each 72 degrees is
    // one unit. So 126 gives 0.5, and straight left (180) gives (180 - 90) / 72 = 1.25, which
    // clamps to 1.
    EXPECT_NEAR (WebGeometry::nodePanForDrag (l + juce::Point<float> (0.0f, 10.0f), l), 0.0f, 1e-5f);
    const float a = juce::degreesToRadians (126.0f);
    EXPECT_NEAR (WebGeometry::nodePanForDrag (l + juce::Point<float> (std::cos (a), std::sin (a)) * 10.0f, l), 0.5f, 1e-4f);
    EXPECT_FLOAT_EQ (WebGeometry::nodePanForDrag (l + juce::Point<float> (-10.0f, 0.0f), l), 1.0f);

    // Level: projection onto the spoke from the node to its half-way point.
    const auto n = g.nodePoint (3);
    // m is the spoke's level-1 end, half way to the hub.
    const auto m = n + (g.hub() - n) * 0.5f;
    EXPECT_NEAR (*g.levelForDrag (3, n + (m - n) * 0.25f), 0.25f, 1e-4f);
    // sideways is the spoke turned 90 degrees, so an offset along it changes nothing: only the
    // projection onto the spoke counts.
    const juce::Point<float> sideways (-(m - n).y, (m - n).x);
    EXPECT_NEAR (*g.levelForDrag (3, n + (m - n) * 0.6f + sideways * 0.3f), 0.6f, 1e-4f);
    // Past the ends the level clamps: the hub projects to 2 and gives 1, and a point behind the
    // node gives 0. Node 12 is out of range and gives no value.
    EXPECT_FLOAT_EQ (*g.levelForDrag (3, g.hub()), 1.0f);
    EXPECT_FLOAT_EQ (*g.levelForDrag (3, n - (m - n)), 0.0f);
    EXPECT_FALSE (g.levelForDrag (12, n).has_value());
}

TEST (FxWebGeometry, PopupPlacement)
{
    struct Case
    {
        // The expected top-left corner of a 140 by 190 popup for one node in one region size.
        int node, w, h, x, y;
    };
    // Worked by hand: r = 0.38 x 416 = 158.08 in the default region.
    const Case cases[] = {
        { 0, 476, 486, 168, 5 },     // above the top: pinned to 5
        { 3, 476, 486, 326, 148 },   // right: px - 70, just inside w - 145
        { 6, 476, 486, 168, 291 },   // below: pinned to h - 195
        { 8, 476, 486, 31, 227 },
        { 9, 476, 486, 9, 148 },     // px = 79, still right of 75
        { 9, 200, 300, 5, 55 },      // px = 46: pinned to the left edge
    };
    // Positions are clamped into the region with a 5-pixel margin: y stays between 5 and h - 195
    // (291 for a height of 486), and x stays between 5 and w - 145.
    for (const auto& c : cases)
        EXPECT_EQ (WebGeometry::popupPosition (c.node, c.w, c.h), juce::Point<int> (c.x, c.y)) << "node " << c.node;
}
}
