#pragma once

#include "editor/PluginEditor.h"

// How much of each block's real-time budget the processor used: a bar under "CPU n%".
// The editor copies the figure every timer tick; the meter repaints on its own 250 ms timer,
// and only when what it shows has changed.
class ZelvoraAudioProcessorEditor::CpuMeter : public juce::Component, private juce::Timer
{
public:
    static constexpr int repaintIntervalMs = 250;
    static constexpr juce::uint32 greenBar = 0xff00aa00;
    static constexpr juce::uint32 yellowBar = 0xffaaaa00;
    static constexpr juce::uint32 redBar = 0xffaa0000;

    CpuMeter();

    void setLoad (double percent) { load = percent; }   // no repaint
    double getLoad() const { return load; }

    juce::String getText() const;
    juce::Colour getBarColour() const;
    juce::Rectangle<float> getBarBounds() const;
    int getRepaintCount() const { return repaints; }

    void paint (juce::Graphics&) override;

private:
    void timerCallback() override;

    double load = 0.0;
    double paintedLoad = -1.0;
    int repaints = 0;
};

// Holds the output peaks. The editor keeps it hidden: it never joins the window.
class ZelvoraAudioProcessorEditor::SpectrumDisplay : public juce::Component, private juce::Timer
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
    // Never started: a hidden panel with nothing to animate need not wake the message thread.
    void timerCallback() override {}

    float leftLevel = 0.0f, rightLevel = 0.0f;
};
