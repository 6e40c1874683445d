/*
 * A small editor meter that shows the processor's audio health score as a coloured bar, with the
 * detailed counts in its tooltip. Mouse gestures export the diagnostic log, save a snapshot or
 * switch logging. Display frames call refresh at most once per refreshIntervalMs. refresh reads
 * the figures from the health monitor and output safety, keeps them in shown, and repaints only
 * when the score or the logging flag changed. A single click waits out the double-click timeout
 * before opening the export dialog, so a double click can cancel it and toggle logging instead.
 */
#include "editor/synth/HealthMeter.h"

#include "core/PluginProcessor.h"

namespace
{
constexpr juce::uint32 loggingFill = 0xff1a3333, idleFill = 0xff222222;
constexpr juce::uint32 goodBar = 0xff00cc66, fairBar = 0xffcccc00, poorBar = 0xffcc3333;
constexpr juce::uint32 loggingOutline = 0xff00cccc, idleOutline = 0xff444444;

juce::String onOff (bool on) { return on ? "ON" : "off"; }

// Checks in order: a missing folder, then no write access to the folder or to an existing file,
// and otherwise reports a generic failure.
juce::String whyNotWritable (const juce::File& target)
{
    const auto folder = target.getParentDirectory();
    if (! folder.isDirectory())
        return "The folder " + folder.getFullPathName() + " does not exist.";
    if (! folder.hasWriteAccess() || (target.exists() && ! target.hasWriteAccess()))
        return "There is no permission to write " + target.getFullPathName() + ".";
    return "The file " + target.getFullPathName() + " could not be written.";
}
}

ZelvoraAudioProcessorEditor::HealthMeter::HealthMeter (ZelvoraAudioProcessor& p) : processor (p)
{
    setComponentID ("healthMeter");
    // Every message goes through this member, which by default opens an asynchronous info box.
    showMessage = [] (const juce::String& title, const juce::String& message) {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, title, message);
    };
    // Run here so that shown holds read figures before the first paint.
    refresh();
}

ZelvoraAudioProcessorEditor::HealthMeter::~HealthMeter() = default;

juce::String ZelvoraAudioProcessorEditor::HealthMeter::tooltipText (const Figures& f)
{
    juce::String t;
    t << "Audio Health: " << f.score << "/100\n"
      << "Heavy limiting: " << f.heavyLimiting << "\n"
      << "Peak spikes: " << f.peakSpikes << "\n"
      << "Potential clips: " << f.potentialClips << "\n"
      << "DClk: " << onOff (f.deClickOn) << " (repairs " << f.repairs << ")\n"
      << "DZip: " << onOff (f.deZipOn) << "\n"
      << "Safe: " << onOff (f.safeOn) << " (clamps " << f.clamps << ")\n"
      << "Log entries: " << f.logEntries << "\n";
    if (f.logging)
        t << "[LOGGING ACTIVE]\n";
    t << "Click=export | Right-click=save | Double-click=toggle logging";
    return t;
}

juce::Colour ZelvoraAudioProcessorEditor::HealthMeter::barColour (int score)
{
    // 80 and up is good, 50 to 79 fair, below 50 poor: a score of 50 is fair and 49 is poor.
    return juce::Colour (score >= 80 ? goodBar : (score >= 50 ? fairBar : poorBar));
}

juce::String ZelvoraAudioProcessorEditor::HealthMeter::csvFileName (juce::Time localTime)
{
    return "ZELVORA_diagnostic_" + localTime.formatted ("%Y%m%d_%H%M%S") + ".csv";
}

ZelvoraAudioProcessorEditor::HealthMeter::Figures ZelvoraAudioProcessorEditor::HealthMeter::readFigures() const
{
    auto& monitor = processor.getHealthMonitor();
    monitor.collectPending();
    Figures f;
    f.score = monitor.getHealthScore();
    f.heavyLimiting = monitor.getHeavyLimitingCount();
    f.peakSpikes = monitor.getPeakSpikeCount();
    f.potentialClips = monitor.getPotentialClipCount();
    f.deClickOn = processor.switches.deClickOn.load();
    f.deZipOn = processor.switches.deZipOn.load();
    f.safeOn = processor.switches.safeOn.load();
    f.repairs = processor.getOutputSafety().getRepairCount();
    f.clamps = processor.getOutputSafety().getClampCount();
    f.logEntries = monitor.getNumEvents();
    f.logging = monitor.isLoggingEnabled();
    return f;
}

void ZelvoraAudioProcessorEditor::HealthMeter::refresh()
{
    const auto f = readFigures();
    // Settling is the first tooltipSettleMs after the mouse entered or last clicked; text changes
    // in that window are held back through tooltipStale.
    const bool settling = hovered && juce::Time::getMillisecondCounter() - hoverSinceMs < tooltipSettleMs;
    // Held-back text is applied at the first refresh after the settling time, or on mouseExit.
    if (tooltipStale && ! settling)
    {
        tooltipStale = false;
        setTooltip (tooltipText (shown));
    }
    // With nothing changed, neither the tooltip nor the paint is touched.
    if (hasShown && f == shown)
        return;

    // Only the score and the logging flag change what is painted; the other figures reach only the
    // tooltip.
    const bool looksChanged = ! hasShown || f.score != shown.score || f.logging != shown.logging;
    shown = f;
    hasShown = true;
    if (settling)
        tooltipStale = true;
    else
        setTooltip (tooltipText (f));
    if (looksChanged)
        repaint();
}

void ZelvoraAudioProcessorEditor::HealthMeter::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    hoverSinceMs = juce::Time::getMillisecondCounter();
}

void ZelvoraAudioProcessorEditor::HealthMeter::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    // hovered is false now, so any held-back tooltip text is applied at once.
    refresh();
}

void ZelvoraAudioProcessorEditor::HealthMeter::displayFrame (const DisplayDriver::Frame& frame)
{
    // Throttles refresh to one call per refreshIntervalMs, however often frames arrive.
    if (frame.nowMs - lastRefreshMs < refreshIntervalMs)
        return;
    lastRefreshMs = frame.nowMs;
    refresh();
}

void ZelvoraAudioProcessorEditor::HealthMeter::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const float w = bounds.getWidth(), h = bounds.getHeight();

    g.setColour (juce::Colour (shown.logging ? loggingFill : idleFill));
    g.fillRoundedRectangle (bounds, 2.0f);

    g.setColour (barColour (shown.score));
    // The bar's length follows the score inside a 1-pixel inset: at 40 pixels wide, a score of 75
    // gives 38 * 0.75 = 28.5.
    g.fillRoundedRectangle (1.0f, 1.0f, std::max (w - 2.0f, 0.0f) * (float) shown.score / 100.0f,
                            std::max (h - 2.0f, 0.0f), 1.5f);

    if (shown.logging)
    {
        g.setColour (juce::Colour (loggingOutline));
        g.drawRoundedRectangle (bounds, 2.0f, 1.0f);
    }
    else
    {
        g.setColour (juce::Colour (idleOutline));
        g.drawRoundedRectangle (bounds, 2.0f, 0.5f);
    }

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xcc));
    g.setFont (juce::Font (8.0f));
    g.drawText (juce::String (shown.score), getLocalBounds(), juce::Justification::centred, false);
}

void ZelvoraAudioProcessorEditor::HealthMeter::mouseDown (const juce::MouseEvent& e)
{
    // A click hides the tip; the next one is due again, so the text waits again.
    hoverSinceMs = juce::Time::getMillisecondCounter();
    if (e.mods.isRightButtonDown())
    {
        saveJsonSnapshot();
        return;
    }
    // The second press of a double click is left to mouseDoubleClick.
    if (e.getNumberOfClicks() > 1)
        return;

    // Each single click gets a number. The delayed export runs only if no later click or double
    // click has moved pendingClick on, and only while alive can still be locked, because the
    // lambda holds a raw this.
    const int click = ++pendingClick;
    std::weak_ptr<int> weak = alive;
    // The delay runs 10 ms past the double-click timeout, so a second click within that timeout is
    // seen before this check.
    juce::Timer::callAfterDelay (juce::MouseEvent::getDoubleClickTimeout() + 10, [this, weak, click] {
        if (weak.lock() != nullptr && click == pendingClick)
            launchExportChooser();
    });
}

void ZelvoraAudioProcessorEditor::HealthMeter::mouseDoubleClick (const juce::MouseEvent& e)
{
    // Right presses are handled in mouseDown alone.
    if (e.mods.isRightButtonDown())
        return;
    ++pendingClick;   // cancels the export the first click scheduled
    toggleLogging();
}

void ZelvoraAudioProcessorEditor::HealthMeter::launchExportChooser()
{
    const auto start = juce::File::getSpecialLocation (juce::File::userDesktopDirectory)
                           .getChildFile (csvFileName (juce::Time::getCurrentTime()));
    // The chooser is kept as a member so it lives on while the dialog is open; the callback checks
    // that the meter still exists.
    chooser = std::make_unique<juce::FileChooser> ("Export Diagnostic Log", start, "*.csv");
    juce::Component::SafePointer<HealthMeter> safe (this);
    chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles,
                          [safe] (const juce::FileChooser& fc) {
                              if (safe == nullptr)
                                  return;
                              const auto file = fc.getResult();
                              // An empty result means the dialog was cancelled, and nothing is
                              // exported.
                              if (file != juce::File())
                                  safe->exportCsvTo (file);
                          });
}

void ZelvoraAudioProcessorEditor::HealthMeter::exportCsvTo (const juce::File& target)
{
    if (processor.getHealthMonitor().exportCsv (target))
        showMessage ("Export Complete", "Diagnostic log exported to:\n" + target.getFullPathName());
    else
        showMessage ("Export Failed", "The diagnostic log was not exported.\n" + whyNotWritable (target));
}

void ZelvoraAudioProcessorEditor::HealthMeter::saveJsonSnapshot()
{
    auto& monitor = processor.getHealthMonitor();
    if (monitor.saveJsonSnapshot())
    {
        showMessage ("Log Saved", "Health log saved to debug location for analysis.");
        return;
    }

    const auto folder = monitor.getDebugFolder();
    // An empty debug folder is reported as one that could not be created; otherwise whyNotWritable
    // explains the failure for the snapshot's file in that folder.
    showMessage ("Log Not Saved",
                 folder == juce::File()
                     ? juce::String ("The diagnostics folder could not be created, so the health log was not saved.")
                     : "The health log was not saved.\n"
                           + whyNotWritable (folder.getChildFile (HealthMonitor::jsonSnapshotName)));
}

void ZelvoraAudioProcessorEditor::HealthMeter::toggleLogging()
{
    auto& monitor = processor.getHealthMonitor();
    const bool on = ! monitor.isLoggingEnabled();
    monitor.setLoggingEnabled (on);
    if (on)
        showMessage ("Continuous Logging ON", "Debug-style logging enabled.\nThis may improve timing characteristics.");
    else
        showMessage ("Continuous Logging OFF", "Normal operation mode.");
    // Repaints the logging fill and outline now, instead of at the next throttled refresh.
    refresh();
}
