#include <gtest/gtest.h>

#include "FxWebTestSupport.h"
#include "UiDriver.h"

#include <cmath>

// The web's gestures through a real peer, on a view bound to a real processor and model: each
// test checks the model's mirror (what snapshots and presets keep) and the engine.
namespace
{
using namespace FxWebTest;
using juce::Point;

class FxWebGestures : public ::testing::Test
{
protected:
    // Far from every node, handle and button.
    const Point<float> emptySpot { 460.0f, 30.0f };

    BoundWeb bound;
    UiDriver::Window window { bound.view };

    Point<float> node (int i) const { return bound.geometry().nodePoint (i); }
    Point<float> levelPoint (int i) const { return bound.geometry().levelPoint (i, bound.mirror().level[(size_t) i]); }

    void press (Point<float> p, juce::ModifierKeys mods = UiDriver::left())
    {
        window.move (toInt (p));
        window.down (toInt (p), mods);
    }
    void dragTo (Point<float> p) { window.drag (toInt (p)); }
    void release (Point<float> p) { window.up (toInt (p)); }
    void click (Point<float> p, juce::ModifierKeys mods = UiDriver::left()) { window.click (toInt (p), mods); }
    void shiftClick (int i) { click (node (i), UiDriver::left (juce::ModifierKeys::shiftModifier)); }

    void setLevel (int i, float level, bool on)
    {
        auto s = bound.mirror();
        s.level[(size_t) i] = level;
        s.enabled[(size_t) i] = on;
        bound.setMirror (s);
    }
};

TEST_F (FxWebGestures, AClickOnANodeItsLevelHandleCoversTogglesItWhileADragMovesTheLevel)
{
    // Level 0 puts the level handle on the node: a click without movement still toggles it.
    ASSERT_EQ (bound.mirror().level[0], 0.0f);
    click (node (0));
    EXPECT_TRUE (bound.mirror().enabled[0]);
    EXPECT_TRUE (bound.web().isEffectEnabled (0));
    // Switched on at level 0 (pan handles 10 px above and below): a click beside the centre.
    setLevel (0, 0.0f, true);
    click (node (0) + Point<float> (6.0f, 0.0f));
    EXPECT_FALSE (bound.mirror().enabled[0]);

    // Outer nodes too, anywhere on them.
    click (node (7) + Point<float> (12.0f, 0.0f));
    EXPECT_TRUE (bound.mirror().enabled[7]);
    click (node (8));
    EXPECT_TRUE (bound.mirror().enabled[8]);

    // A press on the covered node that moves is a level drag: the level follows the mouse, the
    // drag switches the node on, and the release does not toggle it off again.
    const auto n = node (2);
    const auto toward = n + (bound.geometry().hub() - n) * 0.25f;
    press (n);
    dragTo (n + (toward - n) * 0.5f);
    dragTo (toward);
    release (toward);
    EXPECT_TRUE (bound.mirror().enabled[2]);
    EXPECT_NEAR (bound.mirror().level[2], 0.5f, 0.05f);

    // A wobble smaller than the click slop is still a click.
    setLevel (3, 0.0f, false);
    press (node (3));
    dragTo (node (3) + Point<float> (1.0f, 1.0f));
    release (node (3) + Point<float> (1.0f, 1.0f));
    EXPECT_TRUE (bound.mirror().enabled[3]);
    EXPECT_FLOAT_EQ (bound.mirror().level[3], WebViewState::startingLevel);
}

TEST_F (FxWebGestures, AClickThatSwitchesOnANodeAtLevelZeroMakesItAudible)
{
    // A fresh instance: every level is 0, so switching on alone would add nothing.
    click (node (1) + Point<float> (15.0f, 0.0f));
    EXPECT_TRUE (bound.mirror().enabled[1]);
    EXPECT_FLOAT_EQ (bound.mirror().level[1], WebViewState::startingLevel);
    EXPECT_FLOAT_EQ (bound.web().getEffectMix (1), WebViewState::startingLevel);

    // A level the user set is kept, on and off.
    setLevel (9, 0.3f, false);
    click (node (9) + Point<float> (12.0f, 0.0f));
    EXPECT_TRUE (bound.mirror().enabled[9]);
    EXPECT_FLOAT_EQ (bound.mirror().level[9], 0.3f);
}

TEST_F (FxWebGestures, LevelDragSwitchesTheNodeOnAboveOnePercent)
{
    const auto n = node (2);
    const auto halfWay = n + (bound.geometry().hub() - n) * 0.5f;

    press (n);
    dragTo (n - (halfWay - n) * 0.3f);   // outwards: level 0, stays off
    EXPECT_FALSE (bound.mirror().enabled[2]);
    EXPECT_EQ (bound.mirror().level[2], 0.0f);

    dragTo (n + (halfWay - n) * 0.5f);
    EXPECT_TRUE (bound.mirror().enabled[2]);
    EXPECT_NEAR (bound.mirror().level[2], 0.5f, 0.02f);

    // Further steps of the same drag keep going (our own writes do not end it).
    dragTo (n + (halfWay - n) * 0.8f);
    release (n + (halfWay - n) * 0.8f);
    EXPECT_NEAR (bound.mirror().level[2], 0.8f, 0.02f);
    EXPECT_TRUE (bound.web().isEffectEnabled (2));
    EXPECT_FLOAT_EQ (bound.web().getEffectMix (2), bound.mirror().level[2]);
    EXPECT_EQ (bound.view.getState().getDrag(), WebViewState::Drag::none);
}

TEST_F (FxWebGestures, ShiftClicksChainAndUnwireConnectionsInTheEngine)
{
    const int a = 0, b = 1;
    const auto& state = bound.view.getState();

    shiftClick (a);   // source A
    EXPECT_EQ (state.getConnectionSource(), a);
    EXPECT_TRUE (state.getConnections().empty());

    shiftClick (b);   // A-B added, both switched on, B becomes the source
    ASSERT_EQ (state.getConnections().size(), 1u);
    EXPECT_TRUE (state.isConnected (a, b));
    EXPECT_TRUE (bound.web().getConnection (a, b));
    EXPECT_TRUE (bound.mirror().enabled[a] && bound.mirror().enabled[b]);
    EXPECT_TRUE (bound.web().isEffectEnabled (a) && bound.web().isEffectEnabled (b));
    EXPECT_EQ (state.getConnectionSource(), b);

    shiftClick (b);   // source is the node itself: nothing
    EXPECT_EQ (state.getConnections().size(), 1u);
    EXPECT_TRUE (bound.mirror().enabled[b]);

    shiftClick (a);   // B-A is the same pair: removed, and the engine's A -> B wire with it
    EXPECT_TRUE (state.getConnections().empty());
    EXPECT_FALSE (bound.web().getConnection (a, b));
    EXPECT_FALSE (bound.web().getConnection (b, a));
    EXPECT_EQ (state.getConnectionSource(), a);

    // A click on empty space forgets the source, so the next Shift-click only picks one.
    click (emptySpot, UiDriver::left (juce::ModifierKeys::shiftModifier));
    EXPECT_EQ (state.getConnectionSource(), -1);
    shiftClick (5);
    EXPECT_TRUE (state.getConnections().empty());
}

TEST_F (FxWebGestures, NodePanDragFollowsTheAngleAroundTheLevelPoint)
{
    setLevel (1, 0.4f, true);
    const auto l = levelPoint (1);
    const auto handle = bound.geometry().panHandles (1, 0.4f, 0.0f).first;

    press (handle);
    ASSERT_EQ (bound.view.getState().getDrag(), WebViewState::Drag::nodePan);
    const float a = juce::degreesToRadians (126.0f);   // 36 degrees on: half right
    dragTo (l + Point<float> (std::cos (a), std::sin (a)) * 40.0f);
    release (l + Point<float> (std::cos (a), std::sin (a)) * 40.0f);
    EXPECT_NEAR (bound.mirror().pan[1], 0.5f, 0.03f);
    EXPECT_FLOAT_EQ (bound.web().getEffectPan (1), bound.mirror().pan[1]);
    EXPECT_FLOAT_EQ (bound.mirror().level[1], 0.4f);

    // Pan handles of a switched-off node are not there: the same press grabs nothing of it.
    setLevel (1, 0.4f, false);
    press (bound.geometry().panHandles (1, 0.4f, bound.mirror().pan[1]).first);
    EXPECT_NE (bound.view.getState().getDrag(), WebViewState::Drag::nodePan);
    release ({ 0.0f, 0.0f });
}

TEST_F (FxWebGestures, MasterMixAndPanDrags)
{
    const auto& g = bound.geometry();

    press (g.mixHandle (bound.mirror().masterMix));
    dragTo ({ g.masterCentre().x, g.masterCentre().y - 36.0f });   // three quarters up
    EXPECT_NEAR (bound.mirror().masterMix, 0.75f, 0.01f);
    dragTo ({ g.masterCentre().x + 50.0f, 20.0f });                // past the top
    release ({ g.masterCentre().x + 50.0f, 20.0f });
    EXPECT_FLOAT_EQ (bound.mirror().masterMix, 1.0f);
    EXPECT_FLOAT_EQ (bound.web().getMasterMix(), 1.0f);

    press (g.masterPanHandle (0.0f));
    dragTo ({ g.masterCentre().x - 36.0f, g.masterCentre().y + 30.0f });
    release ({ g.masterCentre().x - 36.0f, g.masterCentre().y + 30.0f });
    EXPECT_NEAR (bound.mirror().masterPan, -0.5f, 0.01f);
    EXPECT_FLOAT_EQ (bound.web().getMasterPan(), bound.mirror().masterPan);
    EXPECT_FLOAT_EQ (bound.mirror().masterMix, 1.0f);
}

TEST_F (FxWebGestures, RightClickOpensTheNodesPopupAndReplacesAnOpenOne)
{
    window.rightClick (toInt (node (0) + Point<float> (15.0f, 0.0f)));
    ASSERT_NE (bound.view.getPopup(), nullptr);
    EXPECT_EQ (bound.view.getPopup()->getEffectIndex(), 0);
    EXPECT_FALSE (bound.mirror().enabled[0]);   // no toggle

    window.rightClick (toInt (node (11) + Point<float> (12.0f, 0.0f)));
    ASSERT_NE (bound.view.getPopup(), nullptr);
    EXPECT_EQ (bound.view.getPopup()->getEffectIndex(), 11);
    int popups = 0;
    for (auto* child : bound.view.getChildren())
        popups += dynamic_cast<EffectParamPopup*> (child) != nullptr ? 1 : 0;
    EXPECT_EQ (popups, 1);

    window.click (window.centreOf (bound.view.getPopup()->getCloseButton()));
    EXPECT_EQ (bound.view.getPopup(), nullptr);
}

TEST_F (FxWebGestures, HoverFollowsNodesAndLevelHandles)
{
    const auto& state = bound.view.getState();
    window.move (toInt (node (4) + Point<float> (12.0f, 0.0f)));
    EXPECT_EQ (state.getHoveredNode(), 4);
    EXPECT_EQ (state.getHoveredLevelNode(), -1);
    window.move (toInt (node (4)));
    EXPECT_EQ (state.getHoveredLevelNode(), 4);
    window.move (toInt (emptySpot));
    EXPECT_EQ (state.getHoveredNode(), -1);
    EXPECT_EQ (state.getHoveredLevelNode(), -1);
}

TEST_F (FxWebGestures, FxShiftButtonTurnsClockwiseAndRightClickCounterClockwise)
{
    bound.view.seedRandom (3);
    FxBankSnapshot s;
    s.enabled[0] = true;
    s.level[0] = 0.6f;
    bound.setMirror (s);

    window.click (window.centreOf (bound.view.getFxShiftButton()));
    EXPECT_TRUE (bound.mirror().enabled[1]);
    EXPECT_FALSE (bound.mirror().enabled[0]);
    EXPECT_FLOAT_EQ (bound.mirror().level[1], 0.6f);

    window.rightClick (window.centreOf (bound.view.getFxShiftButton()));
    EXPECT_TRUE (bound.mirror().enabled[0]);
    EXPECT_FALSE (bound.mirror().enabled[1]);
    EXPECT_FLOAT_EQ (bound.mirror().level[0], 0.6f);
}
}
