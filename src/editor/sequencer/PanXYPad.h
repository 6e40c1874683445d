#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/sequencer/StepPadButton.h"
#include "sequencer/SequencerModel.h"

// The pan editor of one step pad: a horizontal slider that sets the pad's pan through the model
// while the mouse is down and closes its call-out box when the mouse is released; a press and its
// drag are one undo step. It does nothing once its pad (and with it the editor and the model) is
// gone.
class PanXYPad : public juce::Component
{
public:
    static constexpr int padWidth = 180;
    static constexpr int padHeight = 50;

    PanXYPad (SequencerModel& model, StepPadButton& pad);
    ~PanXYPad() override;

    int getStepIndex() const { return stepIndex; }
    StepPadButton* getPad() const { return pad.getComponent(); }

    // The pan a press at x sets, for a pad of this width (0 when the pad has no track).
    static float panAt (float x, int width);
    // Where the marker's centre sits for a pan.
    static float markerX (float pan, int width);

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

private:
    void setPanFrom (const juce::MouseEvent& e);
    void endEdit();
    bool editOpen = false;

    SequencerModel& model;
    juce::Component::SafePointer<StepPadButton> pad;
    const int stepIndex;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanXYPad)
};
