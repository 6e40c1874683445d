#pragma once

#include "editor/DisplayDriver.h"
#include "editor/PluginEditor.h"

// The output's health score as a small bar; its tooltip lists the counters. A click exports the
// event list as CSV, a right-click saves the JSON snapshot, a double click toggles continuous
// logging. Each action ends in a message box that says whether it worked. The display frames
// read the figures every 66 ms; the meter repaints only when what it draws has changed.
class ZelvoraAudioProcessorEditor::HealthMeter : public juce::Component,
                                                 public juce::SettableTooltipClient,
                                                 public DisplayDriver::Client
{
public:
    static constexpr juce::uint32 refreshIntervalMs = 66;
    // A new tooltip text restarts the tooltip window's delay, so while the mouse has only just
    // arrived the text waits; once the tip is up, changes show at once.
    static constexpr juce::uint32 tooltipSettleMs = 600;

    struct Figures
    {
        int score = 100;
        int heavyLimiting = 0, peakSpikes = 0, potentialClips = 0;
        bool deClickOn = false, deZipOn = false, safeOn = false;
        juce::int64 repairs = 0, clamps = 0;
        int logEntries = 0;
        bool logging = true;

        bool operator== (const Figures& o) const
        {
            return score == o.score && heavyLimiting == o.heavyLimiting && peakSpikes == o.peakSpikes
                && potentialClips == o.potentialClips && deClickOn == o.deClickOn && deZipOn == o.deZipOn
                && safeOn == o.safeOn && repairs == o.repairs && clamps == o.clamps && logEntries == o.logEntries
                && logging == o.logging;
        }
        bool operator!= (const Figures& o) const { return ! (*this == o); }
    };

    static juce::String tooltipText (const Figures&);
    static juce::Colour barColour (int score);
    static juce::String csvFileName (juce::Time localTime);

    explicit HealthMeter (ZelvoraAudioProcessor& processor);
    ~HealthMeter() override;

    Figures readFigures() const;
    // Reads the figures, rebuilds the tooltip and repaints when anything shown changed.
    void refresh();

    // The three actions without their dialogs; each reports through showMessage.
    void exportCsvTo (const juce::File& target);
    void saveJsonSnapshot();
    void toggleLogging();

    // Where the messages go (an asynchronous message box unless replaced).
    std::function<void (const juce::String& title, const juce::String& message)> showMessage;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void displayFrame (const DisplayDriver::Frame& frame) override;

private:
    void launchExportChooser();

    ZelvoraAudioProcessor& processor;
    Figures shown;
    bool hasShown = false;
    bool tooltipStale = false;
    juce::uint32 hoverSinceMs = 0;
    bool hovered = false;
    juce::uint32 lastRefreshMs = 0;
    std::unique_ptr<juce::FileChooser> chooser;
    // A single click waits out the double-click time, so a double click toggles logging
    // without also opening the export dialog.
    int pendingClick = 0;
    std::shared_ptr<int> alive = std::make_shared<int> (0);
};
