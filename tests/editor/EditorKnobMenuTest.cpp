/*
 * Tests the right-click menu on the synth's knobs through a driven window. The fixture's
 * rightClickKnob clicks a knob, and its MenuRecorder captures the menu so a test can read the item
 * texts and then pick an item by number with choose. Which parameter a knob drives is read from a
 * component property, so after each mode switch the test can check both that binding and the
 * knob's tooltip and shown value. The tests cover the record and clear items, the low- and
 * high-pass knobs switching to mono/stereo band control and back, the modes a reopened window
 * restores, and the id on every listed knob.
 */
#include "EditorFixture.h"

#include "core/Parameters.h"
#include "editor/synth/SynthPanel.h"
#include "support/FactoryEntry.h"

namespace
{
// Adds a menu recorder to the editor fixture. Menus opened by every right-click in a test collect
// in it, and lastMenu gives the newest one.
class EditorKnobMenu : public EditorFixture
{
protected:
    // Right-clicks a knob through the window, as a user would; returns the menu's item texts.
    std::vector<juce::String> rightClickKnob (const juce::String& id)
    {
        // Each call builds its own window for the click, so callers need no window of their own.
        UiDriver::Window window (*editor);
        window.rightClick (window.centreOf (control (id)));
        std::vector<juce::String> texts;
        // When no menu appeared the result is an empty vector, so a comparison with an expected
        // list of texts fails rather than crashes.
        if (menus.any())
            for (const auto* item : menus.lastMenu().allItems())
                texts.push_back (item->text);
        return texts;
    }

    // The knob's current parameter id is stored as a component property rather than in its name,
    // so this follows the knob through its mode switches.
    juce::String paramIdOf (const juce::String& id) { return control (id).getProperties()[SynthPanel::paramIdProperty]; }

    // Converts the normalised 0..1 value back to the parameter's own range, so tests compare in
    // units such as Hz or percent.
    float plain (const juce::String& id) { return parameter (id).convertFrom0to1 (parameter (id).getValue()); }

    // Shared by rightClickKnob and by the tests that read lastMenu, choose an item or clear it.
    UiDriver::MenuRecorder menus;
};

using Texts = std::vector<juce::String>;

TEST_F (EditorKnobMenu, OrdinaryKnobOffersRecordAndClearOnlyWhenSomethingIsRecorded)
{
    // A fresh fixture has nothing recorded for cutoff, so the clear item is absent.
    EXPECT_EQ (rightClickKnob ("knob:cutoff"), Texts { "Record Automation" });
    EXPECT_EQ (rightClickKnob ("knob:modShape"), Texts { "Record Automation" });   // nothing recorded for it

    // "ZelvoraSeq II" records cutoff on every step.
    control<juce::ComboBox> ("presetBox").setSelectedId (factoryEntry ("ZelvoraSeq II") + 2, juce::sendNotificationSync);
    // The menu names the parameter in the clear item, so that item belongs to one knob only.
    EXPECT_EQ (rightClickKnob ("knob:cutoff"), (Texts { "Record Automation", "Clear Automation for cutoff" }));
    // Item 2 is the clear item. Once it is chosen, cutoff's menu is back to the record item alone.
    ASSERT_TRUE (menus.choose (2));
    EXPECT_EQ (rightClickKnob ("knob:cutoff"), Texts { "Record Automation" });
    // Other recorded parameters keep theirs.
    EXPECT_EQ (rightClickKnob ("knob:resonance"), (Texts { "Record Automation", "Clear Automation for resonance" }));

    // "Record Automation" arms the recorder: PLAY reads "REC".
    rightClickKnob ("knob:cutoff");
    // Item 1 arms the recorder for the knob that was clicked, as the recorder's parameter id shows
    // below.
    ASSERT_TRUE (menus.choose (1));
    EXPECT_EQ (control<juce::TextButton> ("play").getButtonText(), "REC");
    EXPECT_EQ (editor->getModel().getKnobAutomation().getRecordParameterId(), "cutoff");

    // A left click shows nothing.
    menus.clear();
    // The window made inside rightClickKnob is gone by now, so the left click needs a window of
    // its own.
    UiDriver::Window window (*editor);
    window.click (window.centreOf (control ("knob:cutoff")));
    EXPECT_FALSE (menus.any());
}

TEST_F (EditorKnobMenu, LowPassKnobSwitchesToTheLowBandAndBackAtOnce)
{
    auto& lp = control<juce::Slider> ("lpKnob");
    // The two parameters get distinct plain values, 30 and 70, so the number the knob shows tells
    // which of them it drives.
    parameter (ParamIDs::eqLowPass).setValueNotifyingHost (parameter (ParamIDs::eqLowPass).convertTo0to1 (30.0f));
    parameter (ParamIDs::monoLowBand).setValueNotifyingHost (parameter (ParamIDs::monoLowBand).convertTo0to1 (70.0f));
    UiDriver::pump (10);
    EXPECT_EQ (paramIdOf ("lpKnob"), ParamIDs::eqLowPass);
    EXPECT_NEAR (lp.getValue(), 30.0, 0.5);

    EXPECT_EQ (rightClickKnob ("lpKnob"), (Texts { "Record Automation", "Mono/Stereo control" }));
    ASSERT_TRUE (menus.choose (3));
    EXPECT_GT (parameter (ParamIDs::lpKnobMonoStereoMode).getValue(), 0.5f);
    EXPECT_EQ (paramIdOf ("lpKnob"), ParamIDs::monoLowBand);
    // The knob now shows the band's 70 and not the filter's 30, so switching also reloads its
    // value.
    EXPECT_NEAR (lp.getValue(), 70.0, 0.5);
    EXPECT_EQ (lp.getTooltip(), "Low band: 0% = mono, 100% = stereo (right-click for cutoff mode)");

    // Turning the knob now moves the band, not the filter.
    lp.setValue (40.0, juce::sendNotificationSync);
    // Turning the slider writes only the band. The low-pass keeps its 30, so the knob is no longer
    // bound to it.
    EXPECT_NEAR (plain (ParamIDs::monoLowBand), 40.0f, 0.5f);
    EXPECT_NEAR (plain (ParamIDs::eqLowPass), 30.0f, 0.5f);

    EXPECT_EQ (rightClickKnob ("lpKnob"), (Texts { "Record Automation", "Revert to Low Pass" }));
    ASSERT_TRUE (menus.choose (3));
    // Below 0.5 the mode parameter reads as cutoff mode again. The tests only check which side of
    // 0.5 it falls on.
    EXPECT_LT (parameter (ParamIDs::lpKnobMonoStereoMode).getValue(), 0.5f);
    EXPECT_EQ (paramIdOf ("lpKnob"), ParamIDs::eqLowPass);
    EXPECT_EQ (lp.getTooltip(), "Low Pass (0% = bypass, 100% = dark; right-click for Mono/Stereo control)");
}

TEST_F (EditorKnobMenu, HighPassKnobSwitchesToTheHighBand)
{
    // No values are set first, so this runs from the fixture's default state.
    EXPECT_EQ (rightClickKnob ("hpKnob"), (Texts { "Record Automation", "Mono/Stereo control" }));
    ASSERT_TRUE (menus.choose (3));
    EXPECT_EQ (paramIdOf ("hpKnob"), ParamIDs::monoHighBand);
    EXPECT_EQ (control<juce::Slider> ("hpKnob").getTooltip(),
               "High band: 0% = mono, 100% = stereo (right-click for cutoff mode)");
    EXPECT_EQ (rightClickKnob ("hpKnob"), (Texts { "Record Automation", "Revert to High Pass" }));
    ASSERT_TRUE (menus.choose (3));
    EXPECT_EQ (paramIdOf ("hpKnob"), ParamIDs::eqHighPass);
    EXPECT_EQ (control<juce::Slider> ("hpKnob").getTooltip(),
               "High Pass (0% = bypass, 100% = tight; right-click for Mono/Stereo control)");
}

TEST_F (EditorKnobMenu, WindowOpensWithTheStoredKnobModes)
{
    // The window is closed before the mode changes, so the reopened editor has to take the stored
    // mode when it is built rather than follow a change.
    editor.reset();
    parameter (ParamIDs::lpKnobMonoStereoMode).setValueNotifyingHost (1.0f);
    openEditor();
    EXPECT_EQ (paramIdOf ("lpKnob"), ParamIDs::monoLowBand);
    EXPECT_EQ (control<juce::Slider> ("lpKnob").getTooltip(),
               "Low band: 0% = mono, 100% = stereo (right-click for cutoff mode)");
    EXPECT_EQ (rightClickKnob ("lpKnob"), (Texts { "Record Automation", "Revert to Low Pass" }));
    ASSERT_TRUE (menus.choose (3));
    EXPECT_EQ (paramIdOf ("lpKnob"), ParamIDs::eqLowPass);

    // "Init (Zero)" resets both modes and the knobs follow.
    parameter (ParamIDs::hpKnobMonoStereoMode).setValueNotifyingHost (1.0f);
    // With the window open the test calls applyHpKnobMode directly and asserts the band binding,
    // so the preset load below must undo it.
    editor->applyHpKnobMode();
    ASSERT_EQ (paramIdOf ("hpKnob"), ParamIDs::monoHighBand);
    // As in the first test, the box's item id is the factory entry's number plus 2.
    control<juce::ComboBox> ("presetBox").setSelectedId (factoryEntry ("Init (Zero)") + 2, juce::sendNotificationSync);
    EXPECT_EQ (paramIdOf ("hpKnob"), ParamIDs::eqHighPass);
}

TEST_F (EditorKnobMenu, EveryAutomatableKnobCarriesItsId)
{
    // Both the parameter ids and the knob names are built from these strings, so each one must be
    // the exact parameter id.
    const char* ids[] = { "PitchShift", "detuneCents", "oscMix", "glideMs", "gain", "ampAttack", "ampRelease",
                          "distDrive", "cutoff", "resonance", "drive", "resComp", "harmonicFocus", "transientGravity",
                          "phaseMemory", "modDepth", "modSpeed", "modDecayMs", "modShape", "modPan", "modLevel",
                          "modAmtB", "modSlew", "modKeyFollow", "modPhase", "modRateCurve", "midiDelay", "eqLow",
                          "eqMid", "eqHigh", "masterVolume" };
    // A knob named "knob:" plus an id must carry that same id as its parameter property.
    for (const char* id : ids)
        EXPECT_EQ (paramIdOf (juce::String ("knob:") + id), id);

    // So do the knobs of the "MORE" page, which the menu and the recorder know as well.
    for (const char* id : { "distMix", "bitDepth", "bitRateDivide", "fxLow", "fxMid", "fxHigh", "fxLowXover", "fxHighXover" })
        EXPECT_EQ (paramIdOf (juce::String ("knob:") + id), id);
}
}
