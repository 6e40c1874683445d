// MIDI delay echoes and per-step parameter ramps.
#include "SequencerFixture.h"
#include <cmath>

namespace
{
// Counts the events of one type, so a test can check that each echo note-on has a matching
// note-off.
int countOf (const std::vector<StepEvent>& events, StepEvent::Type type)
{
    int n = 0;
    for (const auto& e : events)
        n += e.type == type ? 1 : 0;
    return n;
}
}

struct EchoCountCase
{
    float amount;
    float velocity;
    int echoes;
};

class EchoCountTest : public ::testing::TestWithParam<EchoCountCase>
{
};

TEST_P (EchoCountTest, AmountAndVelocitySetTheNumberOfEchoes)
{
    const auto c = GetParam();
    std::vector<StepEvent> events;
    // Echoes are planned for note 60 at 120 BPM. Only the echo amount and the first velocity
    // differ between cases.
    StepEventPlanner::appendEchoes (events, 60, c.velocity, 120.0, c.amount);
    EXPECT_EQ (countOf (events, StepEvent::Type::noteOn), c.echoes);
    EXPECT_EQ (countOf (events, StepEvent::Type::noteOff), c.echoes);
}

INSTANTIATE_TEST_SUITE_P (Amounts, EchoCountTest,
                          ::testing::Values (EchoCountCase { 0.0f, 1.0f, 0 }, EchoCountCase { 0.1f, 1.0f, 0 },
                                             EchoCountCase { 0.2f, 1.0f, 1 }, EchoCountCase { 33.4f, 1.0f, 2 },
                                             EchoCountCase { 100.0f, 1.0f, 6 }, EchoCountCase { 100.0f, 0.1f, 3 },
                                             EchoCountCase { 100.0f, 0.0f, 0 }));

TEST_F (SequencerFixture, EchoesFollowTheStepSixtyTwoMsApartAndFadeBy065)
{
    setStep (0, 45);
    host.setPlain ("midiDelay", 100.0f);
    startAtZero();
    clock.advanceTo (1000);

    std::vector<FakeSequencerHost::NoteRecord> echoes;
    // Skipping time 0 drops the step's own note-on, which leaves only the echoes.
    for (const auto& n : host.notes)
        if (n.timeMs > 0 && n.on)
            echoes.push_back (n);
    ASSERT_EQ (echoes.size(), 6u);
    for (size_t k = 0; k < echoes.size(); ++k)
    {
        // The k-th echo starts at 62·k ms and has velocity 0.65^k. For example, the third echo
        // starts at 186 ms with velocity 0.274625.
        EXPECT_EQ (echoes[k].timeMs, 62 * (juce::int64) (k + 1));
        EXPECT_NEAR (echoes[k].velocity, std::pow (0.65, (double) k + 1.0), 1.0e-5);
        EXPECT_EQ (echoes[k].note, 45);
        EXPECT_EQ (echoes[k].channel, 16);
    }

    // An echo starting at 62·k ms ends at 62·k + 50. The first ends at 112, and 112 % 62 = 50. The
    // 100 ms bound leaves out the earlier note-offs.
    for (const auto& n : host.notes)   // every echo ends 50 ms after it starts
        if (! n.on && n.timeMs > 100)
            EXPECT_EQ (n.timeMs % 62, 50) << n.timeMs;
}

TEST_F (SequencerFixture, SkipAndInactiveStepsMakeNoEchoes)
{
    setStep (0, 45, StepBehaviour::skip);
    host.setPlain ("midiDelay", 100.0f);
    startAtZero();
    // 1999 ms covers all sixteen 125 ms steps, stopping just before step 0 comes round again.
    clock.advanceTo (125 * 16 - 1);
    EXPECT_TRUE (host.notes.empty());
}

TEST_F (SequencerFixture, StutterStepsEchoTheirNote)
{
    setStep (0, 45, StepBehaviour::stutter);
    model->setStepStutter (0, 2);
    host.setPlain ("midiDelay", 20.0f);   // one echo
    startAtZero();
    clock.advanceTo (124);
    // The stutter's repeat and the single echo both start at 62 ms, so two note-ons share that
    // time.
    EXPECT_EQ (noteOnTimes(), (std::vector<juce::int64> { 0, 62, 62 }));
}

//==============================================================================
TEST (StepRamps, EventsEveryFifteenMsAcrossTheRampedFraction)
{
    std::vector<StepEvent> events;
    // Over a 125 ms span, 125 / 15 gives 8 whole intervals. That makes 9 events at 0, 15, …, 120
    // ms, and the value climbs by 1/8 from 0 to 1.
    StepEventPlanner::appendRamp (events, { 0, 100, 1.0f, true }, "ampAttack", false, 125);
    ASSERT_EQ (events.size(), 9u);   // 125 / 15 = 8 intervals
    for (size_t i = 0; i < events.size(); ++i)
    {
        EXPECT_EQ (events[i].timeMs, 15 * (int) i);
        EXPECT_FLOAT_EQ (events[i].value, (float) i / 8.0f);
        EXPECT_EQ (events[i].parameterId, "ampAttack");
    }

    events.clear();
    // The third field scales the span: 0.5 of 250 ms is 125 ms, which again gives 8 intervals.
    // With the bipolar flag set, start 0 and end 100 map onto the full pan range, so the middle
    // event sits at 0.5.
    StepEventPlanner::appendRamp (events, { 0, 100, 0.5f, true }, "modPan", true, 250);
    ASSERT_EQ (events.size(), 9u);
    EXPECT_FLOAT_EQ (events.front().value, 0.0f) << "pan -1 maps to 0";
    EXPECT_FLOAT_EQ (events.back().value, 1.0f);
    EXPECT_FLOAT_EQ (events[4].value, 0.5f);
}

TEST (StepRamps, NothingBelowFifteenMs)
{
    std::vector<StepEvent> events;
    // 0.25 of 40 ms is 10 ms and 14 ms is also shorter than one 15 ms interval, so neither call
    // adds an event.
    StepEventPlanner::appendRamp (events, { 0, 100, 0.25f, true }, "ampDecay", false, 40);
    StepEventPlanner::appendRamp (events, { 0, 100, 1.0f, true }, "ampDecay", false, 14);
    EXPECT_TRUE (events.empty());
    // Exactly 15 ms gives one interval, which yields a start event and an end event.
    StepEventPlanner::appendRamp (events, { 0, 100, 1.0f, true }, "ampDecay", false, 15);
    EXPECT_EQ (events.size(), 2u);
}

TEST_F (SequencerFixture, RampSpansTheDistanceToTheNextPlayedStepAndReplacesTheFixedValue)
{
    setStep (0, 40);
    setStep (2, 40, StepBehaviour::skip);   // Skip does not count for the ramp's span
    setStep (3, 40);
    model->setStepRamp (0, StepRamp::sustain, { 20, 80, 1.0f, true });
    startAtZero();
    // Step 1 is not set and step 2 is a Skip, so the ramp from step 0 spans the full 375 ms up to
    // step 3.
    clock.advanceTo (375);

    // Step 2 (active, Skip) writes its fixed value at 250 ms and step 3 at 375 ms, after the
    // ramp's last event.
    auto writes = host.writesOf ("ampSustain");
    // The 28 writes are 26 ramp events, plus step 2's fixed write at 250 ms and step 3's fixed
    // write at 375 ms.
    ASSERT_EQ (writes.size(), 28u);
    std::vector<FakeSequencerHost::ParamWrite> ramp;
    for (const auto& w : writes)
        if (w.timeMs != 250)
            ramp.push_back (w);
    // The ramp's last event and step 3's fixed write share 375 ms. The fixed write comes last, so
    // pop_back removes it.
    ramp.pop_back();

    ASSERT_EQ (ramp.size(), 26u) << "375 ms / 15 = 25 intervals";
    for (size_t i = 0; i < ramp.size(); ++i)
    {
        EXPECT_EQ (ramp[i].timeMs, 15 * (juce::int64) i);
        // The value runs from 20% to 80% of the range: 0.2 at i = 0 and 0.8 at i = 25.
        EXPECT_NEAR (ramp[i].normalised, 0.2f + 0.6f * (float) i / 25.0f, 1.0e-5f);
    }
}

TEST_F (SequencerFixture, RampEventsStopWithTheSequencer)
{
    setStep (0, 40);
    model->setStepRamp (0, StepRamp::pan, { 0, 100, 1.0f, true });
    startAtZero();
    clock.advanceTo (40);
    model->stopSequencer();
    // The count is taken right after the stop. Any write added after that would have come from a
    // ramp event planned before the stop.
    const auto count = host.writesOf ("modPan").size();
    clock.advanceTo (4000);
    EXPECT_EQ (host.writesOf ("modPan").size(), count);
}
