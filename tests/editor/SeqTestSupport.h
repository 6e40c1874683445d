#pragma once

#include <gtest/gtest.h>

#include "UiDriver.h"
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
