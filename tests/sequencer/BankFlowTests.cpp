// Bank looping, auto-advance and SEQ-mode bank requests.
#include "SequencerFixture.h"

namespace
{
// Splits each note number into (bank, step) as n / 32 and n % 32; note 70 becomes (2, 6).
std::vector<std::pair<int, int>> playedBankSteps (const std::vector<int>& notes)
{
    std::vector<std::pair<int, int>> out;
    for (int n : notes)
        out.push_back ({ n / 32, n % 32 });
    return out;
}
}

TEST_F (SequencerFixture, BankLoopGivesEachBankSixteenClockStepsAndRepeatsShortLoops)
{
    fillDistinctBanks ({ 16, 12, 16, 16 });
    model->setBankLoop (0, 3);
    startAtZero();
    // Steps trigger every 125 ms from 0, so 6000 ms gives triggers at 0, 125, …, 6000: 49 in all.
    clock.advanceTo (125 * 48);   // 49 triggers: the chain plus the first step of its repeat

    std::vector<std::pair<int, int>> expected;
    for (int s = 0; s < 16; ++s)
        expected.push_back ({ 0, s });
    // B loops 12 steps, so its sixteen clock steps play 0 to 11 and then 0 to 3 again.
    for (int s = 0; s < 16; ++s)
        expected.push_back ({ 1, s % 12 });
    for (int s = 0; s < 16; ++s)
        expected.push_back ({ 2, s });
    // After C, the three-bank chain starts again at A, step 0.
    expected.push_back ({ 0, 0 });

    EXPECT_EQ (playedBankSteps (noteOnNotes()), expected);
}

TEST_F (SequencerFixture, BankLoopMenuWhileStoppedSelectsTheStartBank)
{
    // While stopped, the loop menu switches to its start bank at once and writes all three loop
    // fields to the host state.
    model->setBankLoop (1, 3);
    EXPECT_EQ (model->getCurrentBank(), 1);
    EXPECT_TRUE (host.state.bankLoopEnabled);
    EXPECT_EQ (host.state.bankLoopStartBank, 1);
    EXPECT_EQ (host.state.bankLoopNumBanks, 3);

    model->startSequencer();
    model->setBankLoop (3, 2);   // while playing: no immediate switch
    EXPECT_EQ (model->getCurrentBank(), 1);
}

TEST_F (SequencerFixture, AutoAdvanceEveryTwoLoopsMovesAfterEightStepsAndWrapsToA)
{
    fillDistinctBanks ({ 4, 4, 4, 4 });
    model->switchToBank (2);
    model->setAutoAdvanceInterval (2);
    startAtZero();
    // Two loops of 4 steps give 8 steps per bank: 8 steps of C, then 8 of D, then D wraps to A at
    // the 17th trigger (2000 ms).
    clock.advanceTo (125 * 16);   // 17 triggers

    const auto played = playedBankSteps (noteOnNotes());
    ASSERT_EQ (played.size(), 17u);
    for (size_t k = 0; k < 8; ++k)
        EXPECT_EQ (played[k], std::make_pair (2, (int) k % 4));
    for (size_t k = 8; k < 16; ++k)
        EXPECT_EQ (played[k], std::make_pair (3, (int) k % 4));
    EXPECT_EQ (played[16], std::make_pair (0, 0)) << "D wraps to A";
}

TEST_F (SequencerFixture, ChoosingABankByHandKeepsTheLoopCount)
{
    fillDistinctBanks ({ 4, 4, 4, 4 });
    model->setAutoAdvanceInterval (2);
    startAtZero();
    clock.advanceTo (125 * 4);   // one loop of A done: count 1
    EXPECT_EQ (model->getLoopsSinceAdvance(), 1);

    // A switch by hand leaves the loop count at 1, so B's first loop end reaches the interval of 2
    // and moves to C.
    model->switchToBank (1);
    host.clearLogs();
    clock.advanceTo (125 * 8);   // B's first loop end is the second counted loop

    const auto played = playedBankSteps (noteOnNotes());
    // The four triggers from 625 to 1000 ms are logged after the clear; the last one is C's first
    // step.
    ASSERT_EQ (played.size(), 4u);
    EXPECT_EQ (played.back(), std::make_pair (2, 0));

    // Setting the interval, even to the same value, restarts the count at 0.
    model->setAutoAdvanceInterval (2);   // the menu resets the count
    EXPECT_EQ (model->getLoopsSinceAdvance(), 0);
}

TEST_F (SequencerFixture, ProbabilityTransitionsAdvanceOnlyAtLoopEndsAndSometimes)
{
    fillDistinctBanks ({ 2, 2, 2, 2 });
    model->setAutoAdvanceInterval (1);
    model->setTransitionProbability (0.5f);
    startAtZero();
    const int loops = 400;
    // 400 loops of 2 steps at 125 ms; at 0.5 the checks below accept 161 to 239 changes.
    clock.advanceTo (125 * 2 * loops);

    const auto played = playedBankSteps (noteOnNotes());
    int changes = 0;
    for (size_t k = 1; k < played.size(); ++k)
        if (played[k].first != played[k - 1].first)
        {
            ++changes;
            EXPECT_EQ (played[k].second, 0) << "a bank change lands on step 0";
            EXPECT_EQ (played[k].first, (played[k - 1].first + 1) % 4);
        }
    EXPECT_GT (changes, loops * 0.4);
    EXPECT_LT (changes, loops * 0.6);
}

//==============================================================================
TEST_F (SequencerFixture, SeqBankRequestWhilePlayingSwitchesAndRestartsTheCountWithoutATrigger)
{
    fillDistinctBanks();
    startAtZero();
    clock.advanceTo (125 * 5);   // step 5 of A
    host.clearLogs();

    host.requestedBank = 2;
    // At 685 ms the request is still waiting, because it is taken only on the next step tick at
    // 750 ms.
    clock.advanceTo (125 * 5 + 60);   // the timer is the step clock: the request waits for its tick
    EXPECT_TRUE (host.notes.empty());

    // The tick that takes the request is a clock step: it plays index 1 of the new bank, never 0.
    clock.advanceTo (125 * 7);
    EXPECT_EQ (model->getCurrentBank(), 2);
    // The request takes effect on the tick at 750 ms, which plays C's index 1; -1 in requestedBank
    // shows the request was consumed.
    EXPECT_EQ (playedBankSteps (noteOnNotes()), (std::vector<std::pair<int, int>> { { 2, 1 }, { 2, 2 } }));
    EXPECT_EQ (noteOnTimes(), (std::vector<juce::int64> { 750, 875 }));
    EXPECT_EQ (host.requestedBank, -1);
}

TEST_F (SequencerFixture, SeqBankRequestWhileStoppedStartsThatBank)
{
    fillDistinctBanks();
    // In SEQ mode a request made while stopped starts playback from the start of that bank.
    host.mode = SequencerHost::seqMode;
    host.requestedBank = 3;
    clock.advanceTo (20);
    EXPECT_TRUE (model->isPlaying());
    EXPECT_EQ (playedBankSteps (noteOnNotes()), (std::vector<std::pair<int, int>> { { 3, 0 } }))
        << "the starting tick must not also advance to step 1";
    clock.advanceTo (20 + 125);
    EXPECT_EQ (playedBankSteps (noteOnNotes()), (std::vector<std::pair<int, int>> { { 3, 0 }, { 3, 1 } }));
}

TEST_F (SequencerFixture, SeqRequestsAreIgnoredInFreeModeAndOutOfRangeBanksAreNoRequest)
{
    fillDistinctBanks();
    host.requestedBank = 1;
    // In free mode the request has no effect while stopped.
    clock.advanceTo (40);
    EXPECT_FALSE (model->isPlaying());

    host.mode = SequencerHost::seqMode;
    // Bank 7 lies beyond the four banks, so nothing starts.
    host.requestedBank = 7;
    clock.advanceTo (80);
    EXPECT_FALSE (model->isPlaying());
}

TEST_F (SequencerFixture, SeqStopRequestStopsPlayback)
{
    setAllSteps (40);
    startAtZero();
    host.seqStopRequest = true;
    clock.advanceTo (125);
    // After stopping, no notes are left held.
    EXPECT_FALSE (model->isPlaying());
    EXPECT_TRUE (host.held.empty());
}
