#include "master/HealthMonitor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

// The spike rule on real bass material: block peaks of a low note swing with its waveform, and
// none of that may read as a spike; clicks and short bursts must.
namespace
{
constexpr double sampleRate = 44100.0;
constexpr double twoPi = 6.283185307179586;

enum class Wave { saw, square };
enum class Playing { staccato, legato, pluck };

struct Result
{
    int score, lowest, spikes, heavy, clips;
};

// Grades a signal block by block, as the processor does, with the block lengths on the signal.
Result grade (const std::vector<float>& signal, int blockSize, float limiterGain = 1.0f)
{
    HealthMonitor monitor (juce::File(), false);
    monitor.prepare (sampleRate);
    for (size_t start = 0; start < signal.size(); start += (size_t) blockSize)
    {
        const size_t end = std::min (signal.size(), start + (size_t) blockSize);
        float peak = 0.0f;
        for (size_t i = start; i < end; ++i)
            peak = std::max (peak, std::abs (signal[i]));
        monitor.update (peak, limiterGain, peak, (int) (end - start));
    }
    return { monitor.getHealthScore(), monitor.getLowestHealthScore(), monitor.getPeakSpikeCount(),
             monitor.getHeavyLimitingCount(), monitor.getPotentialClipCount() };
}

// A free-running oscillator softened by a one-pole low-pass at 4 kHz, as a synth's output would be.
struct Oscillator
{
    Wave wave;
    double phase = 0.0, smoothed = 0.0;
    const double pole = std::exp (-twoPi * 4000.0 / sampleRate);

    float next (double hz)
    {
        const double raw = wave == Wave::saw ? 1.0 - 2.0 * phase : (phase < 0.5 ? 1.0 : -1.0);
        phase += hz / sampleRate;
        phase -= std::floor (phase);
        smoothed = raw + pole * (smoothed - raw);
        return (float) smoothed;
    }
};

constexpr float noteLevel = 0.3f; // about -10 dBFS
constexpr int seconds = 4;

// Staccato: 150 ms notes every 250 ms, 2 ms attack, 10 ms release. Legato: no gaps, the pitch
// moving between the root and its fifth every 250 ms. Pluck: a note every 250 ms that dies away
// with a 100 ms time constant.
std::vector<float> bassLine (Wave wave, double hz, Playing playing)
{
    const int length = seconds * (int) sampleRate;
    std::vector<float> out ((size_t) length);
    Oscillator osc { wave };
    for (int i = 0; i < length; ++i)
    {
        const double t = i / sampleRate;
        double gain = 1.0, pitch = hz;
        if (playing == Playing::staccato)
        {
            const double inNote = std::fmod (t, 0.25);
            gain = inNote < 0.15 ? std::min (1.0, inNote / 0.002) : std::max (0.0, 1.0 - (inNote - 0.15) / 0.01);
        }
        else if (playing == Playing::legato)
            pitch = ((int) (t / 0.25)) % 2 == 0 ? hz : hz * 1.5;
        else
        {
            const double inNote = std::fmod (t, 0.25);
            gain = std::min (1.0, inNote / 0.002) * std::exp (-inNote / 0.1);
        }
        out[(size_t) i] = noteLevel * (float) gain * osc.next (pitch);
    }
    return out;
}

struct BassCase
{
    int blockSize;
    Wave wave;
    double hz;
    Playing playing;
};

std::string caseName (const ::testing::TestParamInfo<BassCase>& info)
{
    const auto& c = info.param;
    static const char* playings[] = { "Staccato", "Legato", "Pluck" };
    return std::string (c.wave == Wave::saw ? "Saw" : "Square") + std::to_string ((int) c.hz) + "Hz"
           + playings[(int) c.playing] + "Block" + std::to_string (c.blockSize);
}

std::vector<BassCase> allBassCases()
{
    std::vector<BassCase> cases;
    for (int block : { 32, 256, 512, 2048 })
        for (Wave wave : { Wave::saw, Wave::square })
            for (double hz : { 30.0, 41.0, 55.0, 110.0 })
                for (Playing playing : { Playing::staccato, Playing::legato, Playing::pluck })
                    cases.push_back ({ block, wave, hz, playing });
    return cases;
}
}

class CleanBass : public ::testing::TestWithParam<BassCase> {};

TEST_P (CleanBass, HasNoSpikesAndAFullScore)
{
    const auto c = GetParam();
    const auto r = grade (bassLine (c.wave, c.hz, c.playing), c.blockSize);
    EXPECT_EQ (r.spikes, 0);
    EXPECT_EQ (r.lowest, 100);
    EXPECT_EQ (r.score, 100);
}

INSTANTIATE_TEST_SUITE_P (Table, CleanBass, ::testing::ValuesIn (allBassCases()), caseName);

//==============================================================================
// Single-sample clicks on a steady 41 Hz saw, one every 500 ms (well apart, each judged on its own).
struct ClickCase
{
    int blockSize;
    float clickDb; // the click sample's level above the note's peak
    int expectedSpikes;
};

class Clicks : public ::testing::TestWithParam<ClickCase> {};

TEST_P (Clicks, AreSpikesWhenTheyStandMoreThanSixDbAboveTheNote)
{
    const auto c = GetParam();
    auto signal = bassLine (Wave::saw, 41.0, Playing::legato);
    float notePeak = 0.0f;
    for (float s : signal)
        notePeak = std::max (notePeak, std::abs (s));

    constexpr int numClicks = 6;
    const float click = notePeak * std::pow (10.0f, c.clickDb / 20.0f);
    for (int k = 0; k < numClicks; ++k)
    {
        // Spread over the block grid: some land on a block's first or last sample.
        const int at = (int) sampleRate / 4 + k * (int) sampleRate / 2 + (k * 37) % c.blockSize;
        signal[(size_t) at] = (k % 2 == 0 ? 1.0f : -1.0f) * click;
    }
    const auto r = grade (signal, c.blockSize);
    EXPECT_EQ (r.spikes, c.expectedSpikes * numClicks);
    EXPECT_EQ (r.clips, 0) << "a spike outranks the clip its block also is";
    if (c.expectedSpikes > 0)
        EXPECT_LE (r.lowest, 90);
}

INSTANTIATE_TEST_SUITE_P (
    Table, Clicks,
    ::testing::Values (ClickCase { 32, 20.0f, 1 }, ClickCase { 256, 20.0f, 1 }, ClickCase { 512, 20.0f, 1 },
                       ClickCase { 2048, 20.0f, 1 }, ClickCase { 512, 8.0f, 1 },
                       ClickCase { 32, 4.0f, 0 }, ClickCase { 512, 4.0f, 0 }, ClickCase { 2048, 4.0f, 0 }),
    [] (const auto& info) {
        return "Block" + std::to_string (info.param.blockSize) + "Plus" + std::to_string ((int) info.param.clickDb) + "Db";
    });

//==============================================================================
class BlockSizes : public ::testing::TestWithParam<int> {};

TEST_P (BlockSizes, ALoudTransientFromSilenceThatDiesAtOnceIsASpike)
{
    // A tick (a 3 kHz burst at -4 dBFS dying with a 0.15 ms time constant) out of silence, three
    // times a second apart; then the same tick starting a held note is an onset, not a spike.
    const int length = 5 * (int) sampleRate;
    std::vector<float> signal ((size_t) length, 0.0f);
    auto addTick = [&] (int at) {
        for (int i = 0; i < 200 && at + i < length; ++i)
            signal[(size_t) (at + i)] += 0.6f * (float) (std::exp (-i / (0.00015 * sampleRate)) * std::cos (twoPi * 3000.0 * i / sampleRate));
    };
    for (int k = 0; k < 3; ++k)
        addTick ((int) sampleRate / 2 + k * (int) sampleRate + 5 + k * 11);

    const int noteAt = 4 * (int) sampleRate + 5;
    addTick (noteAt);
    Oscillator osc { Wave::saw };
    for (int i = noteAt; i < length; ++i)
        signal[(size_t) i] += 0.3f * osc.next (55.0);

    const auto r = grade (signal, GetParam());
    EXPECT_EQ (r.spikes, 3);
    EXPECT_EQ (r.lowest, 90); // each costs 10 and the score recovers between them
}

TEST_P (BlockSizes, SustainedHeavyLimitingStillLowersTheScore)
{
    const auto r = grade (bassLine (Wave::saw, 41.0, Playing::pluck), GetParam(), 0.4f);
    EXPECT_EQ (r.score, 0);
    EXPECT_GT (r.heavy, 0);
    EXPECT_EQ (r.spikes, 0);
}

INSTANTIATE_TEST_SUITE_P (Table, BlockSizes, ::testing::Values (32, 256, 512, 2048));

//==============================================================================
TEST (HealthSpikeRule, WithoutBlockLengthsTheClockMeasuresTheHold)
{
    // updateAt places blocks on its own time line: 1 ms blocks of a steady level with a jump.
    HealthMonitor monitor (juce::File(), false);
    juce::int64 t = 0;
    for (int i = 0; i < 100; ++i)
        monitor.updateAt (t++, 0.1f, 1.0f, 0.1f);
    monitor.updateAt (t++, 0.5f, 1.0f, 0.5f);
    for (int i = 0; i < 59; ++i)
        monitor.updateAt (t++, 0.1f, 1.0f, 0.1f);
    EXPECT_EQ (monitor.getPeakSpikeCount(), 0) << "not judged before 60 ms have passed";
    monitor.updateAt (t++, 0.1f, 1.0f, 0.1f);
    monitor.updateAt (t++, 0.1f, 1.0f, 0.1f);
    EXPECT_EQ (monitor.getPeakSpikeCount(), 1);
}

TEST (HealthSpikeRule, BlockLengthsAreCountedAtThePreparedRate)
{
    // 960-sample blocks are 10 ms at 96 kHz (and would be 21.8 ms at 44.1 kHz).
    HealthMonitor monitor (juce::File(), false);
    monitor.prepare (96000.0);
    for (int i = 0; i < 20; ++i)
        monitor.update (0.1f, 1.0f, 0.1f, 960);
    monitor.update (0.5f, 1.0f, 0.5f, 960);
    for (int i = 0; i < 5; ++i)
        monitor.update (0.1f, 1.0f, 0.1f, 960);
    EXPECT_EQ (monitor.getPeakSpikeCount(), 0) << "50 ms after the jump: not judged yet";
    monitor.update (0.1f, 1.0f, 0.1f, 960);
    monitor.update (0.1f, 1.0f, 0.1f, 960);
    EXPECT_EQ (monitor.getPeakSpikeCount(), 1);
}

//==============================================================================
// How far a jump must fall back to be a spike: by more than 6 dB and by more than three
// quarters of its rise. A jump whose next 60 ms fall back about 60 % of the rise is an onset
// (a note that starts loud and settles); about 85 % is a spike. Levels in dBFS, 10 ms blocks at
// 48 kHz: 200 ms at the base level, one block at the jump, 100 ms at the level after it, then
// the base again.
namespace
{
struct FallBackCase
{
    const char* name;
    float baseDb; // silence when below -100
    float jumpDb;
    float afterDb;
    bool spike;
};

class SpikeFallBack : public ::testing::TestWithParam<FallBackCase> {};

float fromDb (float db) { return db < -100.0f ? 0.0f : std::pow (10.0f, db / 20.0f); }
}

TEST_P (SpikeFallBack, ItIsASpikeOnlyWhenMostOfTheRiseFallsBack)
{
    const auto c = GetParam();
    constexpr int block = 480;
    HealthMonitor monitor (juce::File(), false);
    monitor.prepare (48000.0);
    auto play = [&] (float db, int blocks) {
        for (int i = 0; i < blocks; ++i)
            monitor.update (fromDb (db), 1.0f, fromDb (db), block);
    };
    play (c.baseDb, 20);
    play (c.jumpDb, 1);
    play (c.afterDb, 10);
    play (c.baseDb, 20);

    EXPECT_EQ (monitor.getPeakSpikeCount(), c.spike ? 1 : 0);
    EXPECT_EQ (monitor.getLowestHealthScore(), c.spike ? 90 : 100);
}

INSTANTIATE_TEST_SUITE_P (
    Table, SpikeFallBack,
    ::testing::Values (
        // A 12 dB rise from -40 dBFS: 7.2 dB back is more than 6 dB, yet only 60 % of the rise.
        FallBackCase { "Rise12Back60Percent", -40.0f, -28.0f, -35.2f, false },
        FallBackCase { "Rise12Back85Percent", -40.0f, -28.0f, -38.2f, true },
        // A 30 dB rise from -40 dBFS.
        FallBackCase { "Rise30Back60Percent", -40.0f, -10.0f, -28.0f, false },
        FallBackCase { "Rise30Back85Percent", -40.0f, -10.0f, -35.5f, true },
        // Out of silence the rise counts from -60 dBFS: 50 dB to -10 dBFS.
        FallBackCase { "Rise50FromSilenceBack60Percent", -200.0f, -10.0f, -40.0f, false },
        FallBackCase { "Rise50FromSilenceBack85Percent", -200.0f, -10.0f, -52.5f, true },
        // An 8 dB rise: 85 % of it is 6.8 dB, past both lines; 60 % (4.8 dB) is past neither.
        FallBackCase { "Rise8Back60Percent", -40.0f, -32.0f, -36.8f, false },
        FallBackCase { "Rise8Back85Percent", -40.0f, -32.0f, -38.8f, true }),
    [] (const auto& info) { return std::string (info.param.name); });
