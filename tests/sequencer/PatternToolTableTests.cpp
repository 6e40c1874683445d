// The pattern tools' own tables, row by row: the ten note-range severities, the velocity
// constraints pad by pad, and the three strengths of each mutation.
#include "sequencer/PatternTools.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <set>

namespace
{
constexpr int draws = 400;

StepPads allActive (int noteValue, int velocityValue)
{
    StepPads pads {};
    for (auto& p : pads)
    {
        p.active = true;
        p.note = noteValue;
        p.velocity = velocityValue;
    }
    return pads;
}
}

// Each row gives the inclusive lowest and highest note for a severity. The ranges widen outward
// around the middle of the note range, from 54..66 at severity 1 to 0..124 at severity 10.
TEST (PatternToolTables, EverySeverityGivesItsNoteRange)
{
    struct Row { int severity; int lo, hi; };
    const std::vector<Row> rows { { 1, 54, 66 }, { 2, 48, 72 }, { 3, 41, 79 }, { 4, 35, 85 }, { 5, 28, 92 },
                                  { 6, 22, 98 }, { 7, 16, 104 }, { 8, 9, 111 }, { 9, 3, 117 }, { 10, 0, 124 } };
    for (const auto& row : rows)
    {
        // Starting both outputs at -1 means a noteRange call that writes neither one fails both
        // expectations instead of matching by chance.
        int lo = -1, hi = -1;
        PatternTools::noteRange (row.severity, lo, hi);
        EXPECT_EQ (lo, row.lo) << "severity " << row.severity;
        EXPECT_EQ (hi, row.hi) << "severity " << row.severity;

        PatternTools tools;
        // Seeding with the severity gives each row its own fixed draw sequence, so the extremes
        // seen in the loop are the same on every run.
        tools.seed ((std::uint32_t) row.severity);
        tools.setSeverity (row.severity);
        // The starting values lie outside 0..127, so the first drawn note replaces them. The
        // exact-equality checks below then need the draws to reach both ends of the range and
        // never pass either one.
        int seenLo = 128, seenHi = -1;
        StepPads pads {};
        for (int r = 0; r < draws; ++r)
        {
            // A default KeyLock is passed, so no scale lock narrows which notes can be drawn.
            tools.randomiseNotes (pads, KeyLock {});
            for (const auto& p : pads)
            {
                seenLo = std::min (seenLo, p.note);
                seenHi = std::max (seenHi, p.note);
            }
        }
        EXPECT_EQ (seenLo, row.lo) << "severity " << row.severity;
        EXPECT_EQ (seenHi, row.hi) << "severity " << row.severity;
    }
}

TEST (PatternToolTables, SeverityOutsideOneToTenIsClamped)
{
    PatternTools tools;
    // 0 and 11 are each one past an end of the valid range 1..10.
    tools.setSeverity (0);
    EXPECT_EQ (tools.getSeverity(), 1);
    tools.setSeverity (11);
    EXPECT_EQ (tools.getSeverity(), 10);
}

TEST (PatternToolTables, EveryVelocityConstraintPadByPad)
{
    // The bounds each pad i can reach, from the table's formula for that item.
    struct Row
    {
        int id;
        const char* name;
        // Maps a pad index to the inclusive lowest and highest velocity that pad must reach over
        // all draws.
        std::function<std::pair<int, int> (int)> bounds;
    };
    // The ramp targets plus or minus 5 can leave 0..100 at the ends of the bank, so they are
    // clamped first. For example, Ramp Up at pad 15 gives 10 + 90 = 100, hence 95..105, which
    // clamps to 95..100.
    auto clampPair = [] (int lo, int hi) { return std::make_pair (std::clamp (lo, 0, 100), std::clamp (hi, 0, 100)); };
    const std::vector<Row> rows {
        { 1, "Full Random (0-100)", [] (int) { return std::make_pair (0, 100); } },
        { 2, "Soft (20-60)", [] (int) { return std::make_pair (20, 60); } },
        { 3, "Hard (60-100)", [] (int) { return std::make_pair (60, 100); } },
        { 4, "Accented (alternate high/low)", [] (int i) { return i % 2 == 1 ? std::make_pair (20, 39) : std::make_pair (90, 100); } },
        { 5, "Ramp Up", [=] (int i) { return clampPair (10 + 6 * i - 5, 10 + 6 * i + 5); } },
        { 6, "Ramp Down", [=] (int i) { return clampPair (100 - 6 * i - 5, 100 - 6 * i + 5); } },
    };

    for (const auto& row : rows)
    {
        PatternTools tools;
        tools.seed (31);
        // Each pad tracks its own extremes, because the accented and ramp items give each pad a
        // different range.
        std::array<int, numSeqSteps> seenLo, seenHi;
        seenLo.fill (1000);
        seenHi.fill (-1000);
        StepPads pads {};
        for (int r = 0; r < draws; ++r)
        {
            // Every id in this table must be accepted. ASSERT stops the test at the first rejected
            // id rather than comparing untouched velocities.
            ASSERT_TRUE (tools.applyVelocityMenu (row.id, pads));
            for (size_t i = 0; i < pads.size(); ++i)
            {
                seenLo[i] = std::min (seenLo[i], pads[i].velocity);
                seenHi[i] = std::max (seenHi[i], pads[i].velocity);
            }
        }
        for (int i = 0; i < numSeqSteps; ++i)
        {
            // bounds returns a pair, unpacked here into the expected lowest and highest value for
            // pad i.
            const auto [lo, hi] = row.bounds (i);
            EXPECT_EQ (seenLo[(size_t) i], lo) << row.name << " pad " << i;
            EXPECT_EQ (seenHi[(size_t) i], hi) << row.name << " pad " << i;
        }
    }
}

TEST (PatternToolTables, MutatePitchAndVelocityStrengths)
{
    // Item, the field it moves and the largest move c; every move in -c..c is drawn.
    struct Row { int id; bool pitch; int span; };
    for (const auto& row : std::vector<Row> { { 10, true, 2 }, { 11, true, 5 }, { 12, true, 12 },
                                              { 30, false, 10 }, { 31, false, 20 }, { 32, false, 40 } })
    {
        PatternTools tools;
        tools.seed (5);
        std::set<int> moves;
        // draws / 4 is 100 rounds, and each round records a move for every pad, so every value in
        // -span..span has many chances to appear.
        for (int r = 0; r < draws / 4; ++r)
        {
            // Pads are rebuilt each round so moves never accumulate. Each recorded value is
            // therefore a single move away from 64 or 50.
            auto pads = allActive (64, 50);
            tools.applyMutateMenu (row.id, pads, KeyLock {});
            for (const auto& p : pads)
                moves.insert (row.pitch ? p.note - 64 : p.velocity - 50);
        }
        ASSERT_FALSE (moves.empty());
        EXPECT_EQ (*moves.begin(), -row.span) << row.id;
        EXPECT_EQ (*moves.rbegin(), row.span) << row.id;
        // With the two ends fixed, 2 * span + 1 distinct values means every integer in between
        // appeared. For span 2 that is the five values -2..2.
        EXPECT_EQ ((int) moves.size(), 2 * row.span + 1) << row.id;
    }
}

TEST (PatternToolTables, MutateRhythmStrengthsFlipTheirCountOfDraws)
{
    // k flips toggle k drawn pads; a pad drawn twice is toggled back, so the number of changed
    // pads has k's parity and reaches k only when every draw is a different pad.
    struct Row { int id; int flips; };
    for (const auto& row : std::vector<Row> { { 20, 1 }, { 21, 3 }, { 22, 8 } })
    {
        PatternTools tools;
        tools.seed (8);
        int most = 0;
        for (int r = 0; r < draws; ++r)
        {
            // Every pad starts active, so each pad left inactive counts as one net flip.
            auto pads = allActive (60, 80);
            tools.applyMutateMenu (row.id, pads, KeyLock {});
            const int changed = (int) std::count_if (pads.begin(), pads.end(), [] (const SeqStep& p) { return ! p.active; });
            // A pad drawn twice ends unchanged, which removes two changes, so the count must keep
            // the parity of the flip count. For example, three flips can leave 3 or 1 pads
            // changed, but never 2.
            ASSERT_EQ (changed % 2, row.flips % 2) << row.id;
            ASSERT_LE (changed, row.flips) << row.id;
            most = std::max (most, changed);
        }
        // Over 400 rounds at least one round must draw only distinct pads, so the full flip count
        // is reached.
        EXPECT_EQ (most, row.flips) << row.id;
    }
}

TEST (PatternToolTables, EvolveMakesThreeDraws)
{
    // Denser on an empty bank and sparser on a full one switch 1..3 pads, and 3 when the draws
    // differ.
    for (int id : { 40, 41 })
    {
        PatternTools tools;
        tools.seed (12);
        std::set<int> counts;
        for (int r = 0; r < 10 * draws; ++r)   // all three on one pad is rare
        {
            auto pads = allActive (60, 80);
            for (auto& p : pads)
                p.active = id == 41;
            tools.applyMutateMenu (id, pads, KeyLock {});
            // Counts pads whose active state differs from how they started: all off for id 40, all
            // on for id 41.
            counts.insert ((int) std::count_if (pads.begin(), pads.end(), [id] (const SeqStep& p) { return p.active != (id == 41); }));
        }
        EXPECT_EQ (counts, (std::set<int> { 1, 2, 3 })) << id;
    }
}
