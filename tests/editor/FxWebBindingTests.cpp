/*
 * Tests the binding between the FX web view and the sequencer model, using BoundWeb, which wires a
 * view, a model, a processor and a test clock together. Edits made through the view's mouse
 * handlers or callbacks go to the model's FX mirror, which holds the active A/B set of the current
 * bank. From there they reach the engine (web()) and, after the session push delay, the
 * processor's saved snapshot. Replacing the settings during a drag ends the drag, and with the
 * binding reset the view edits a mirror of its own. Ripple growth in the view state is checked
 * against a lit mirror.
 */
#include <gtest/gtest.h>

#include "FxWebTestSupport.h"
#include "UiDriver.h"

#include <functional>

namespace
{
using namespace FxWebTest;
using juce::Point;

class FxWebBindingTest : public ::testing::Test
{
protected:
    // Each test builds a fresh BoundWeb, so no edits carry over between tests.
    BoundWeb bound;

    // A level drag of node i on the view's handlers: press on the level point, move along the spoke.
    void pressLevel (int i)
    {
        // The press lands on node i's handle at its current level. The assert marks the test
        // failed if the press did not start a level drag.
        const auto l = bound.geometry().levelPoint (i, bound.mirror().level[(size_t) i]);
        bound.view.mouseDown (UiDriver::mouseEventFor (bound.view, l, UiDriver::left()));
        ASSERT_EQ (bound.view.getState().getDrag(), WebViewState::Drag::nodeLevel);
    }
    void dragLevel (int i, float level)
    {
        const auto& g = bound.geometry();
        const auto n = g.nodePoint (i);
        // A level moves the point from the node toward the hub by half that fraction: 0.6 lands 30
        // % of the way, and 1.0 lands halfway.
        const auto p = n + (g.hub() - n) * (0.5f * level);
        bound.view.mouseDrag (UiDriver::mouseEventFor (bound.view, p, UiDriver::left(), 1, true));
    }
    // Only the release matters here, so the position and buttons are left empty.
    void release() { bound.view.mouseUp (UiDriver::mouseEventFor (bound.view, {}, {})); }
};

TEST_F (FxWebBindingTest, TheViewReadsTheModelsMirror)
{
    // Both sides give the same address: the view reads the model's mirror itself, not a copy.
    EXPECT_EQ (&bound.view.getMirror(), &bound.model.getFxMirror());

    FxBankSnapshot s;
    s.enabled[4] = true;
    s.level[4] = 0.6f;
    bound.model.setFxMirror (s);
    EXPECT_TRUE (bound.view.getMirror().enabled[4]);
    EXPECT_FLOAT_EQ (bound.view.getMirror().level[4], 0.6f);
}

TEST_F (FxWebBindingTest, EditsLandInTheActiveSetOfTheCurrentBank)
{
    pressLevel (0);
    dragLevel (0, 0.6f);
    release();
    ASSERT_NEAR (bound.mirror().level[0], 0.6f, 1e-3f);

    // "B" starts from its own (empty) snapshot, "A" brings the edit back, and the engine follows.
    bound.model.toggleFxSnapshotSet();
    // Set B has never been edited, so its level reads 0 and the engine has turned effect 0 off to
    // match.
    EXPECT_EQ (bound.mirror().level[0], 0.0f);
    EXPECT_FALSE (bound.web().isEffectEnabled (0));
    bound.model.toggleFxSnapshotSet();
    EXPECT_NEAR (bound.mirror().level[0], 0.6f, 1e-3f);
    EXPECT_TRUE (bound.web().isEffectEnabled (0));
    // Returning to A restores the 0.6 edit, and the engine's mix follows it, not only the mirror.
    EXPECT_NEAR (bound.web().getEffectMix (0), 0.6f, 1e-3f);

    // Banks keep their own too.
    bound.model.switchToBank (2);
    EXPECT_EQ (bound.mirror().level[0], 0.0f);
    bound.model.switchToBank (0);
    EXPECT_NEAR (bound.mirror().level[0], 0.6f, 1e-3f);
}

TEST_F (FxWebBindingTest, ARestoredSessionsWiringShowsInTheView)
{
    bound.web().setConnection (1, 2, true);
    juce::MemoryBlock session;
    bound.processor.getStateInformation (session);

    bound.web().setConnection (1, 2, false);
    bound.web().setConnection (7, 3, true);
    // Setting the connections to their own value acts as a load and rebuilds the view's wiring.
    // The check asks for 3-7 after 7-3 was wired, so the pair's order does not matter.
    bound.model.setFxConnections (bound.model.getFxConnections());   // a load: the view follows
    ASSERT_TRUE (bound.view.getState().isConnected (3, 7));

    bound.processor.setStateInformation (session.getData(), (int) session.getSize());
    // The processor's own sequencer took the restore; this model follows the processor's copy.
    bound.model.refreshFromSequencerState();
    EXPECT_TRUE (bound.view.getState().isConnected (1, 2));
    EXPECT_FALSE (bound.view.getState().isConnected (3, 7));
    // Exactly one connection remains, so the restore replaced the wiring instead of adding to it.
    EXPECT_EQ (bound.view.getState().getConnections().size(), 1u);
}

TEST_F (FxWebBindingTest, EditsReachTheProcessorsSavedSnapshot)
{
    pressLevel (6);
    dragLevel (6, 0.45f);
    release();
    // The processor's saved snapshot is written only after the push delay, so the clock is moved
    // 10 ms past it.
    bound.clock.advance (SequencerModel::sessionPushDelayMs + 10);

    const auto& saved = bound.processor.getFxSnapshot().effects[6];
    EXPECT_TRUE (saved.enabled);
    EXPECT_NEAR (saved.mix, 0.45f, 1e-3f);
}

TEST_F (FxWebBindingTest, ReplacingTheSettingsUnderADragEndsIt)
{
    struct Replacer
    {
        const char* name;
        std::function<void (SequencerModel&)> run;
    };
    // These are three ways the model replaces its settings during a gesture.
    const Replacer replacers[] = {
        { "bank switch", [] (SequencerModel& m) { m.switchToBank (1); } },
        { "A/B", [] (SequencerModel& m) { m.toggleFxSnapshotSet(); } },
        { "reload", [] (SequencerModel& m) { m.refreshFromSequencerState(); } },
    };

    for (const auto& r : replacers)
    {
        SCOPED_TRACE (r.name);
        // Each replacer gets its own BoundWeb, so one run cannot leave a drag or edit behind for
        // the next.
        BoundWeb fresh;
        const auto& g = fresh.geometry();
        const auto n = g.nodePoint (0);
        fresh.view.mouseDown (UiDriver::mouseEventFor (fresh.view, n, UiDriver::left()));
        // A quarter of the way to the hub means level 0.5, since the distance is half the level.
        fresh.view.mouseDrag (UiDriver::mouseEventFor (fresh.view, n + (g.hub() - n) * 0.25f, UiDriver::left(), 1, true));
        ASSERT_NEAR (fresh.mirror().level[0], 0.5f, 1e-3f);

        r.run (fresh.model);
        EXPECT_EQ (fresh.view.getState().getDrag(), WebViewState::Drag::none);
        const auto replaced = fresh.mirror();

        // The rest of the gesture changes nothing in the settings that took over.
        fresh.view.mouseDrag (UiDriver::mouseEventFor (fresh.view, n + (g.hub() - n) * 0.45f, UiDriver::left(), 1, true));
        fresh.view.mouseUp (UiDriver::mouseEventFor (fresh.view, {}, {}));
        EXPECT_EQ (fresh.mirror(), replaced);
        // The engine agrees with the replacing settings, so the cut-off drag sent nothing after
        // the switch.
        EXPECT_FLOAT_EQ (fresh.web().getEffectMix (0), replaced.level[0]);
    }
}

TEST_F (FxWebBindingTest, CallbacksClampAndIgnoreBadIndices)
{
    auto& v = bound.view;
    // Out-of-range values are clamped before storing: level 1.7 becomes 1, pan -4 becomes -1,
    // pitch 40 becomes 24, master mix -0.5 becomes 0 and master pan 2 becomes 1.
    v.onLevelChanged (3, 1.7f);
    v.onPanChanged (3, -4.0f);
    v.onPitchChanged (3, 40.0f);
    v.onMasterMixChanged (-0.5f);
    v.onMasterPanChanged (2.0f);
    EXPECT_FLOAT_EQ (bound.mirror().level[3], 1.0f);
    EXPECT_FLOAT_EQ (bound.mirror().pan[3], -1.0f);
    EXPECT_FLOAT_EQ (bound.mirror().pitch[3], 24.0f);
    EXPECT_FLOAT_EQ (bound.mirror().masterMix, 0.0f);
    EXPECT_FLOAT_EQ (bound.mirror().masterPan, 1.0f);
    EXPECT_FLOAT_EQ (bound.web().getEffectPitch (3), 24.0f);

    const auto before = bound.mirror();
    // Nodes run from 0 to 11, so 12 and -1 are out of range and each of these calls leaves the
    // mirror as it was.
    v.onEnabledChanged (12, true);
    v.onLevelChanged (-1, 0.5f);
    v.onConnectionChanged (0, 12, true);
    EXPECT_EQ (bound.mirror(), before);

    // Effect controls go through the parameter, which snaps whole-step controls.
    v.onParamChanged (1, 1, 2.6f);   // "Division"
    // 2.6 snaps to the nearest whole step, 3, and the parameter, the view state and the engine all
    // hold that value.
    EXPECT_FLOAT_EQ (bound.paramPlain (1, 1), 3.0f);
    EXPECT_FLOAT_EQ (v.getState().getParamValue (1, 1), 3.0f);
    EXPECT_FLOAT_EQ (bound.web().getEffectParam (1, 1), 3.0f);
    v.onParamChanged (0, 2, 500.0f);   // limited to the range
    EXPECT_FLOAT_EQ (bound.paramPlain (0, 2), 100.0f);

    // Distortion has no fourth control: its spare parameter stays where it was.
    const float spare = bound.paramPlain (2, 3);
    // The value goes nowhere, because distortion has no fourth control.
    v.onParamChanged (2, 3, 0.8f);
    EXPECT_FLOAT_EQ (bound.paramPlain (2, 3), spare);
}

TEST_F (FxWebBindingTest, PushAllToEngineSendsTheMirror)
{
    FxBankSnapshot s;
    s.masterMix = 0.65f;
    s.masterPan = 0.2f;
    s.enabled[9] = true;
    s.level[9] = 0.3f;
    s.pan[9] = -0.5f;
    s.pitch[9] = -7.0f;
    // setFxMirror changes only the mirror; the engine hears nothing until pushAllToEngine.
    bound.model.setFxMirror (s);   // the mirror alone: the engine has not heard it
    EXPECT_FALSE (bound.web().isEffectEnabled (9));

    bound.view.pushAllToEngine();
    EXPECT_FLOAT_EQ (bound.web().getMasterMix(), 0.65f);
    EXPECT_FLOAT_EQ (bound.web().getMasterPan(), 0.2f);
    EXPECT_TRUE (bound.web().isEffectEnabled (9));
    EXPECT_FLOAT_EQ (bound.web().getEffectMix (9), 0.3f);
    EXPECT_FLOAT_EQ (bound.web().getEffectPan (9), -0.5f);
    EXPECT_FLOAT_EQ (bound.web().getEffectPitch (9), -7.0f);
    // The push sends every field and changes nothing in the mirror itself.
    EXPECT_EQ (bound.mirror(), s);
}

TEST_F (FxWebBindingTest, WithoutTheBindingTheViewKeepsItsOwnSettings)
{
    // Once the binding is reset, the view falls back to a mirror it owns.
    bound.binding.reset();
    EXPECT_NE (&bound.view.getMirror(), &bound.model.getFxMirror());

    const auto n = bound.geometry().nodePoint (1);
    // A press just beside node 1 enables it in the view's own mirror only: the model and the
    // engine stay off.
    bound.view.mouseDown (UiDriver::mouseEventFor (bound.view, n + Point<float> (15.0f, 0.0f), UiDriver::left()));
    EXPECT_TRUE (bound.view.getMirror().enabled[1]);
    EXPECT_FALSE (bound.mirror().enabled[1]);
    EXPECT_FALSE (bound.web().isEffectEnabled (1));
}

TEST_F (FxWebBindingTest, RipplesGrowWhileLitNodesPlay)
{
    FxBankSnapshot s;
    s.enabled[0] = true;
    s.level[0] = 0.5f;
    s.enabled[1] = true;
    s.level[1] = 0.05f;   // too quiet to ripple
    bound.setMirror (s);

    auto& state = bound.view.getState();
    for (int f = 0; f < 7; ++f)
        state.advanceFrame (bound.view.getMirror());
    EXPECT_TRUE (state.getRipples().empty());
    state.advanceFrame (bound.view.getMirror());   // frame 8
    ASSERT_EQ (state.getRipples().size(), 1u);
    EXPECT_EQ (state.getRipples()[0].node, 0);
    // On the eighth frame node 0 starts a ripple at radius 0.04. Node 1, at level 0.05, never
    // ripples.
    EXPECT_NEAR (state.getRipples()[0].radius, 0.04f, 1e-6f);

    // Each ripple lives 25 frames; with twelve lit nodes the list never passes fifty.
    for (auto& on : s.enabled)
        on = true;
    s.level.fill (0.9f);
    bound.setMirror (s);
    for (int f = 0; f < 400; ++f)
    {
        state.advanceFrame (bound.view.getMirror());
        // 400 frames is many ripple lifetimes, long enough to show the list stays bounded and
        // every radius stays below 1.
        ASSERT_LE (state.getRipples().size(), 50u);
        for (const auto& r : state.getRipples())
            ASSERT_LT (r.radius, 1.0f);
    }
}
}
