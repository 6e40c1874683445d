#include <gtest/gtest.h>

#include "FxWebTestSupport.h"
#include "UiDriver.h"

// A node switched on while its level is 0 would add nothing: it starts at half level (0.5), and
// the engine plays the effect at that mix at once. Whichever way it is switched on, and for every
// one of the twelve nodes; a level the user set is never replaced.
namespace
{
using namespace FxWebTest;
using juce::Point;

class FxWebStartLevel : public ::testing::Test
{
protected:
    BoundWeb bound;
    UiDriver::Window window { bound.view };

    Point<float> node (int i) const { return bound.geometry().nodePoint (i); }
    void click (Point<float> p, juce::ModifierKeys mods = UiDriver::left()) { window.click (toInt (p), mods); }
};

TEST_F (FxWebStartLevel, EveryNodeClickedOnFromLevelZeroStartsAtHalfLevel)
{
    for (int i = 0; i < WebGeometry::numNodes; ++i)
    {
        ASSERT_EQ (bound.mirror().level[(size_t) i], 0.0f) << "a fresh instance, node " << i;
        ASSERT_FALSE (bound.mirror().enabled[(size_t) i]);

        // Level 0 puts the level handle on the node: a click on its centre toggles it.
        click (node (i));
        EXPECT_TRUE (bound.mirror().enabled[(size_t) i]) << "node " << i;
        EXPECT_EQ (bound.mirror().level[(size_t) i], 0.5f) << "node " << i;
        EXPECT_TRUE (bound.web().isEffectEnabled (i)) << "node " << i;
        EXPECT_EQ (bound.web().getEffectMix (i), 0.5f) << "node " << i;
    }

    // Off and on again (its handles now lie a quarter of the way to the hub, off the node): the
    // level stays where it is.
    click (node (4));
    EXPECT_FALSE (bound.mirror().enabled[4]);
    EXPECT_EQ (bound.mirror().level[4], 0.5f);
    click (node (4));
    EXPECT_TRUE (bound.mirror().enabled[4]);
    EXPECT_EQ (bound.mirror().level[4], 0.5f);
    EXPECT_EQ (bound.web().getEffectMix (4), 0.5f);
}

TEST_F (FxWebStartLevel, ANodeSwitchedOnByAConnectionStartsAtHalfLevelToo)
{
    // Node 2 has a level of its own (switched off), node 9 none.
    auto s = bound.mirror();
    s.level[2] = 0.3f;
    bound.setMirror (s);

    const auto shift = UiDriver::left (juce::ModifierKeys::shiftModifier);
    click (node (2), shift);
    click (node (9), shift);

    EXPECT_TRUE (bound.mirror().enabled[2]);
    EXPECT_TRUE (bound.mirror().enabled[9]);
    EXPECT_EQ (bound.mirror().level[2], 0.3f) << "a level the user set is kept";
    EXPECT_EQ (bound.mirror().level[9], 0.5f);
    EXPECT_EQ (bound.web().getEffectMix (2), 0.3f);
    EXPECT_EQ (bound.web().getEffectMix (9), 0.5f);
}
}
