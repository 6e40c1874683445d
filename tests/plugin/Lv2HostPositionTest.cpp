#include <gtest/gtest.h>

#include "../../tools/lv2/Lv2HostPosition.h"

#include <vector>

// The LV2 play head's position between the host's reports: LV2 hosts send a time:Position only
// when the transport changes, so the plug-in runs the last one on.
namespace
{
using zelvora_lv2::Lv2HostPosition;
using zelvora_lv2::Lv2PositionReport;

constexpr double rate = 48000.0;
constexpr int block = 256;
constexpr double quartersPerSample = 128.0 / 60.0 / rate;

// What Ardour sends at 128 BPM in 4/4: frame, speed, bar and beats into the bar; no time:beat.
Lv2PositionReport ardour (std::int64_t frame, std::int64_t bar, double barBeat, double speed = 1.0)
{
    Lv2PositionReport r;
    r.frame = frame;
    r.speed = speed;
    r.bar = bar;
    r.barBeat = barBeat;
    r.beatUnit = 4;
    r.beatsPerBar = 4.0;
    r.beatsPerMinute = 128.0;
    return r;
}

double ppq (const Lv2HostPosition& p) { return *p.getBlockStart()->getPpqPosition(); }

TEST (Lv2HostPosition, NothingIsKnownBeforeTheHostsFirstReport)
{
    Lv2HostPosition position (rate);
    for (int b = 0; b < 3; ++b)
    {
        position.startBlock (block);
        EXPECT_FALSE (position.getBlockStart().hasValue());
    }
}

TEST (Lv2HostPosition, OneReportRunsOnExactlyAtItsTempoWhilePlayingAndStandsStillWhenStopped)
{
    // A start at bar 2, beat 2.5 (quarter note 10.5), frame 480000; then no report for an hour
    // of blocks. Each block's position is the report's plus the samples since, not a sum of steps.
    Lv2HostPosition position (rate);
    position.startBlock (block);
    position.report (0, ardour (480000, 2, 2.5));
    constexpr std::int64_t blocks = 3600 * 48000 / block;
    for (std::int64_t b = 0; b <= blocks; ++b)
    {
        if (b > 0)
            position.startBlock (block);
        if (b % 1000 != 0 && b != blocks)
            continue;
        const auto info = position.getBlockStart();
        ASSERT_TRUE (info.hasValue());
        EXPECT_TRUE (info->getIsPlaying());
        EXPECT_EQ (*info->getBpm(), 128.0);
        EXPECT_EQ (*info->getTimeInSamples(), 480000 + b * block);
        EXPECT_NEAR (*info->getPpqPosition(), 10.5 + (double) (b * block) * quartersPerSample, 1.0e-9) << "block " << b;
        const auto bars = (std::int64_t) std::floor (*info->getPpqPosition() / 4.0 + 1.0e-9);
        EXPECT_EQ (*info->getBarCount(), bars);
        EXPECT_DOUBLE_EQ (*info->getPpqPositionOfLastBarStart(), 4.0 * (double) bars);
        EXPECT_EQ (info->getTimeSignature()->numerator, 4);
    }

    // The host stops at quarter note 7: the position holds there.
    position.startBlock (block);
    position.report (0, ardour (1000000, 1, 3.0, 0.0));
    for (int b = 0; b < 10; ++b)
    {
        EXPECT_FALSE (position.getBlockStart()->getIsPlaying());
        EXPECT_DOUBLE_EQ (ppq (position), 7.0);
        EXPECT_EQ (*position.getBlockStart()->getTimeInSamples(), 1000000);
        position.startBlock (block);
    }
}

TEST (Lv2HostPosition, TheMusicalPositionComesFromWhicheverFieldsTheHostSends)
{
    struct Case
    {
        const char* what;
        Lv2PositionReport report;
        double expectedPpq;
        juce::Optional<std::int64_t> expectedBar;
    };
    auto with = [] (auto change) { Lv2PositionReport r = ardour (0, 0, 0.0); change (r); return r; };
    const std::vector<Case> cases {
        { "bar and beat in the bar (Ardour)", ardour (0, 3, 1.25), 13.25, 3 },
        { "6/8: beats are eighths", with ([] (auto& r) { r.bar = 1; r.barBeat = 3.0; r.beatsPerBar = 6.0; r.beatUnit = 8; }), 4.5, 1 },
        { "the running beat only", with ([] (auto& r) { r.bar = {}; r.barBeat = {}; r.beat = 9.5; }), 9.5, {} },
        { "a whole running beat beside the bar's beats", with ([] (auto& r) { r.bar = 2; r.barBeat = 0.75; r.beat = 8.0; }), 8.75, 2 },
    };
    for (const auto& c : cases)
    {
        Lv2HostPosition position (rate);
        position.startBlock (block);
        position.report (0, c.report);
        ASSERT_TRUE (position.getBlockStart().hasValue()) << c.what;
        EXPECT_DOUBLE_EQ (ppq (position), c.expectedPpq) << c.what;
        EXPECT_EQ (position.getBlockStart()->getBarCount(), c.expectedBar) << c.what;
    }

    // Without any musical position, there is no quarter-note position, but the frame and the
    // transport still count.
    Lv2HostPosition position (rate);
    position.startBlock (block);
    position.report (0, with ([] (auto& r) { r.bar = {}; r.barBeat = {}; r.frame = 9600; }));
    position.startBlock (block);
    EXPECT_FALSE (position.getBlockStart()->getPpqPosition().hasValue());
    EXPECT_EQ (*position.getBlockStart()->getTimeInSamples(), 9600 + block);
    EXPECT_TRUE (position.getBlockStart()->getIsPlaying());
}

TEST (Lv2HostPosition, AReportInsideABlockTakesOverFromItsFrame)
{
    // Playing from quarter 0; at frame 100 of the third block the tempo becomes 64 BPM.
    Lv2HostPosition position (rate);
    position.startBlock (block);
    position.report (0, ardour (0, 0, 0.0));
    position.startBlock (block);
    position.startBlock (block);
    const double before = ppq (position);
    EXPECT_NEAR (before, 2 * block * quartersPerSample, 1.0e-12);

    auto slower = ardour (2 * block + 100, 0, before + 100 * quartersPerSample);
    slower.beatsPerMinute = 64.0;
    position.report (100, slower);
    EXPECT_DOUBLE_EQ (ppq (position), before) << "the block's start ran on at the old tempo";
    position.startBlock (block);
    EXPECT_NEAR (ppq (position), before + 100 * quartersPerSample + (block - 100) * 64.0 / 60.0 / rate, 1.0e-6);
    EXPECT_EQ (*position.getBlockStart()->getBpm(), 64.0);
    EXPECT_EQ (*position.getBlockStart()->getTimeInSamples(), 3 * block);

    // A start inside a block after a stop: the block plays from where the start's frame puts it.
    Lv2HostPosition stopped (rate);
    stopped.startBlock (block);
    stopped.report (0, ardour (0, 1, 0.0, 0.0));
    stopped.startBlock (block);
    stopped.report (64, ardour (64, 1, 0.0));
    EXPECT_TRUE (stopped.getBlockStart()->getIsPlaying());
    EXPECT_NEAR (ppq (stopped), 4.0 - 64 * quartersPerSample, 1.0e-6);
    EXPECT_EQ (*stopped.getBlockStart()->getTimeInSamples(), 0);
}

TEST (Lv2HostPosition, AReportWithoutTempoOrMetreKeepsTheLastOnes)
{
    Lv2HostPosition position (rate);
    position.startBlock (block);
    position.report (0, ardour (0, 0, 0.0));
    auto bare = ardour (48000, 1, 0.0);
    bare.beatsPerMinute = {};
    bare.beatsPerBar = {};
    bare.beatUnit = {};
    position.startBlock (block);
    position.report (0, bare);
    position.startBlock (block);
    EXPECT_EQ (*position.getBlockStart()->getBpm(), 128.0);
    EXPECT_NEAR (ppq (position), 4.0 + block * quartersPerSample, 1.0e-9);
    EXPECT_EQ (*position.getBlockStart()->getBarCount(), 1);
}
} // namespace
