#include <gtest/gtest.h>

#include "sequencer/StepPlayer.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

// The step grid against scripted hosts: steps on the same sample as the host's own notes under
// latency compensation, a position rounded to the host's ticks, step lengths that are not a
// whole number of samples over long runs, and jumps, loops and joins with a short loop.
namespace
{
constexpr int latency = 144;   // the limiter's look-ahead at 48 kHz

// A host's transport as the plug-in sees it.
struct Host
{
    double rate = 48000.0;
    double bpm = 128.0;
    double startPpq = 0.0;        // where the transport started (a jump moves it)
    int latency = 0;              // the plug-in's, as the host knows it
    bool reportsShifted = false;  // its reported position already runs ahead by the latency
    double tick = 0.0;            // it rounds the position to this many quarter notes (0: exact)
    bool reportsLoop = false;
    bool looping = false;
    double loopStart = 0.0, loopEnd = 0.0;

    double ppqPerSample() const { return bpm / 60.0 / rate; }

    // The musical position `s` samples after the start.
    double positionAt (juce::int64 s) const
    {
        double q = startPpq + (double) s * ppqPerSample();
        if (looping && startPpq < loopEnd && q >= loopEnd)
            q = loopStart + std::fmod (q - loopStart, loopEnd - loopStart);
        return q;
    }

    double reportedAt (juce::int64 s) const
    {
        const double q = positionAt (s + (reportsShifted ? latency : 0));
        return tick > 0.0 ? std::round (q / tick) * tick : q;
    }

    // Samples from `s` to the next sample where the transport wraps to the loop's start; hosts
    // end a block there.
    juce::int64 samplesToWrap (juce::int64 s) const
    {
        if (! looping || startPpq >= loopEnd)
            return std::numeric_limits<juce::int64>::max();
        const auto first = (juce::int64) std::llround ((loopEnd - startPpq) / ppqPerSample());
        const auto length = (juce::int64) std::llround ((loopEnd - loopStart) / ppqPerSample());
        juce::int64 wrap = first;
        while (wrap <= s)
            wrap += length;
        return wrap - s;
    }

    // Where a host that compensates the latency puts its own note of position q (no loop):
    // that much before the position's sample.
    juce::int64 hostNoteSample (double q) const
    {
        return (juce::int64) std::llround ((q - startPpq) / ppqPerSample()) - latency;
    }
};

struct Played
{
    juce::int64 sample;
    int note;
};

class HostGrid : public ::testing::Test
{
protected:
    void SetUp() override { reset(); }

    void reset()
    {
        player = std::make_unique<StepPlayer>();
        player->prepare (host.rate);
        player->seedRandom (3);
        pattern = {};
        pattern.seqMode = true;
        pattern.dawSync = true;
        pattern.bpm = 120.0;
        pattern.noteDivision = 2;   // "1/16"
        for (int i = 0; i < numSeqSteps; ++i)
        {
            auto& s = pattern.banks[0][(size_t) i];
            s.active = true;
            s.note = 40 + i;
            s.velocity = 100;
        }
        player->publish (pattern);
        played.clear();
        now = 0;
    }

    // Plays `total` samples in blocks cycling through `blocks`; `beforeBlock` may move the
    // host at a block's first sample.
    void play (juce::int64 total, std::vector<int> blocks, std::function<void (juce::int64)> beforeBlock = nullptr)
    {
        std::vector<PlayedNote> notes (4096);
        size_t b = 0;
        for (const auto end = now + total; now < end;)
        {
            if (beforeBlock)
                beforeBlock (now);
            PlayerTiming t;
            t.numSamples = (int) std::min ({ (juce::int64) blocks[b++ % blocks.size()], end - now, host.samplesToWrap (now) });
            t.sampleRate = host.rate;
            t.hasHostTempo = true;
            t.hostBpm = host.bpm;
            t.hasHostPosition = true;
            t.hostPpq = host.reportedAt (now);
            t.hostPlaying = hostPlaying;
            t.latencySamples = host.latency;
            t.hostLooping = host.reportsLoop && host.looping;
            t.loopStartPpq = host.loopStart;
            t.loopEndPpq = host.loopEnd;
            events.clear();
            player->process (t, events);
            for (int got; (got = player->readNotes (notes.data(), (int) notes.size())) > 0;)
                for (int i = 0; i < got; ++i)
                    if (notes[(size_t) i].isNoteOn)
                        played.push_back ({ notes[(size_t) i].sample, notes[(size_t) i].note });
            now += t.numSamples;
        }
    }

    Host host;
    bool hostPlaying = true;
    std::unique_ptr<StepPlayer> player;
    PlayerPattern pattern;
    PlayerEvents events;
    std::vector<Played> played;
    juce::int64 now = 0;
};

TEST_F (HostGrid, StepsSoundWithTheHostsOwnNotesUnderLatencyCompensation)
{
    // Two ways hosts compensate: send their notes early and report the position unshifted
    // (switch on), or report a position already shifted (switch off). Either way step k starts
    // on the sample of the host's own note for its beat, for 256 steps, at any block size.
    struct Model
    {
        const char* name;
        bool reportsShifted, align;
    };
    constexpr juce::int64 stepSamples = 5625;   // "1/16" at 128 BPM
    for (const Model m : { Model { "sends early, reports unshifted", false, true },
                           Model { "reports the shifted position", true, false } })
        for (const int block : { 64, 333, 2048 })
        {
            host = {};
            host.latency = latency;
            host.reportsShifted = m.reportsShifted;
            reset();
            pattern.alignWithHostLatency = m.align;
            player->publish (pattern);
            play (256 * stepSamples, { block });

            // Early by the latency, the 257th step falls inside the run too.
            ASSERT_EQ (played.size(), 257u) << m.name << ", blocks of " << block;
            // The step on beat 1 is passed by less than the latency when the transport starts: at once.
            EXPECT_EQ (played[0].sample, 0) << m.name;
            for (size_t k = 1; k < played.size(); ++k)
            {
                ASSERT_EQ (played[k].sample, host.hostNoteSample ((double) k * 0.25)) << m.name << ", blocks of " << block << ", step " << k;
                ASSERT_EQ (played[k].note, 40 + (int) (k % 16)) << m.name << ", step " << k;
            }
        }
}

TEST_F (HostGrid, WithTheSwitchOffOrTheInternalClockNothingShifts)
{
    // Switch off with a host that reports its position unshifted: the steps sit on its beats.
    host.latency = latency;
    pattern.alignWithHostLatency = false;
    player->publish (pattern);
    play (16 * 5625, { 256 });
    ASSERT_EQ (played.size(), 16u);
    for (size_t k = 0; k < played.size(); ++k)
        EXPECT_EQ (played[k].sample, (juce::int64) k * 5625) << k;

    // "DAW" off: the sequencer's own clock at its own tempo, whatever the latency.
    reset();
    pattern.dawSync = false;
    player->publish (pattern);
    player->send (StepPlayer::Command::start);
    play (16 * 6000, { 256 });
    ASSERT_EQ (played.size(), 16u);
    for (size_t k = 0; k < played.size(); ++k)
        EXPECT_EQ (played[k].sample, (juce::int64) k * 6000) << k;
}

TEST_F (HostGrid, APositionRoundedToTheHostsTicksPlaysEveryStepAtExactlyItsDistance)
{
    // Ardour rounds the beat position to 1/1920 of a beat (11.7 samples at 128 BPM). Each step
    // placed from the rounded position would wobble by up to 6 samples.
    struct Case
    {
        const char* name;
        double rate, bpm;
        int division;
        double stepSamples;
    };
    for (const Case c : { Case { "48 kHz, 128 BPM, 1/16", 48000.0, 128.0, 2, 5625.0 },
                          Case { "44.1 kHz, 137 BPM, 1/16T", 44100.0, 137.0, 5, 441000.0 / 137.0 } })
    {
        host = {};
        host.rate = c.rate;
        host.bpm = c.bpm;
        host.tick = 1.0 / 1920.0;
        host.startPpq = 0.37;
        reset();
        pattern.noteDivision = c.division;
        player->publish (pattern);
        play ((juce::int64) (256 * c.stepSamples), { 333 });

        ASSERT_GE (played.size(), 255u) << c.name;
        for (size_t k = 1; k < played.size(); ++k)
            ASSERT_NEAR ((double) (played[k].sample - played[0].sample), (double) k * c.stepSamples, 1.0 - 1.0e-9)
                << c.name << ", step " << k;
        // The grid itself is the host's, within its rounding.
        const double factor = c.division == 2 ? 0.25 : 1.0 / 6.0;
        const double firstStep = std::ceil (0.37 / factor) * factor;
        EXPECT_NEAR ((double) played[0].sample, (firstStep - 0.37) / host.ppqPerSample(), 6.0) << c.name;
    }
}

TEST_F (HostGrid, ARealJumpOfAQuarterBeatRealignsAtTheNextStep)
{
    host.tick = 1.0 / 1920.0;
    constexpr juce::int64 jumpAt = 100 * 5625 + 1000;
    play (200 * 5625, { 333 }, [this] (juce::int64 s) {
        if (s >= jumpAt && host.startPpq == 0.0)
            host.startPpq = 0.25;   // the transport moves a quarter beat on
    });

    size_t firstAfter = 0;
    while (played[firstAfter].sample < jumpAt - 333)
        ++firstAfter;
    // Before the jump: every step exactly 5625 apart from the first.
    for (size_t k = 0; k < firstAfter; ++k)
        ASSERT_EQ (played[k].sample, (juce::int64) k * 5625) << k;
    // After it, the steps sit on the moved grid (within the host's rounding) and keep their
    // distance, and the pattern follows the position.
    const double ppqPerSample = host.ppqPerSample();
    const auto& first = played[firstAfter + 1];
    const double position = host.positionAt (first.sample);
    EXPECT_NEAR (position, std::round (position * 4.0) / 4.0, 6.0 * ppqPerSample);
    EXPECT_EQ (first.note, 40 + (int) std::lround (position * 4.0) % 16);
    for (size_t k = firstAfter + 1; k < played.size(); ++k)
        ASSERT_EQ (played[k].sample - first.sample, (juce::int64) (k - firstAfter - 1) * 5625) << k;
}

TEST_F (HostGrid, FractionalStepLengthsStayOnTheirExactSamplesForTenMinutes)
{
    // 44.1 kHz at 137 BPM, "1/16T": a step is 441000/137 = 3218.978.. samples. Step k sounds
    // on the first sample at or after k x that, late steps included.
    constexpr juce::int64 total = 10 * 60 * 44100;
    for (const bool followHost : { false, true })
    {
        host = {};
        host.rate = 44100.0;
        host.bpm = 137.0;
        reset();
        pattern.noteDivision = 5;
        pattern.bpm = 137.0;
        pattern.dawSync = followHost;
        player->publish (pattern);
        if (! followHost)
            player->send (StepPlayer::Command::start);
        play (total, { 512, 333 });

        const auto expectedSteps = (size_t) ((total * 137 - 1) / 441000 + 1);
        ASSERT_EQ (played.size(), expectedSteps) << (followHost ? "host grid" : "own clock");
        for (size_t k = 0; k < played.size(); ++k)
            ASSERT_EQ (played[k].sample, ((juce::int64) k * 441000 + 136) / 137)
                << (followHost ? "host grid" : "own clock") << ", step " << k;
    }
}

TEST_F (HostGrid, DawOnWhilePlayingJoinsTheHostsGridWithoutALongGap)
{
    // The sequence plays on its own 120 BPM (6000 samples a step) while the host plays at 128
    // (5625) with the plug-in's latency; "DAW" goes on at the host's beat 5.3, and at later
    // moments, so that host steps fall anywhere in the block of the last step of its own.
    for (const int block : { 64, 333, 2048 })
    {
        for (double beat = 5.3; beat < 13.0; beat += 0.45)
        {
            host = {};
            host.latency = latency;
            reset();
            pattern.dawSync = false;
            player->publish (pattern);
            player->send (StepPlayer::Command::start);
            const auto switchAt = (juce::int64) ((beat - 1.0) / host.ppqPerSample());
            play (switchAt, { block });
            const auto before = played.size();
            pattern.dawSync = true;
            player->publish (pattern);
            play (8 * 22500, { block });

            ASSERT_GT (played.size(), before + 8) << block;
            for (size_t k = 1; k < played.size(); ++k)
                ASSERT_LE (played[k].sample - played[k - 1].sample, 6000) << "beat " << beat << ", blocks of " << block << ", step " << k;
            // Joined: the last steps sit on the host's sixteenths, early by the latency.
            for (size_t k = played.size() - 4; k < played.size(); ++k)
            {
                const double position = (double) (played[k].sample + latency) * host.ppqPerSample();
                EXPECT_NEAR (position * 4.0, std::round (position * 4.0), 1.0e-6) << "blocks of " << block << ", step " << k;
                EXPECT_EQ (played[k].note, 40 + (int) std::lround (position * 4.0) % 16) << "blocks of " << block;
            }
        }
    }
}

TEST_F (HostGrid, TurningTheSwitchWhilePlayingNeitherLosesNorRepeatsAStep)
{
    // The switch moves the grid by the latency; a step that the move puts just behind the
    // block's start still plays, at once, and none plays twice. Tried at moments all through a
    // step, with blocks of 64.
    for (const bool turnOn : { true, false })
        for (juce::int64 at = 3 * 5625 - 400; at < 4 * 5625; at += 97)
        {
            host = {};
            host.latency = latency;
            reset();
            pattern.alignWithHostLatency = ! turnOn;
            player->publish (pattern);
            play (at, { 64 });
            pattern.alignWithHostLatency = turnOn;
            player->publish (pattern);
            play (12 * 5625 - now, { 64 });

            ASSERT_GE (played.size(), 12u) << at;
            for (size_t k = 0; k < 12; ++k)
                ASSERT_EQ (played[k].note, 40 + (int) k) << (turnOn ? "on" : "off") << " at " << at << ", step " << k;
            for (size_t k = 1; k < played.size(); ++k)
                ASSERT_GT (played[k].sample, played[k - 1].sample) << at;
            // From the switch on, the steps sit where the new setting puts them.
            const auto& last = played[11];
            EXPECT_EQ (last.sample, 11 * 5625 - (turnOn ? latency : 0)) << at;
        }
}

TEST_F (HostGrid, JumpsLoopsAndJoinsFollowTheGridWithASixStepLoop)
{
    // Each case: where the host starts and what it does; then the steps expected, as grid
    // positions (sixteenths from beat 1) at their samples; each plays index position mod 6.
    constexpr juce::int64 stepSamples = 5625;
    struct Case
    {
        const char* name;
        double startPpq;
        int hostLatency;
        bool reportsLoop;
        double loopStart, loopEnd;
        double jumpTo;   // position the transport jumps to at sample 8 x stepSamples + 100 (< 0: none)
        std::vector<std::pair<juce::int64, int>> expected;   // sample, grid position
    };
    const juce::int64 jumpAt = 8 * stepSamples + 100;
    const std::vector<Case> cases {
        // Joining at beat 5.3 (position 1.3): first the step of position 1.5, grid 6.
        { "join mid-bar", 1.3, 0, false, 0, 0, -1.0,
          { { (juce::int64) std::llround (0.2 * 22500), 6 }, { (juce::int64) std::llround (0.45 * 22500), 7 } } },
        // A jump forward to position 9.0 (grid 36) just after a step.
        { "jump", 0.0, 0, false, 0, 0, 9.0,
          { { 7 * stepSamples, 7 }, { 8 * stepSamples, 8 }, { jumpAt, 36 }, { jumpAt + stepSamples, 37 } } },
        // A one-bar loop (16 steps) that the host reports, with latency: the loop's start sounds
        // early by the latency, as the host's own notes do, with the loop's first index.
        { "reported loop, latency", 0.0, latency, true, 0.0, 4.0, -1.0,
          { { 15 * stepSamples - latency, 15 }, { 16 * stepSamples - latency, 0 }, { 17 * stepSamples - latency, 1 } } },
        // The same loop from a host that does not report it: it wraps its position.
        { "unreported loop", 0.0, 0, false, 0.0, 4.0, -1.0,
          { { 15 * stepSamples, 15 }, { 16 * stepSamples, 0 }, { 17 * stepSamples, 1 } } },
    };

    for (const auto& c : cases)
    {
        host = {};
        host.startPpq = c.startPpq;
        host.latency = c.hostLatency;
        host.reportsLoop = c.reportsLoop;
        host.looping = c.loopEnd > c.loopStart;
        host.loopStart = c.loopStart;
        host.loopEnd = c.loopEnd;
        reset();
        pattern.loopLengths[0] = 6;
        player->publish (pattern);
        if (c.jumpTo >= 0.0)
        {
            play (jumpAt, { 333 });
            host.startPpq = c.jumpTo - (double) jumpAt * host.ppqPerSample();
        }
        play (20 * stepSamples - now, { 333 });

        for (const auto& [sample, grid] : c.expected)
        {
            const auto it = std::find_if (played.begin(), played.end(), [s = sample] (const Played& p) { return p.sample == s; });
            ASSERT_NE (it, played.end()) << c.name << ": nothing at sample " << sample;
            EXPECT_EQ (it->note, 40 + grid % 6) << c.name << " at sample " << sample;
        }
        // Never two steps on one sample (a loop or jump replaying a step).
        for (size_t k = 1; k < played.size(); ++k)
            EXPECT_LT (played[k - 1].sample, played[k].sample) << c.name;
    }
}
}
