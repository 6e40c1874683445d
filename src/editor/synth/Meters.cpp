/*
 * Draws the CPU meter and the spectrum display's empty panel. setLoad only stores a figure;
 * displayFrame decides whether to repaint. It uses showsChange, which compares the current load
 * with paintedLoad. paint records paintedLoad, so the two must stay in step. SpectrumDisplay keeps
 * its levels but draws none of them.
 */
#include "editor/synth/Meters.h"

#include "editor/look/ZelvoraFonts.h"

ZelvoraAudioProcessorEditor::CpuMeter::CpuMeter()
{
    setComponentID ("cpuMeter");
    setInterceptsMouseClicks (false, false);
}

juce::String ZelvoraAudioProcessorEditor::CpuMeter::getText() const
{
    // The cast truncates, so 49.9 reads "CPU 49%".
    return "CPU " + juce::String ((int) load) + "%";
}

juce::Colour ZelvoraAudioProcessorEditor::CpuMeter::barColourFor (double percent)
{
    // A load exactly on a boundary takes the hotter colour: 50 is yellow and 80 is red.
    return juce::Colour (percent < 50.0 ? greenBar : (percent < 80.0 ? yellowBar : redBar));
}

juce::Rectangle<float> ZelvoraAudioProcessorEditor::CpuMeter::getBarBounds() const
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const float fraction = (float) juce::jlimit (0.0, 1.0, load / 100.0);
    // The bar is 8 px tall and vertically centred, with 4 px side margins. Loads above 100% fill
    // the width, and negative loads draw no bar.
    return { 4.0f, h / 2.0f - 4.0f, (w - 8.0f) * fraction, 8.0f };
}

void ZelvoraAudioProcessorEditor::CpuMeter::paint (juce::Graphics& g)
{
    ++repaints;
    paintedLoad = load;
    const auto bounds = getLocalBounds().toFloat();

    g.setColour (juce::Colour (0xff1a1a1a));
    g.fillRoundedRectangle (bounds, 3.0f);

    const auto bar = getBarBounds();
    if (bar.getWidth() > 0.0f)
    {
        g.setColour (getBarColour());
        g.fillRect (bar);
    }

    g.setColour (juce::Colour (0xff808080));
    g.setFont (ZelvoraFonts::serifItalic (9.0f));
    g.drawText (getText(), getLocalBounds(), juce::Justification::centred, true);

    g.setColour (juce::Colour (0xff444444));
    g.drawRoundedRectangle (bounds.reduced (0.5f), 3.0f, 1.0f);
}

bool ZelvoraAudioProcessorEditor::CpuMeter::showsChange() const
{
    // paintedLoad starts at -1, so a meter that was never painted always counts as changed.
    if (paintedLoad < 0.0)
        return true;
    auto barLength = [this] (double l) { return (float) (getWidth() - 8) * (float) juce::jlimit (0.0, 1.0, l / 100.0); };
    // At 108 px wide the bar spans 100 px, one pixel per percent. Painted at 30.9 and now at 30.2,
    // the text stays 30 and the colour is unchanged. The bars differ by only 0.7 px, so nothing
    // repaints.
    return (int) load != (int) paintedLoad || barColourFor (load) != barColourFor (paintedLoad)
        || std::abs (barLength (load) - barLength (paintedLoad)) >= visibleBarStep;
}

void ZelvoraAudioProcessorEditor::CpuMeter::displayFrame (const DisplayDriver::Frame& frame)
{
    // The unsigned difference stays correct when the millisecond counter wraps. lastRepaintMs
    // moves only when a repaint is actually requested.
    if (frame.nowMs - lastRepaintMs < repaintIntervalMs || ! showsChange())
        return;
    lastRepaintMs = frame.nowMs;
    repaint();
}

void ZelvoraAudioProcessorEditor::SpectrumDisplay::paint (juce::Graphics& g)
{
    // The stored levels are not drawn; only the background and the red border are.
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (juce::Colour (0xff1a1a1a));
    g.fillRoundedRectangle (bounds, 3.0f);
    g.setColour (juce::Colour (0xff660000));
    g.drawRoundedRectangle (bounds, 3.0f, 1.5f);
}
