// The open window follows state it did not change itself: restored sessions, preset files,
// programs and scenes rebind the LP / HP knobs and refresh every control without an attachment.
#include "EditorFixture.h"

#include "core/Parameters.h"
#include "support/FactoryEntry.h"

namespace
{
// Each helper acts from outside the window, as a host, preset or session would, so the tests can
// check whether the open editor catches up without anyone touching its controls.
class EditorRestore : public EditorFixture
{
protected:
    void setMode (const juce::String& modeId, bool band)
    {
        // Writes the mode's normalised value straight to 1 or 0 without a gesture; true puts the
        // knob in band mode and false in filter mode, as the knob cases show.
        parameter (modeId).setValueNotifyingHost (band ? 1.0f : 0.0f);
    }

    juce::MemoryBlock saveSession()
    {
        // Flushes the model's pending edits into the session first, so that model-held state such
        // as the key lock goes into the saved block.
        editor->getModel().flushEditsToSession();
        juce::MemoryBlock block;
        processor->getStateInformation (block);
        return block;
    }

    void restoreSession (const juce::MemoryBlock& block)
    {
        processor->setStateInformation (block.getData(), (int) block.getSize());
        // Pumping the message loop lets the editor's deferred updates run before the test reads
        // any control.
        UiDriver::pump (30);
    }

    juce::String paramIdOf (const juce::String& knobId)
    {
        // The "paramId" property names the parameter the knob is bound to at this moment, so a
        // rebind shows up as a changed string.
        return control<juce::Slider> (knobId).getProperties()["paramId"].toString();
    }
};

// Describes one rebindable knob: its component id, its mode parameter, the band and filter
// parameters it can drive, and the tooltip expected in each mode.
struct KnobCase
{
    const char* knob;
    const juce::String* modeId;
    const juce::String* bandId;
    const juce::String* filterId;
    const char* bandTip;
    const char* filterTip;
};

// Both the LP and the HP knob go through the same steps.
const KnobCase knobCases[] = {
    { "lpKnob", &ParamIDs::lpKnobMonoStereoMode, &ParamIDs::monoLowBand, &ParamIDs::eqLowPass,
      "Low band: 0% = mono, 100% = stereo (right-click for cutoff mode)",
      "Low Pass (0% = bypass, 100% = dark; right-click for Mono/Stereo control)" },
    { "hpKnob", &ParamIDs::hpKnobMonoStereoMode, &ParamIDs::monoHighBand, &ParamIDs::eqHighPass,
      "High band: 0% = mono, 100% = stereo (right-click for cutoff mode)",
      "High Pass (0% = bypass, 100% = tight; right-click for Mono/Stereo control)" },
};
}

TEST_F (EditorRestore, ARestoredKnobModeRebindsTheKnobAndItsTooltip)
{
    for (const auto& c : knobCases)
    {
        SCOPED_TRACE (c.knob);
        // A session saved in band mode, restored over filter mode while the window is open.
        setMode (*c.modeId, true);
        // The session is saved while in band mode, and then the mode is switched back.
        const auto bandSession = saveSession();
        setMode (*c.modeId, false);
        UiDriver::pump (10);
        // This is a precondition: the knob must sit on its filter before the restore, or the
        // rebind would not be visible.
        ASSERT_EQ (paramIdOf (c.knob), *c.filterId);

        restoreSession (bandSession);
        auto& knob = control<juce::Slider> (c.knob);
        EXPECT_EQ (paramIdOf (c.knob), *c.bandId);
        EXPECT_EQ (knob.getTooltip(), c.bandTip);

        // The knob now drives the band parameter, not the filter.
        const float filterBefore = parameter (*c.filterId).getValue();
        // Moves the knob to a quarter of its range. With a range of 0 to 1 that is 0.25, which the
        // band parameter should follow within 0.02, while the filter parameter must stay exactly
        // as it was.
        knob.setValue (knob.getMinimum() + 0.25 * (knob.getMaximum() - knob.getMinimum()), juce::sendNotificationSync);
        EXPECT_NEAR (parameter (*c.bandId).getValue(), 0.25f, 0.02f);
        EXPECT_EQ (parameter (*c.filterId).getValue(), filterBefore);

        // A mode set from outside (a host, a preset) turns it back.
        setMode (*c.modeId, false);
        // The mode change arrives through a parameter listener, so the rebind and the new tooltip
        // appear only after the pump.
        UiDriver::pump (10);
        EXPECT_EQ (paramIdOf (c.knob), *c.filterId);
        EXPECT_EQ (knob.getTooltip(), c.filterTip);
    }
}

TEST_F (EditorRestore, PresetFileAndSceneLoadsRebindTheKnobs)
{
    auto& presets = editor->getPresetManager();
    const auto file = juce::File::createTempFile (PresetManager::extension);
    setMode (ParamIDs::lpKnobMonoStereoMode, true);
    ASSERT_TRUE (presets.savePreset (file));
    presets.getScenes().saveScene (1);
    // The file and the scene both hold band mode, so the window must be back on the filter before
    // each load for the change to show.
    setMode (ParamIDs::lpKnobMonoStereoMode, false);
    UiDriver::pump (10);
    ASSERT_EQ (paramIdOf ("lpKnob"), ParamIDs::eqLowPass);

    ASSERT_TRUE (presets.loadPreset (file).wasOk());
    UiDriver::pump (10);
    EXPECT_EQ (paramIdOf ("lpKnob"), ParamIDs::monoLowBand);

    // "Init (Zero)" puts both knobs back on the filters.
    presets.applyFactoryPreset (factoryEntry ("Init (Zero)"));
    UiDriver::pump (10);
    EXPECT_EQ (paramIdOf ("lpKnob"), ParamIDs::eqLowPass);

    presets.getScenes().loadScene (0);
    UiDriver::pump (10);
    EXPECT_EQ (paramIdOf ("lpKnob"), ParamIDs::monoLowBand);
    file.deleteFile();
}

TEST_F (EditorRestore, ARestoredKeyLockShowsTheLockLook)
{
    auto& lock = control<juce::TextButton> ("keyLock");
    auto colourOf = [&lock] { return lock.findColour (juce::TextButton::buttonColourId); };
    // These are the two expected button colours, grey unlocked and gold locked, which must match
    // both after a restore and after a click.
    const juce::Colour gold (0xffd4af37), grey (0xff555555);
    EXPECT_EQ (colourOf(), grey);
    EXPECT_EQ (lock.getButtonText(), "Lock");

    editor->getModel().setKeyLockEnabled (true);
    const auto locked = saveSession();
    editor->getModel().setKeyLockEnabled (false);
    UiDriver::pump (10);
    // Unlocking through the model alone turns the button grey, so the gold after the restore can
    // only come from the restored session.
    EXPECT_EQ (colourOf(), grey);

    restoreSession (locked);
    EXPECT_TRUE (editor->getModel().getKeyLock().enabled);
    EXPECT_EQ (colourOf(), gold);
    EXPECT_EQ (lock.getButtonText(), "Locked");
    EXPECT_TRUE (control ("keyScale").isVisible());

    // The same look when the button itself unlocks and locks.
    lock.triggerClick();
    UiDriver::pump (10);
    EXPECT_EQ (colourOf(), grey);
    lock.triggerClick();
    UiDriver::pump (10);
    EXPECT_EQ (colourOf(), gold);
}

// None of these controls has a parameter attachment, so each must be refreshed by the restore
// itself.
TEST_F (EditorRestore, ARestoreRefreshesTheControlsWithoutParameters)
{
    // A session with switches, limiter, tempo settings and the "MORE" page...
    control<juce::TextButton> ("deClick").triggerClick();
    control<juce::TextButton> ("safe").triggerClick();
    control<juce::ComboBox> ("limiterBox").setSelectedId (4, juce::sendNotificationSync);
    control<juce::ComboBox> ("division").setSelectedId (2, juce::sendNotificationSync);
    editor->getModel().setLoopLength (7);
    editor->showPage (EditorWindowSettings::morePage);
    UiDriver::pump (10);
    const auto session = saveSession();

    // ...then everything changed back in the open window...
    control<juce::TextButton> ("deClick").triggerClick();
    control<juce::TextButton> ("safe").triggerClick();
    control<juce::ComboBox> ("limiterBox").setSelectedId (1, juce::sendNotificationSync);
    control<juce::ComboBox> ("division").setSelectedId (3, juce::sendNotificationSync);
    editor->getModel().setLoopLength (16);
    editor->showPage (EditorWindowSettings::mainPage);
    UiDriver::pump (10);

    // ...and the restore shows the session in every one of them.
    restoreSession (session);
    EXPECT_TRUE (control<juce::TextButton> ("deClick").getToggleState());
    EXPECT_TRUE (control<juce::TextButton> ("safe").getToggleState());
    // De-zip was never toggled, so the restore must not turn it on as a side effect.
    EXPECT_FALSE (control<juce::TextButton> ("deZip").getToggleState());
    EXPECT_EQ (control<juce::ComboBox> ("limiterBox").getSelectedId(), 4);
    EXPECT_EQ (control<juce::ComboBox> ("division").getSelectedId(), 2);
    EXPECT_EQ (control<juce::Slider> ("loopKnob").getValue(), 7.0);
    // The page shown is part of the session too, and the page button's text must agree with it.
    EXPECT_EQ (editor->getPage(), EditorWindowSettings::morePage);
    EXPECT_EQ (control<juce::TextButton> ("pageButton").getButtonText(), "MAIN");
}
