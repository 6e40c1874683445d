// The six note divisions, row by row: name, length, timer interval, MIDI clocks per step and
// steps per quarter note.
#include "sequencer/StepEventPlanner.h"
#include <gtest/gtest.h>

namespace
{
// One row per division index: its name, its length in quarter notes, its step time at three
// tempos, and how many steps fit in a beat.
struct DivisionRow
{
    int index;
    const char* name;
    double quarterNotesPerStep;
    int msAt120, msAt128, msAt100;   // int (60000 / bpm x length)
    int clocksPerStep;               // of the 24 per quarter note
    int stepsPerQuarter;
};

// 1/8T at 128 BPM is 60000 / 128 × 1/3 = 156.25 ms, cut to 156; 1/32 at 120 BPM is 62.5 ms, cut to
// 62.
const std::vector<DivisionRow> divisionRows {
    { 0, "1/4", 1.0, 500, 468, 600, 24, 1 },
    { 1, "1/8", 0.5, 250, 234, 300, 12, 2 },
    { 2, "1/16", 0.25, 125, 117, 150, 6, 4 },
    { 3, "1/32", 0.125, 62, 58, 75, 3, 8 },
    { 4, "1/8T", 1.0 / 3.0, 166, 156, 200, 8, 3 },
    { 5, "1/16T", 1.0 / 6.0, 83, 78, 100, 4, 6 },
};
}

TEST (DivisionTable, EveryRow)
{
    ASSERT_EQ (StepTiming::numDivisions, (int) divisionRows.size());
    for (const auto& row : divisionRows)
    {
        EXPECT_STREQ (StepTiming::divisionName (row.index), row.name);
        EXPECT_DOUBLE_EQ (StepTiming::divisionFactor (row.index), row.quarterNotesPerStep) << row.name;
        EXPECT_EQ (StepTiming::stepIntervalMs (120.0, row.index), row.msAt120) << row.name;
        EXPECT_EQ (StepTiming::stepIntervalMs (128.0, row.index), row.msAt128) << row.name;
        // 1/8T at 100 BPM is exactly 200 ms; if floating rounding gave 199.999…, cutting it down
        // would give 199.
        EXPECT_EQ (StepTiming::stepIntervalMs (100.0, row.index), row.msAt100) << row.name << ": a whole interval must not lose a millisecond";
        EXPECT_EQ (StepTiming::clockTicksPerStep (row.index), row.clocksPerStep) << row.name;
        EXPECT_EQ (StepTiming::stepsPerQuarter (row.index), row.stepsPerQuarter) << row.name;
    }
}

TEST (DivisionTable, ClocksAndStepsPerQuarterAgreeWithTheStepLength)
{
    // A step of each division is the same span of the beat whichever way it is counted.
    for (const auto& row : divisionRows)
    {
        const double length = StepTiming::divisionFactor (row.index);
        // 24 clocks per beat × 1/3 gives 8 for 1/8T, and 6 steps of 1/16T fill a beat.
        EXPECT_NEAR (StepTiming::clockTicksPerStep (row.index), 24.0 * length, 1e-9) << row.name;
        EXPECT_NEAR (StepTiming::stepsPerQuarter (row.index) * length, 1.0, 1e-9) << row.name;
    }
}

TEST (DivisionTable, TheGateIsASixteenthWhateverTheDivision)
{
    struct TempoRow { double bpm; double sixteenthMs; int gateMs; };
    // The gate is int(sixteenth × 0.8): at 128 BPM, 117.1875 × 0.8 = 93.75, which gives 93.
    for (const auto& t : std::vector<TempoRow> { { 120.0, 125.0, 100 }, { 128.0, 117.1875, 93 }, { 100.0, 150.0, 120 },
                                                 { 20.0, 750.0, 600 }, { 300.0, 50.0, 40 } })
    {
        EXPECT_DOUBLE_EQ (StepTiming::sixteenthMs (t.bpm), t.sixteenthMs) << t.bpm;
        EXPECT_EQ (StepTiming::gateMs (t.bpm), t.gateMs) << t.bpm;
    }
}

TEST (DivisionTable, IndicesOutsideTheTableClampToItsEnds)
{
    // Index −1 acts as 1/4 and index 6 or 99 as 1/16T, so 99 gives 4 clocks per step and −5 gives
    // 500 ms at 120 BPM.
    EXPECT_STREQ (StepTiming::divisionName (-1), "1/4");
    EXPECT_STREQ (StepTiming::divisionName (6), "1/16T");
    EXPECT_EQ (StepTiming::clockTicksPerStep (99), 4);
    EXPECT_EQ (StepTiming::stepIntervalMs (120.0, -5), 500);
}
