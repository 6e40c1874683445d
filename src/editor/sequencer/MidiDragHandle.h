#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class SequencerModel;

// The sequencer panel's "MIDI" handle. Dragged out of the window, it hands the DAW (or the
// desktop) a standard MIDI file of the current bank's loop, or of the whole chain with bank
// looping on, at the current tempo: the notes the renderer's MIDI export writes for the pattern.
class MidiDragHandle : public juce::Component, public juce::SettableTooltipClient
{
public:
    static constexpr const char* text = "MIDI";
    static constexpr const char* tooltipText = "Drag into your DAW: the pattern's loop as a MIDI file";
    // Pixels the mouse moves before a press becomes a drag.
    static constexpr int dragThreshold = 4;

    explicit MidiDragHandle (SequencerModel& model);

    // Writes the file a drag hands over and returns it; the file does not exist when it could
    // not be written. Message thread.
    static juce::File writeDragFile (const SequencerModel& model);
    // Where drag files are written (the system's temporary folder).
    static juce::File dragFolder();

    bool isDragging() const noexcept { return dragging; }

    void paint (juce::Graphics&) override;
    void mouseEnter (const juce::MouseEvent&) override { repaint(); }
    void mouseExit (const juce::MouseEvent&) override { repaint(); }
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    void endDrag();

    SequencerModel& model;
    bool dragging = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiDragHandle)
};
