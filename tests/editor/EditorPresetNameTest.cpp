// The preset box names the instance's loaded preset, with "*" once the sound is edited.
#include "EditorFixture.h"

#include "core/Parameters.h"
#include "support/FactoryEntry.h"

namespace
{
class EditorPresetName : public EditorFixture
{
protected:
    juce::ComboBox& box() { return control<juce::ComboBox> ("presetBox"); }
    juce::String shown() { return box().getTextWhenNothingSelected(); }

    // A user's edit: a knob dragged in the window (its attachment makes one gesture of it).
    void dragKnob (const juce::String& id)
    {
        UiDriver::Window window (*editor);
        const auto centre = window.centreOf (control ("knob:" + id));
        window.move (centre);
        window.down (centre);
        // Down: some presets have a knob (the gain) at its top already.
        window.drag (centre.translated (0, 30));
        window.up (centre.translated (0, 30));
        UiDriver::pump (5);
        editor->runDisplayFrame();
    }
};
}

TEST_F (EditorPresetName, AnEditAddsAStarUntilTheNextLoad)
{
    box().setSelectedId (factoryEntry ("Super Lead") + 2, juce::sendNotificationSync);
    EXPECT_EQ (shown(), "Lead: Super Lead");
    const float loaded = parameter (ParamIDs::cutoff).getValue();

    // Values that arrive without a gesture (automation, a step's recorded value) are no edit.
    parameter (ParamIDs::cutoff).setValueNotifyingHost (0.3f);
    editor->runDisplayFrame();
    EXPECT_EQ (shown(), "Lead: Super Lead");

    parameter (ParamIDs::cutoff).setValueNotifyingHost (loaded);
    dragKnob (ParamIDs::cutoff);
    const float dragged = parameter (ParamIDs::cutoff).getValue();
    ASSERT_NE (dragged, loaded);
    EXPECT_EQ (shown(), "Lead: Super Lead*");

    // How the header reads with an edited preset.
    {
        const auto image = editor->createComponentSnapshot ({ 0, 0, 520, 46 });
        juce::File file (juce::File (ZELVORA_SNAPSHOT_DIR).getChildFile ("editor-preset-name.png"));
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }

    // Choosing the shown preset again loads it, and the star goes.
    box().setSelectedId (factoryEntry ("Super Lead") + 2, juce::sendNotificationSync);
    EXPECT_EQ (shown(), "Lead: Super Lead");
    EXPECT_EQ (parameter (ParamIDs::cutoff).getValue(), loaded);
}

TEST_F (EditorPresetName, ANameBelongsToTheInstanceAndShowsInAReopenedWindow)
{
    box().setSelectedId (factoryEntry ("Twang Bass") + 2, juce::sendNotificationSync);
    dragKnob (ParamIDs::gain);
    editor.reset();
    openEditor();
    EXPECT_EQ (shown(), "Pluck: Twang Bass*");

    // A program the host picks names itself the same way.
    ZelvoraAudioProcessor::setProgramSource ({ FactoryLibrary::get().getProgramNames(), &FactoryLibrary::buildProgram });
    processor->setCurrentProgram (factoryEntry ("Zelvora I"));
    ZelvoraAudioProcessor::setProgramSource ({});
    editor->runDisplayFrame();
    EXPECT_EQ (shown(), "Growl: Zelvora I");
}

TEST_F (EditorPresetName, APresetFromTheFolderShowsItsCategoryAndName)
{
    auto& presets = editor->getPresetManager();
    auto& browser = editor->getPresetBrowser();
    const auto file = presets.getPresetFolder().getChildFile ("Deep Wobble.zelvora");
    ASSERT_TRUE (presets.savePreset (file));
    // A file without a category of its own is the user's, named after the file.
    ASSERT_TRUE (browser.loadFile (file).wasOk());
    editor->runDisplayFrame();
    EXPECT_EQ (shown(), "User: Deep Wobble");

    // Each arrow shows the name of what it loads.
    for (const char* button : { "next", "previous" })
    {
        SCOPED_TRACE (button);
        dragKnob (ParamIDs::gain);
        control<juce::TextButton> (button).triggerClick();
        UiDriver::pump (20);
        editor->runDisplayFrame();
        const int row = browser.getCursorRow();
        ASSERT_TRUE (browser.getLibrary().isValidRow (row));
        EXPECT_EQ (shown(), browser.getLibrary()[row].displayName());
    }
    EXPECT_EQ (shown(), "User: Deep Wobble");
    file.deleteFile();
}

// A damaged file changes nothing, and the box says why instead of naming a sound that did not load.
TEST_F (EditorPresetName, ADamagedFileSaysWhyWhereThePresetNameIs)
{
    auto& presets = editor->getPresetManager();
    const auto damaged = presets.getPresetFolder().getChildFile ("zzz Damaged.zelvora");
    ASSERT_TRUE (damaged.replaceWithText ("<ZelvoraPreset version=\"4\"><PARAMS><PARAM id=\"cutoff\" value=\"300\""));
    // Written outside the plug-in: listed once the folder is looked at again (the browser opening).
    auto& library = editor->getPresetBrowser().getLibrary();
    library.refresh();
    for (int i = 0; i < 5000 && library.isScanning(); ++i)
        UiDriver::settle (1);
    box().setSelectedId (factoryEntry ("Init (Zero)") + 2, juce::sendNotificationSync);
    const float cutoff = parameter (ParamIDs::cutoff).getValue();

    // "<" from the first entry wraps to the folder's last file, the damaged one.
    control<juce::TextButton> ("previous").triggerClick();
    UiDriver::pump (20);
    EXPECT_EQ (shown(), "Not loaded: not a ZELVORA preset (damaged or not XML)");
    EXPECT_TRUE (box().getTooltip().startsWith ("zzz Damaged.zelvora was not loaded")) << box().getTooltip();
    EXPECT_EQ (parameter (ParamIDs::cutoff).getValue(), cutoff) << "nothing changed";
    EXPECT_EQ (processor->loadedPreset.getName(), "Init (Zero)");

    // The next good load names its preset again.
    box().setSelectedId (factoryEntry ("Twang Bass") + 2, juce::sendNotificationSync);
    EXPECT_EQ (shown(), "Pluck: Twang Bass");
    damaged.deleteFile();
}
