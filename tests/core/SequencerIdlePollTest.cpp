#include "ProcessorFixture.h"

#include "core/ProcessorSequencerHost.h"
#include "support/SteppedSequencerClock.h"
#include "sequencer/SequencerModel.h"


// The sequencer's poll of the processor's player runs on the message thread whatever the window
// does. At rest (stopped, nothing coming in for a second) it looks eight times a second instead
// of fifty; the sequencer starting, or anything it is told, brings the fast pace back.
namespace
{
struct PollCounter : SequencerModel::Listener
{
    int polls = 0;
    void sequencerModelChanged (SequencerModel&, int) override {}
    void sequencerModelPolled (SequencerModel&) override { ++polls; }
};

class SequencerIdlePoll : public ProcessorFixture
{
};
}

TEST_F (SequencerIdlePoll, RestsAfterAQuietSecondAndWakesForTheTransportOrAnEdit)
{
    // A host that drives the processor's player, as the processor's own model does.
    ProcessorSequencerHost host (*processor, true);
    SteppedSequencerClock clock;
    SequencerModel model (host, clock);
    PollCounter counter;
    model.addListener (&counter);

    EXPECT_EQ (clock.interval, SequencerModel::idleTimerMs) << "fast at first";
    clock.run (900);
    EXPECT_EQ (clock.interval, SequencerModel::idleTimerMs) << "not before a quiet second";
    clock.run (200);
    EXPECT_EQ (clock.interval, SequencerModel::restTimerMs);

    // At rest: eight polls a second, and every poll tells the listeners.
    counter.polls = 0;
    clock.run (2000);
    EXPECT_EQ (counter.polls, 16);

    // An edit is told at once; the poll after it is fast again.
    model.setStepActive (3, true);
    clock.run (SequencerModel::restTimerMs);
    EXPECT_EQ (clock.interval, SequencerModel::idleTimerMs);
    clock.run (1500);
    EXPECT_EQ (clock.interval, SequencerModel::restTimerMs);

    // Playing keeps the fast pace for the clock's highlights, however long it plays.
    model.startSequencer();
    for (int i = 0; i < 10; ++i)
    {
        runBlocks (20);
        clock.run (300);
        EXPECT_EQ (clock.interval, SequencerModel::idleTimerMs) << i;
    }
    model.stopSequencer();
    runBlocks (2);
    clock.run (1500);
    EXPECT_EQ (clock.interval, SequencerModel::restTimerMs) << "rests again once stopped";
    model.removeListener (&counter);
}
