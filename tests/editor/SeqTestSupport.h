#pragma once

#include <gtest/gtest.h>

#include "UiDriver.h"
#include "editor/sequencer/SequencerPopups.h"
#include "editor/sequencer/StepPadButton.h"
#include "sequencer/FakeSequencerHost.h"
#include "sequencer/SequencerModel.h"

// A sequencer model on a virtual clock (it never ticks unless a test advances it) with a
// recording host, for the sequencer panel's components.
class SeqComponentFixture : public ::testing::Test
{
protected:
    VirtualClock clock;
    FakeSequencerHost host { clock };
    SequencerModel model { host, clock };

    // A plain window-sized parent for the component under test.
    struct Holder : juce::Component
    {
        Holder() { setSize (400, 300); }
    };
};

// One step pad in a holder, its right button opening the model's step menu, as the editor does.
class SeqStepPadFixture : public SeqComponentFixture
{
protected:
    SeqStepPadFixture (int step, juce::Rectangle<int> bounds) : pad (model, step)
    {
        pad.setBounds (bounds);
        holder.addAndMakeVisible (pad);
        pad.onRightClick = [this] (StepPadButton& p) { SequencerPopups::showStepMenu (model, p); };
    }

    Holder holder;
    StepPadButton pad;
};
