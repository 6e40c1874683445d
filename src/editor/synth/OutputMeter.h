#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/DisplayDriver.h"

class OutputMeterFigures;

// The plug-in's output level in the CPU meter's row: a stereo bar pair on a -60..0 dBFS scale,
// RMS solid with the peak beyond it, a peak-hold tick that waits 1.5 s, the held peak as text
// ("−∞ dB" in silence) and a clip lamp that stays lit until the meter is clicked. It reads the
// processor's figures at each display frame and repaints only when what it shows has moved.
class OutputMeter : public juce::Component, public juce::SettableTooltipClient, public DisplayDriver::Client
{
public:
    static constexpr float floorDb = -60.0f;
    static constexpr juce::uint32 holdMs = 1500;
    // How fast the shown peak falls once the signal drops (a meter's usual release).
    static constexpr float peakFallDbPerSecond = 24.0f;

    static constexpr juce::uint32 panelColour = 0xff1a1a1a, outlineColour = 0xff444444;
    static constexpr juce::uint32 rmsColour = 0xff00aa00, peakColour = 0x8000aa00, hotColour = 0xffaaaa00;
    static constexpr juce::uint32 holdColour = 0xffcccccc, textColour = 0xff808080, tickColour = 0xff333333;
    static constexpr juce::uint32 clipOnColour = 0xffff2222, clipOffColour = 0xff3a1414;
    // Bars turn yellow from this level up.
    static constexpr float hotDb = -6.0f;

    explicit OutputMeter (OutputMeterFigures& figures);

    // Level in dB with -inf below the floor of the arithmetic; position 0..1 on the -60..0 scale.
    static float toDb (float gain);
    static float scalePosition (float db);
    static juce::String dbText (float db);

    float getPeakDb (int channel) const { return peakDb[(size_t) juce::jlimit (0, 1, channel)]; }
    float getRmsDb (int channel) const { return rmsDb[(size_t) juce::jlimit (0, 1, channel)]; }
    float getHoldDb() const { return holdDb; }
    bool isClipLit() const { return clipLit; }
    juce::String getText() const { return dbText (holdDb); }
    int getRepaintCount() const { return repaints; }

    // Where things are drawn, for painting and tests.
    juce::Rectangle<float> barArea (int channel) const;
    juce::Rectangle<float> lampArea() const;
    juce::Rectangle<int> textArea() const;

    void displayFrame (const DisplayDriver::Frame& frame) override;
    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    // What one paint shows, compared whole: a repaint only when it differs.
    struct Shown
    {
        int rms[2] {}, peak[2] {}, hold = 0;
        juce::String text;
        bool clip = false;
        bool operator== (const Shown& o) const;
    };
    Shown shownNow() const;

    OutputMeterFigures& figures;
    float peakDb[2] { -INFINITY, -INFINITY };
    float rmsDb[2] { -INFINITY, -INFINITY };
    float holdDb = -INFINITY;
    juce::uint32 holdSinceMs = 0, lastFrameMs = 0;
    bool framed = false;
    bool clipLit = false;
    Shown painted;
    bool everPainted = false;
    int repaints = 0;
};
