#pragma once

#include "editor/DisplayDriver.h"
#include "editor/PluginEditor.h"

// How much of each block's real-time budget the processor used: a bar under "CPU n%".
// The editor copies the figure every display frame; the meter repaints at most every 250 ms,
// and only when what it shows has visibly changed (its text, colour or bar length).
class ZelvoraAudioProcessorEditor::CpuMeter : public juce::Component, public DisplayDriver::Client
{
public:
    static constexpr juce::uint32 repaintIntervalMs = 250;
    // Bar lengths closer than a whole pixel look the same (the load of an idle instrument
    // flickers by less, and a resting window should not repaint for it).
    static constexpr float visibleBarStep = 1.0f;
    static constexpr juce::uint32 greenBar = 0xff00aa00;
    static constexpr juce::uint32 yellowBar = 0xffaaaa00;
    static constexpr juce::uint32 redBar = 0xffaa0000;

    CpuMeter();

    void setLoad (double percent) { load = percent; }   // no repaint
    double getLoad() const { return load; }

    juce::String getText() const;
    juce::Colour getBarColour() const { return barColourFor (load); }
    static juce::Colour barColourFor (double percent);
    juce::Rectangle<float> getBarBounds() const;
    int getRepaintCount() const { return repaints; }

    // True when a repaint would draw something different from the last one.
    bool showsChange() const;

    void paint (juce::Graphics&) override;
    void displayFrame (const DisplayDriver::Frame& frame) override;

private:
    double load = 0.0;
    double paintedLoad = -1.0;
    juce::uint32 lastRepaintMs = 0;
    int repaints = 0;
};

// Holds the output peaks. The editor keeps it hidden: it never joins the window, and with
// nothing to animate it needs no clock.
class ZelvoraAudioProcessorEditor::SpectrumDisplay : public juce::Component
{
public:
    void setLevels (float left, float right)
    {
        leftLevel = left;
        rightLevel = right;
    }
    float getLeftLevel() const { return leftLevel; }
    float getRightLevel() const { return rightLevel; }

    void paint (juce::Graphics&) override;

private:
    float leftLevel = 0.0f, rightLevel = 0.0f;
};
