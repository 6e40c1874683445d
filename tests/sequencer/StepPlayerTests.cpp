#include <gtest/gtest.h>

#include "sequencer/StepPlayer.h"

#include <functional>
#include <vector>

// The audio-thread step player on its own: a pattern handed over as the model would, blocks
// run as a host would, and what it emits read back with its sample offsets.
namespace
{
constexpr double rate = 48000.0;
constexpr int block = 256;

class StepPlayerTest : public ::testing::Test
{
protected:
    struct Emitted
    {
        juce::int64 sample;
        PlayerEvents::Event event;
    };

    void SetUp() override
    {
        player.prepare (rate);
        player.seedRandom (7);
        pattern.bpm = 120.0;
        pattern.seqMode = true;
    }

    PlayerStep& step (int i, int bank = 0) { return pattern.banks[(size_t) bank][(size_t) i]; }
    void activate (int i, int note, int bank = 0)
    {
        step (i, bank).active = true;
        step (i, bank).note = note;
        step (i, bank).velocity = 100;
    }

    // Runs blocks until `until` samples have passed; each block's events are kept.
    void run (juce::int64 until, std::function<void (PlayerTiming&)> perBlock = nullptr)
    {
        while (now < until)
        {
            PlayerTiming t;
            t.numSamples = (int) std::min<juce::int64> (block, until - now);
            t.sampleRate = rate;
            t.midiDelayAmount = midiDelay;
            if (perBlock)
                perBlock (t);
            events.clear();
            player.process (t, events);
            for (int i = 0; i < events.numEvents; ++i)
                emitted.push_back ({ now + events.events[(size_t) i].offset, events.events[(size_t) i] });
            now += t.numSamples;
        }
    }

    std::vector<juce::int64> times (PlayerEvents::Type type, int note = -1) const
    {
        std::vector<juce::int64> out;
        for (const auto& e : emitted)
            if (e.event.type == type && (note < 0 || e.event.note == note))
                out.push_back (e.sample);
        return out;
    }

    std::vector<StepReport> reports()
    {
        std::vector<StepReport> r (1024);
        r.resize ((size_t) player.readReports (r.data(), (int) r.size()));
        return r;
    }

    StepPlayer player;
    PlayerPattern pattern;
    PlayerEvents events;
    std::vector<Emitted> emitted;
    juce::int64 now = 0;
    float midiDelay = 0.0f;
};

TEST_F (StepPlayerTest, RampsMoveTheirNoteEveryFifteenMillisecondsFromStartToEnd)
{
    // Release ramp 0 -> 100 % over the whole step distance: two steps apart at 120 BPM is
    // 250 ms, so 16 intervals of 15 ms (17 values, 720 samples apart).
    activate (0, 40);
    activate (2, 41);
    step (0).ramps[StepRamp::release] = { 0, 100, 1.0f, true };
    step (0).ramps[StepRamp::pan] = { 0, 100, 0.5f, true };   // pan over 125 ms: 8 intervals, -1 .. +1
    player.publish (pattern);
    player.send (StepPlayer::Command::start);
    run (12000);

    std::vector<std::pair<juce::int64, float>> release, pan;
    for (const auto& e : emitted)
        if (e.event.type == PlayerEvents::Type::shapeField && e.event.note == 40)
            (e.event.field == 3 ? release : pan).push_back ({ e.sample, e.event.values[0] });

    ASSERT_EQ (release.size(), 17u);
    for (size_t i = 0; i < release.size(); ++i)
    {
        EXPECT_EQ (release[i].first, (juce::int64) i * 720) << i;
        EXPECT_NEAR (release[i].second, (float) i / 16.0f, 1.0e-6f) << i;
    }
    ASSERT_EQ (pan.size(), 9u);
    EXPECT_NEAR (pan.front().second, 0.0f, 1.0e-6f);   // bipolar -1 as a normalised value
    EXPECT_NEAR (pan.back().second, 1.0f, 1.0e-6f);
    EXPECT_EQ (pan.back().first, 8 * 720);
}

TEST_F (StepPlayerTest, ARampShorterThanOneIntervalSendsNothing)
{
    // Step distance 1 at 120 BPM is 125 ms; a 0.25 duration gives 31 ms (two intervals), but
    // at 300 BPM a sixteenth is 50 ms and 0.25 of it is 12 ms: no ramp.
    pattern.bpm = 300.0;
    activate (0, 40);
    activate (1, 41);
    step (0).ramps[StepRamp::attack] = { 10, 90, 0.25f, true };
    player.publish (pattern);
    player.send (StepPlayer::Command::start);
    run (4000);
    EXPECT_TRUE (times (PlayerEvents::Type::shapeField).empty());
    EXPECT_FALSE (times (PlayerEvents::Type::shape, 40).empty());
}

TEST_F (StepPlayerTest, MidiClockTicksCountAtTheirSamples)
{
    // Six clocks a sixteenth; Start then six clocks play index 1 first, at the sixth clock.
    pattern.midiSync = true;
    for (int i = 0; i < 4; ++i)
        activate (i, 50 + i);
    player.publish (pattern);

    int tick = 0;
    run (block * 8, [&] (PlayerTiming& t) {
        if (now == 0)
            t.midiStartAt = 0;
        // Two clocks inside every block, at offsets 10 and 200: a flag would merge them.
        for (const int offset : { 10, 200 })
            if (tick < 12)
            {
                t.clockTicks[(size_t) t.numClockTicks++] = offset;
                ++tick;
            }
    });

    const auto ons = times (PlayerEvents::Type::noteOn);
    ASSERT_EQ (ons.size(), 2u);
    EXPECT_EQ (ons[0], 2 * block + 200);   // the sixth clock
    EXPECT_EQ (ons[1], 5 * block + 200);   // the twelfth
    std::vector<int> notes;
    for (const auto& e : emitted)
        if (e.event.type == PlayerEvents::Type::noteOn)
            notes.push_back (e.event.note);
    EXPECT_EQ (notes, (std::vector<int> { 51, 52 }));
}

TEST_F (StepPlayerTest, EditsTakeEffectAtTheNextStepAndNotBefore)
{
    activate (0, 40);
    activate (1, 41);
    player.publish (pattern);
    player.send (StepPlayer::Command::start);
    run (3000);   // step 1 comes at 6000

    step (1).note = 47;
    player.publish (pattern);
    run (7000);
    std::vector<int> notes;
    for (const auto& e : emitted)
        if (e.event.type == PlayerEvents::Type::noteOn)
            notes.push_back (e.event.note);
    EXPECT_EQ (notes, (std::vector<int> { 40, 47 }));
    EXPECT_EQ (times (PlayerEvents::Type::noteOn, 47), (std::vector<juce::int64> { 6000 }));
}

TEST_F (StepPlayerTest, StoppingDropsPendingRepeatsAndReleasesHeldNotes)
{
    activate (0, 40);
    step (0).behaviour = StepBehaviour::stutter;
    step (0).stutterCount = 4;   // repeats at 0, 31, 62, 93 ms
    midiDelay = 100.0f;
    player.publish (pattern);
    player.send (StepPlayer::Command::start);
    run (1000);   // the first repeat sounds
    player.send (StepPlayer::Command::stop);
    run (48000);

    EXPECT_EQ (times (PlayerEvents::Type::noteOn).size(), 1u);
    EXPECT_EQ (times (PlayerEvents::Type::noteOff).size(), 1u);
    EXPECT_EQ (times (PlayerEvents::Type::noteOff)[0], 1000);   // at the start of the block after the stop
    EXPECT_TRUE (player.isSilent());
}

TEST_F (StepPlayerTest, BankRequestsAndAutoAdvanceFollowTheirRules)
{
    for (int b = 0; b < numSeqBanks; ++b)
    {
        activate (0, 40 + 10 * b, b);
        pattern.loopLengths[(size_t) b] = 2;
    }
    pattern.autoAdvanceInterval = 1;
    player.publish (pattern);

    // A host note picks bank C and starts there.
    player.requestBank (2, 100);
    run (6000 * 6);
    std::vector<int> notes;
    for (const auto& e : emitted)
        if (e.event.type == PlayerEvents::Type::noteOn)
            notes.push_back (e.event.note);
    // Two-step loops advancing every loop: C, D, A.
    EXPECT_EQ (notes, (std::vector<int> { 60, 70, 40 }));
    EXPECT_EQ (times (PlayerEvents::Type::noteOn)[0], 100);
    EXPECT_EQ (player.getCurrentBank(), 0);
}

TEST_F (StepPlayerTest, RecorderCountsInWithClicksOnEveryFourthStepThenRecordsAndStops)
{
    for (int i = 0; i < numSeqSteps; ++i)
        activate (i, 40);
    player.publish (pattern);
    player.send (StepPlayer::Command::startCountIn);
    run (6000 * 34);

    // Sixteen counted steps at 125 ms: clicks on the 1st, 5th, 9th and 13th, no notes.
    EXPECT_EQ (times (PlayerEvents::Type::click), (std::vector<juce::int64> { 0, 24000, 48000, 72000 }));
    const auto ons = times (PlayerEvents::Type::noteOn);
    ASSERT_EQ (ons.size(), 16u);
    EXPECT_EQ (ons.front(), 16 * 6000);
    // The sixteenth recorded step ends the take; the sequencer stops 50 ms later.
    EXPECT_FALSE (player.isPlaying());
    int recorded = 0;
    bool finished = false;
    for (const auto& r : reports())
    {
        recorded += r.kind == StepReport::Kind::recorded ? 1 : 0;
        finished = finished || r.kind == StepReport::Kind::recordingFinished;
    }
    EXPECT_EQ (recorded, 16);
    EXPECT_TRUE (finished);
}
}
