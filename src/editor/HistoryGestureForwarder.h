#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "sequencer/SequencerModel.h"

// Tells the model's undo history when a hand takes a parameter in this window and lets go of it
// (the attachments of knobs, boxes and switches begin and end a gesture around a change). A
// gesture with no mouse button down (a wheel click, a typed value, a click that came up) is
// instant: several on one control in a row are one step. Gestures reported on other threads are
// a host's own and do not enter the history; neither do values set without a gesture
// (automation, controllers, the sequencer's recorded values).
// It listens to each parameter, not to the processor: a parameter's listeners are locked against
// a change reported from the audio thread (a MIDI controller), the processor's list is not, and
// this listener comes and goes with the window while audio runs.
class HistoryGestureForwarder : private juce::AudioProcessorParameter::Listener
{
public:
    HistoryGestureForwarder (juce::AudioProcessor& processor, SequencerModel& model);
    // A knob still held when the window goes: its gesture ends here.
    ~HistoryGestureForwarder() override;

private:
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int index, bool starting) override;
    juce::String idOf (int index) const;

    juce::AudioProcessor& processor;
    SequencerModel& model;

    JUCE_DECLARE_NON_COPYABLE (HistoryGestureForwarder)
};
