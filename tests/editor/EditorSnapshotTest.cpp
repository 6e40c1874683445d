#include "EditorFixture.h"

#include "core/Parameters.h"

// Writes pictures of the whole window into the build tree, for a person to look at.
namespace
{
juce::File snapshotFolder()
{
    juce::File folder (ZELVORA_SNAPSHOT_DIR);
    folder.createDirectory();
    return folder;
}

bool writePng (const juce::Image& image, const juce::String& name)
{
    const auto file = snapshotFolder().getChildFile (name);
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}

class EditorSnapshot : public EditorFixture
{
};

TEST_F (EditorSnapshot, WholeWindowAtDefaultSizeAndAt125Percent)
{
    // A musician's state: a factory sequence loaded, SEQ mode, playing with a highlighted step.
    control<juce::ComboBox> ("presetBox").setSelectedId (6, juce::sendNotificationSync);
    control<juce::TextButton> ("seq").triggerClick();
    UiDriver::pump (20);
    editor->getModel().playButtonClicked();
    UiDriver::pump (300);
    processor->meters.cpuLoadPercent = 12.7;
    editor->runDisplayFrame();
    UiDriver::pump (300);

    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    EXPECT_EQ (image.getWidth(), 1000);
    EXPECT_EQ (image.getHeight(), 850);
    EXPECT_TRUE (writePng (image, "editor-1000x850.png"));

    editor->setUiScale (1.25f);
    const auto scaled = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.25f);
    EXPECT_EQ (scaled.getWidth(), 1250);
    EXPECT_TRUE (writePng (scaled, "editor-125.png"));

    // The background colour shows where nothing is drawn, and the title is red.
    EXPECT_EQ (image.getPixelAt (3, 400), juce::Colour (0xff1a1a1a));
}
}
