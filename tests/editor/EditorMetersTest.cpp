/*
 * Checks the editor's CPU and health meters: how a load becomes text, colour and bar geometry, how
 * a display frame copies the processor's figures into the widgets, how the health tooltip and bar
 * colour are built, and how export, save and logging toggles report what happened. The fixture
 * swaps the health meter's message callback for one that records title and body pairs in order, so
 * a test that checks messages calls captureMessages before acting and then reads the list.
 */
#include "EditorFixture.h"

#include "editor/synth/HealthMeter.h"
#include "editor/synth/Meters.h"

namespace
{
class EditorMeters : public EditorFixture
{
protected:
    // Messages the health meter would show, newest last.
    std::vector<std::pair<juce::String, juce::String>> messages;

    // Replaces the health meter's showMessage callback, so every later message is appended to the
    // list instead of being shown.
    void captureMessages()
    {
        editor->getHealthMeter().showMessage = [this] (const juce::String& t, const juce::String& m) {
            messages.emplace_back (t, m);
        };
    }
};

TEST_F (EditorMeters, CpuMeterTextColourAndBarFollowTheLoad)
{
    auto& meter = editor->getCpuMeter();
    ASSERT_EQ (meter.getWidth(), 156);   // the output meter has the rest of the row
    ASSERT_EQ (meter.getHeight(), 14);

    struct Case
    {
        double load;
        const char* text;
        juce::uint32 colour;
        float barWidth;
    };
    // The bar is inset 4 px on each side of the 156 px meter, leaving 148 px; at a load of 12.7
    // the expected width is 148 × 0.127 ≈ 18.8 px.
    const float fullBar = 156.0f - 8.0f;
    // The text truncates rather than rounds (12.7 reads 12%). The colour changes between 12.7 and
    // 65 and again between 65 and 80. A load above 100 still prints its value while the bar stops
    // at full width.
    const Case cases[] = {
        { 0.0, "CPU 0%", 0xff00aa00, 0.0f },
        { 12.7, "CPU 12%", 0xff00aa00, fullBar * 0.127f },
        { 65.0, "CPU 65%", 0xffaaaa00, fullBar * 0.65f },
        { 80.0, "CPU 80%", 0xffaa0000, fullBar * 0.8f },
        { 150.0, "CPU 150%", 0xffaa0000, fullBar },
    };
    for (const auto& c : cases)
    {
        meter.setLoad (c.load);
        EXPECT_EQ (meter.getText(), c.text) << c.load;
        EXPECT_EQ (meter.getBarColour(), juce::Colour (c.colour)) << c.load;
        const auto bar = meter.getBarBounds();
        EXPECT_NEAR (bar.getWidth(), c.barWidth, 0.01f) << c.load;
        // Apart from its width, the bar keeps a fixed place: 4 px in, 3 px down and 8 px tall
        // inside the 14 px meter.
        EXPECT_EQ (bar, juce::Rectangle<float> (4.0f, 3.0f, bar.getWidth(), 8.0f)) << c.load;
    }
}

TEST_F (EditorMeters, EditorCopiesTheLoadWithoutRepaintingTheMeter)
{
    auto& meter = editor->getCpuMeter();
    // Writes straight into the processor's meter figures. Nothing reaches the widgets until
    // runDisplayFrame copies them: the load goes to the CPU meter and the two peaks to the
    // spectrum display's left and right levels.
    processor->meters.cpuLoadPercent = 42.0;
    processor->meters.outputPeak[0] = 0.25f;
    processor->meters.outputPeak[1] = 0.5f;
    editor->runDisplayFrame();
    EXPECT_DOUBLE_EQ (meter.getLoad(), 42.0);
    EXPECT_FLOAT_EQ (editor->getSpectrumDisplay().getLeftLevel(), 0.25f);
    EXPECT_FLOAT_EQ (editor->getSpectrumDisplay().getRightLevel(), 0.5f);
}

TEST_F (EditorMeters, HealthTooltipListsEveryFigure)
{
    // deZipOn is left unset here, so the first expected text reads DZip: off.
    ZelvoraAudioProcessorEditor::HealthMeter::Figures f;
    f.score = 73;
    f.heavyLimiting = 4;
    f.peakSpikes = 2;
    f.potentialClips = 1;
    f.deClickOn = true;
    f.repairs = 17;
    f.safeOn = false;
    f.clamps = 3;
    f.logEntries = 250;
    f.logging = true;
    EXPECT_EQ (ZelvoraAudioProcessorEditor::HealthMeter::tooltipText (f),
               "Audio Health: 73/100\nHeavy limiting: 4\nPeak spikes: 2\nPotential clips: 1\n"
               "DClk: ON (repairs 17)\nDZip: off\nSafe: off (clamps 3)\nLog entries: 250\n[LOGGING ACTIVE]\n"
               "Click=export | Right-click=save | Double-click=toggle logging");

    // Clearing logging drops the [LOGGING ACTIVE] line, and setting deZipOn turns its line to ON;
    // the rest of the text stays the same.
    f.logging = false;
    f.deZipOn = true;
    EXPECT_EQ (ZelvoraAudioProcessorEditor::HealthMeter::tooltipText (f),
               "Audio Health: 73/100\nHeavy limiting: 4\nPeak spikes: 2\nPotential clips: 1\n"
               "DClk: ON (repairs 17)\nDZip: ON\nSafe: off (clamps 3)\nLog entries: 250\n"
               "Click=export | Right-click=save | Double-click=toggle logging");

    // The live meter shows the processor's switches.
    processor->switches.safeOn = true;
    // refresh builds the tooltip from the live processor rather than from a Figures value, so the
    // safe switch set above shows with zero clamps and a score of 100.
    auto& meter = editor->getHealthMeter();
    meter.refresh();
    EXPECT_TRUE (meter.getTooltip().contains ("Safe: ON (clamps 0)"));
    EXPECT_TRUE (meter.getTooltip().startsWith ("Audio Health: 100/100\n"));

    // The bar colour has three bands: 80 and up, 50 to 79, and below 50.
    EXPECT_EQ (ZelvoraAudioProcessorEditor::HealthMeter::barColour (80), juce::Colour (0xff00cc66));
    EXPECT_EQ (ZelvoraAudioProcessorEditor::HealthMeter::barColour (79), juce::Colour (0xffcccc00));
    EXPECT_EQ (ZelvoraAudioProcessorEditor::HealthMeter::barColour (50), juce::Colour (0xffcccc00));
    EXPECT_EQ (ZelvoraAudioProcessorEditor::HealthMeter::barColour (49), juce::Colour (0xffcc3333));
    // The month argument of juce::Time counts from zero, which is why the name carries a month one
    // higher than the value passed.
    EXPECT_EQ (ZelvoraAudioProcessorEditor::HealthMeter::csvFileName (juce::Time (2026, 11, 13, 9, 5, 7)),
               "ZELVORA_diagnostic_20261213_090507.csv");
}

TEST_F (EditorMeters, ExportReportsSuccessAndFailureHonestly)
{
    captureMessages();
    auto& meter = editor->getHealthMeter();
    // Renders 130 blocks so the processor has run before anything is exported.
    renderBlocks (130);

    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("zelvora-export", "", false);
    ASSERT_TRUE (folder.createDirectory());
    const auto good = folder.getChildFile ("log.csv");
    meter.exportCsvTo (good);
    ASSERT_EQ (messages.size(), 1u);
    EXPECT_EQ (messages.back().first, "Export Complete");
    EXPECT_EQ (messages.back().second, "Diagnostic log exported to:\n" + good.getFullPathName());
    EXPECT_TRUE (good.loadFileAsString().startsWith ("# ZELVORA Diagnostic Log"));

    // The parent folder of this path does not exist, so the export must report failure, give the
    // reason and leave no file behind.
    const auto missing = folder.getChildFile ("no-such-folder").getChildFile ("log.csv");
    meter.exportCsvTo (missing);
    ASSERT_EQ (messages.size(), 2u);
    EXPECT_EQ (messages.back().first, "Export Failed");
    EXPECT_TRUE (messages.back().second.contains ("does not exist")) << messages.back().second;
    EXPECT_FALSE (missing.exists());
    folder.deleteRecursively();
}

TEST_F (EditorMeters, JsonSaveReportsFailureWhenTheFileCannotBeWritten)
{
    captureMessages();
    auto& meter = editor->getHealthMeter();
    const auto debugFolder = processor->getHealthMonitor().getDebugFolder();
    ASSERT_NE (debugFolder, juce::File());

    meter.saveJsonSnapshot();
    ASSERT_EQ (messages.size(), 1u);
    EXPECT_EQ (messages.back().first, "Log Saved");
    EXPECT_EQ (messages.back().second, "Health log saved to debug location for analysis.");

    // A folder that is not empty where the file should go: the write cannot succeed.
    const auto target = debugFolder.getChildFile (HealthMonitor::jsonSnapshotName);
    // Replacing the saved file with a non-empty folder of the same name makes the next write fail,
    // and the failure message must name the path it tried.
    ASSERT_TRUE (target.deleteFile());
    ASSERT_TRUE (target.getChildFile ("keep").create());
    meter.saveJsonSnapshot();
    ASSERT_EQ (messages.size(), 2u);
    EXPECT_EQ (messages.back().first, "Log Not Saved");
    EXPECT_TRUE (messages.back().second.contains (target.getFullPathName())) << messages.back().second;
    // deleteRecursively removes the blocking folder together with its keep file.
    target.deleteRecursively();
}

TEST_F (EditorMeters, DoubleClickTogglesLoggingWithoutExporting)
{
    captureMessages();
    auto& meter = editor->getHealthMeter();
    ASSERT_TRUE (processor->getHealthMonitor().isLoggingEnabled());

    // Two presses with click counts 1 and 2, followed by the double-click event, mimic a real
    // double click. Pumping past the double-click timeout gives any delayed single-click action
    // time to run, so a single recorded message shows that no export fired.
    meter.mouseDown (UiDriver::mouseEventFor (meter, { 16.0f, 10.0f }, UiDriver::left(), 1));
    meter.mouseDown (UiDriver::mouseEventFor (meter, { 16.0f, 10.0f }, UiDriver::left(), 2));
    meter.mouseDoubleClick (UiDriver::mouseEventFor (meter, { 16.0f, 10.0f }, UiDriver::left(), 2));
    UiDriver::pump (juce::MouseEvent::getDoubleClickTimeout() + 100);

    EXPECT_FALSE (processor->getHealthMonitor().isLoggingEnabled());
    ASSERT_EQ (messages.size(), 1u);
    EXPECT_EQ (messages.back().first, "Continuous Logging OFF");
    EXPECT_EQ (messages.back().second, "Normal operation mode.");

    // Calling toggleLogging directly flips the state back on and reports the ON message pair.
    meter.toggleLogging();
    EXPECT_TRUE (processor->getHealthMonitor().isLoggingEnabled());
    EXPECT_EQ (messages.back().first, "Continuous Logging ON");
    EXPECT_EQ (messages.back().second, "Debug-style logging enabled.\nThis may improve timing characteristics.");
}
}
