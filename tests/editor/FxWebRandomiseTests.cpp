/*
 * Exercises the randomiser that rolls the effect bank and the shift that rotates settings around
 * the ring of twelve nodes. The pure tests call WebRandomiser directly with a WebViewState, a
 * seeded std::mt19937 and a RecordingSink, whose mirror takes the writes and whose call log is
 * counted by kind. The bound tests go through the view's buttons and check the plugin parameters
 * and the engine. Locked effects must keep their settings and receive no writes, and each run must
 * end with exactly one settle call.
 */
#include <gtest/gtest.h>

#include "FxWebTestSupport.h"
#include "UiDriver.h"
#include "editor/fxweb/WebRandomiser.h"

#include <set>

namespace
{
using namespace FxWebTest;

// The expected outcome at one severity: how many unlocked effects end up lit, the exact master
// mix, the level range of each lit effect, and the largest absolute pan for both the effects and
// the master.
struct SeverityRow
{
    int severity;
    int minLit, maxLit;
    float masterMix, minLevel, maxLevel, panSpread;
};

// Severities 1 to 5. Each step lights more effects, raises the master mix by 0.15 and widens the
// level and pan ranges. At severity 5 up to 10 effects may light, which is every unlocked one
// here.
const SeverityRow severityRows[] = {
    { 1, 1, 2, 0.25f, 0.1f, 0.3f, 0.1f },
    { 2, 2, 3, 0.4f, 0.15f, 0.5f, 0.2f },
    { 3, 3, 5, 0.55f, 0.25f, 0.65f, 0.3f },
    { 4, 4, 7, 0.7f, 0.35f, 0.8f, 0.4f },
    { 5, 5, 10, 0.85f, 0.5f, 1.0f, 0.5f },
};

// Effects 2 and 7 are locked and were set up by hand before each press.
constexpr int lockedA = 2, lockedB = 7;

TEST (FxWebRandomise, FxRanStaysInsideItsSeverityRangesAndLeavesLockedEffectsAlone)
{
    for (const auto& row : severityRows)
    {
        SCOPED_TRACE ("severity " + std::to_string (row.severity));
        std::set<int> litCounts;
        std::set<int> everLit;

        // 150 seeds per severity; the checks after this loop require every lit count and every
        // unlocked node to turn up at least once.
        for (std::uint32_t seed = 1; seed <= 150; ++seed)
        {
            WebViewState state;
            state.setSeverity (row.severity);
            state.setLocked (lockedA, true);
            state.setLocked (lockedB, true);

            RecordingSink sink;
            // Every effect starts on, at level 0.9, pan 0.7 and pitch 3. An unlocked effect the
            // roll switches off then shows its reset to 0, and a locked one shows it was left
            // exactly as it was.
            for (int i = 0; i < 12; ++i)
            {
                sink.mirror.enabled[(size_t) i] = true;
                sink.mirror.level[(size_t) i] = 0.9f;
                sink.mirror.pan[(size_t) i] = 0.7f;
                sink.mirror.pitch[(size_t) i] = 3.0f;
            }

            std::mt19937 rng (seed);
            WebRandomiser::randomise (state, rng, sink.mirror, sink);
            const auto& m = sink.mirror;

            EXPECT_FLOAT_EQ (m.masterMix, row.masterMix);
            EXPECT_LE (std::abs (m.masterPan), row.panSpread + 1e-6f);

            int lit = 0;
            for (int i = 0; i < 12; ++i)
            {
                const auto k = (size_t) i;
                EXPECT_FLOAT_EQ (m.pitch[k], 3.0f);   // pitches are not touched
                if (i == lockedA || i == lockedB)
                {
                    EXPECT_TRUE (m.enabled[k]);
                    EXPECT_FLOAT_EQ (m.level[k], 0.9f);
                    EXPECT_FLOAT_EQ (m.pan[k], 0.7f);
                    EXPECT_EQ (sink.count ("enabled", i) + sink.count ("level", i) + sink.count ("pan", i)
                                   + sink.count ("param", i),
                               0);
                    continue;
                }
                // A switched-off unlocked effect has its level and pan reset to 0, and every
                // control is back at the table's initial value.
                if (! m.enabled[k])
                {
                    EXPECT_EQ (m.level[k], 0.0f);
                    EXPECT_EQ (m.pan[k], 0.0f);
                    for (int p = 0; p < 4; ++p)
                        EXPECT_FLOAT_EQ (state.getParamValue (i, p), FxParamTable::param (i, p).initial);
                    continue;
                }
                ++lit;
                everLit.insert (i);
                EXPECT_GE (m.level[k], row.minLevel);
                EXPECT_LE (m.level[k], row.maxLevel);
                EXPECT_LE (std::abs (m.pan[k]), row.panSpread + 1e-6f);
                // Each existing control of a lit effect gets exactly one param write. countParams
                // counts the named controls, for example 3 for Distortion.
                EXPECT_EQ (sink.count ("param", i), FxParamTable::countParams (i));
                for (int p = 0; p < 4; ++p)
                {
                    const auto& range = FxParamTable::param (i, p);
                    EXPECT_GE (state.getParamValue (i, p), range.min);
                    EXPECT_LE (state.getParamValue (i, p), range.max);
                }
            }
            EXPECT_GE (lit, row.minLit);
            EXPECT_LE (lit, row.maxLit);
            litCounts.insert (lit);

            // Randomising never wires nodes, so the connection list is empty afterwards.
            EXPECT_TRUE (state.getConnections().empty());
            ASSERT_FALSE (sink.calls.empty());
            // settle comes once, as the very last call after all the writes, and pitch is never
            // written.
            EXPECT_EQ (sink.calls.back().what, "settle");
            EXPECT_EQ (sink.count ("settle"), 1);
            EXPECT_EQ (sink.count ("pitch"), 0);
        }

        // Every count of the range turns up, and the shuffle reaches every unlocked effect.
        EXPECT_EQ ((int) litCounts.size(), row.maxLit - row.minLit + 1);
        // 10 is the twelve nodes minus the two locked ones.
        EXPECT_EQ (everLit.size(), 10u);
    }
}

TEST (FxWebRandomise, MoreLitEffectsAskedForThanUnlockedOnesLightsThemAll)
{
    WebViewState state;
    state.setSeverity (5);
    // Lock menu ids are the node index plus one, so ids 1 to 9 lock nodes 0 to 8. Only three nodes
    // stay unlocked, below severity 5's minimum of 5, so all three light while the locked nodes
    // stay off as they started.
    for (int i = 0; i < 9; ++i)
        state.lockMenuResult (i + 1);
    RecordingSink sink;
    std::mt19937 rng (11);
    WebRandomiser::randomise (state, rng, sink.mirror, sink);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (sink.mirror.enabled[(size_t) i], i >= 9) << i;
}

TEST (FxWebRandomise, UniformDrawsUseTheTopTwentyFourBits)
{
    std::mt19937 a (99), b (99);
    for (int n = 0; n < 100; ++n)
    {
        const auto raw = b();
        // uniform keeps the top 24 bits of one 32-bit draw and divides by 2^24, so every result
        // lies in [0, 1) in steps of 1/16777216. For example, a raw draw of 0xFFFFFFFF gives
        // 16777215/16777216.
        EXPECT_EQ (WebRandomiser::uniform (a), (float) (raw >> 8) / 16777216.0f);
    }
    std::mt19937 c (5);
    for (int n = 0; n < 1000; ++n)
    {
        // Every result must fall in the closed range 2 to 4.
        const int v = WebRandomiser::uniformInt (c, 2, 4);
        EXPECT_TRUE (v >= 2 && v <= 4);
    }
}

TEST (FxWebRandomise, FxShiftRotatesSettingsBothWaysAroundALockedNode)
{
    // Every field differs from node to node, so a rotation can be traced: two of every three nodes
    // are on, levels rise in steps of 0.05, pans in steps of 0.08 from -0.5, and pitches run from
    // -6 to 5.
    auto distinct = [] {
        FxBankSnapshot s;
        for (int i = 0; i < 12; ++i)
        {
            s.enabled[(size_t) i] = i % 3 != 0;
            s.level[(size_t) i] = 0.05f * (float) (i + 1);
            s.pan[(size_t) i] = -0.5f + 0.08f * (float) i;
            s.pitch[(size_t) i] = (float) (i - 6);
        }
        return s;
    };
    const int locked = 5;

    for (bool clockwise : { true, false })
    {
        SCOPED_TRACE (clockwise ? "clockwise" : "counter-clockwise");
        WebViewState state;
        state.setLocked (locked, true);
        RecordingSink sink;
        sink.mirror = distinct();
        const auto before = sink.mirror;

        std::mt19937 rng (21);
        WebRandomiser::shift (state, clockwise, rng, sink.mirror, sink);

        for (int i = 0; i < 12; ++i)
        {
            const auto k = (size_t) i;
            // j is the node each value comes from. Clockwise, node i takes from i - 1, written (i
            // + 11) % 12 to stay non-negative, so node 0 takes from 11. Counter-clockwise, node i
            // takes from i + 1. The locked node keeps its own values, yet its neighbour still
            // receives them: clockwise, node 6 takes node 5's.
            const auto j = (size_t) (i == locked ? i : (clockwise ? (i + 11) % 12 : (i + 1) % 12));
            EXPECT_EQ (sink.mirror.enabled[k], before.enabled[j]) << i;
            EXPECT_FLOAT_EQ (sink.mirror.level[k], before.level[j]) << i;
            EXPECT_FLOAT_EQ (sink.mirror.pan[k], before.pan[j]) << i;
            EXPECT_FLOAT_EQ (sink.mirror.pitch[k], before.pitch[j]) << i;

            int variable = 0;
            for (int p = 0; p < 4; ++p)
                variable += FxParamTable::param (i, p).isVariable() ? 1 : 0;
            // Param writes go only to unlocked nodes, one for each control whose range isVariable.
            EXPECT_EQ (sink.count ("param", i), i == locked ? 0 : variable) << i;
        }
        // The ends of the ring: TAPE -> VERB clockwise, VERB -> TAPE the other way.
        if (clockwise)
            EXPECT_FLOAT_EQ (sink.mirror.level[0], before.level[11]);
        else
            EXPECT_FLOAT_EQ (sink.mirror.level[11], before.level[0]);
        // Both directions end with settle, as the randomiser does.
        EXPECT_EQ (sink.calls.back().what, "settle");
    }
}

//==============================================================================
class FxWebRandomiseBound : public ::testing::Test
{
protected:
    // A view bound to a real processor and model, built fresh for each test.
    BoundWeb bound;
};

TEST_F (FxWebRandomiseBound, FxRanButtonWritesItsControlsIntoThePluginParameters)
{
    // A fixed seed makes the roll repeatable. Setting the knob to 5 must reach the state's
    // severity through its notification.
    bound.view.seedRandom (1234);
    bound.view.getSeverityKnob().setValue (5.0, juce::sendNotificationSync);
    ASSERT_EQ (bound.view.getState().getSeverity(), 5);

    // Locked effects keep settings and parameters.
    bound.view.lockMenuResult (1);
    bound.view.lockMenuResult (4);
    // Ids 1 and 4 lock nodes 0 and 3. Node 0 is then switched on at 0.33 and its first control
    // moved, so its locked values differ from the defaults.
    FxBankSnapshot s;
    s.enabled[0] = true;
    s.level[0] = 0.33f;
    bound.setMirror (s);
    bound.param (0, 0).setValueNotifyingHost (0.25f);
    // Plain values of locked controls, taken before the click for comparison afterwards.
    const float lockedControls[] = { bound.paramPlain (0, 0), bound.paramPlain (0, 2), bound.paramPlain (3, 1) };

    {
        // The driver window exists only for the click.
        UiDriver::Window window (bound.view);
        window.click (window.centreOf (bound.view.getFxRanButton()));
    }

    const auto& m = bound.mirror();
    // Severity 5's master mix from the table above must reach both the mirror and the engine.
    EXPECT_FLOAT_EQ (m.masterMix, 0.85f);
    EXPECT_FLOAT_EQ (bound.web().getMasterMix(), 0.85f);
    EXPECT_TRUE (m.enabled[0]);
    EXPECT_FLOAT_EQ (m.level[0], 0.33f);
    // Node 3 was off and locked, so it stays off.
    EXPECT_FALSE (m.enabled[3]);
    EXPECT_FLOAT_EQ (bound.paramPlain (0, 0), lockedControls[0]);
    EXPECT_FLOAT_EQ (bound.paramPlain (0, 2), lockedControls[1]);
    EXPECT_FLOAT_EQ (bound.paramPlain (3, 1), lockedControls[2]);

    int lit = 0;
    // Starting at 1 and skipping 3 leaves only the unlocked nodes.
    for (int i = 1; i < 12; ++i)
    {
        if (i == 3 || ! m.enabled[(size_t) i])
            continue;
        ++lit;
        EXPECT_TRUE (bound.web().isEffectEnabled (i));
        EXPECT_FLOAT_EQ (bound.web().getEffectMix (i), m.level[(size_t) i]);
        for (int p = 0; p < 4; ++p)
        {
            const auto& range = FxParamTable::param (i, p);
            if (! range.isVariable())
                continue;
            SCOPED_TRACE (juce::String (i) + "/" + juce::String (p));
            // The value lasts in the parameter (which the processor sends every block), the
            // view agrees with it, and the engine already has it.
            const float plain = bound.paramPlain (i, p);
            EXPECT_NEAR (bound.view.getState().getParamValue (i, p), plain, 1e-4f);
            // (Some effects have no field for their later controls; every one has the first.)
            if (p == 0)
                EXPECT_NEAR (bound.web().getEffectParam (i, p), plain, 1e-4f);
            EXPECT_GE (plain, range.min);
            EXPECT_LE (plain, range.max);
        }
    }
    // The bounds are severity 5's row: 5 to 10 lit.
    EXPECT_GE (lit, 5);
    EXPECT_LE (lit, 10);
}

TEST_F (FxWebRandomiseBound, FxShiftMovesTapeStopToReverbInTheEngine)
{
    bound.view.seedRandom (8);
    FxBankSnapshot s;
    // Node 11 is last on the ring, so a clockwise shift carries all four of its settings to node 0
    // and leaves 11 off.
    s.enabled[11] = true;
    s.level[11] = 0.7f;
    s.pan[11] = -0.4f;
    s.pitch[11] = 5.0f;
    bound.setMirror (s);

    bound.view.shiftEffects (true);
    EXPECT_TRUE (bound.mirror().enabled[0]);
    EXPECT_FLOAT_EQ (bound.mirror().level[0], 0.7f);
    EXPECT_FLOAT_EQ (bound.mirror().pan[0], -0.4f);
    EXPECT_FLOAT_EQ (bound.mirror().pitch[0], 5.0f);
    EXPECT_FALSE (bound.mirror().enabled[11]);
    EXPECT_TRUE (bound.web().isEffectEnabled (0));
    EXPECT_FLOAT_EQ (bound.web().getEffectMix (0), 0.7f);
    EXPECT_FLOAT_EQ (bound.web().getEffectPan (0), -0.4f);
    EXPECT_FLOAT_EQ (bound.web().getEffectPitch (0), 5.0f);
    EXPECT_FALSE (bound.web().isEffectEnabled (11));

    // Counter-clockwise undoes it, carrying node 0's settings back to 11.
    bound.view.shiftEffects (false);
    EXPECT_TRUE (bound.mirror().enabled[11]);
    EXPECT_FLOAT_EQ (bound.web().getEffectPitch (11), 5.0f);
    EXPECT_FALSE (bound.web().isEffectEnabled (0));
}
}
