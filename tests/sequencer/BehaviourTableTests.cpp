// The step behaviours and stutter counts, row by row: the step-menu item that chooses each, and
// the notes a lone step of it plays.
#include "sequencer/StepEventPlanner.h"
#include "sequencer/StepMenu.h"
#include <gtest/gtest.h>

namespace
{
using Pads = std::array<SeqStep, numSeqSteps>;

// A planned note as start and end times in ms; equality ignores velocity, so the expected tables
// need not give it.
struct Note
{
    int on, off;
    float velocity;

    bool operator== (const Note& o) const { return on == o.on && off == o.off; }
};

// Lets gtest print a failing Note as (on, off).
void PrintTo (const Note& n, std::ostream* os) { *os << "(" << n.on << ", " << n.off << ")"; }

constexpr int stepNote = 45;
constexpr int stepIndex = 3;

// Sixteen pads with only `stepIndex` on, at full velocity.
Pads loneStep (int behaviour, int stutterCount = 2)
{
    // Every other pad keeps its default value, so only step 3 can sound.
    Pads pads {};
    auto& p = pads[stepIndex];
    p.active = true;
    p.note = stepNote;
    p.velocity = 100;
    p.behaviour = behaviour;
    p.stutterCount = stutterCount;
    return pads;
}

// The step's own notes (full velocity) and its echoes (quieter), each paired with its note-off.
void notesOf (const std::vector<StepEvent>& events, std::vector<Note>& own, std::vector<Note>& echoes)
{
    // Each noteOn is paired with the first later noteOff of the same note; off stays -1 when none
    // follows. A velocity of 1.0 or more marks the step's own note, anything lower an echo.
    for (size_t i = 0; i < events.size(); ++i)
    {
        if (events[i].type != StepEvent::Type::noteOn)
            continue;
        EXPECT_EQ (events[i].note, stepNote);
        int off = -1;
        for (size_t j = i + 1; j < events.size(); ++j)
            if (events[j].type == StepEvent::Type::noteOff && events[j].note == events[i].note)
            {
                off = events[j].timeMs;
                break;
            }
        const Note n { events[i].timeMs, off, events[i].velocity };
        (events[i].velocity >= 1.0f ? own : echoes).push_back (n);
    }
}

// With the last planStep argument at 0.0f no echoes are expected, and this is checked, so only the
// step's own notes are returned.
std::vector<Note> ownNotes (const Pads& pads, double bpm)
{
    std::vector<Note> own, echoes;
    notesOf (StepEventPlanner::planStep (pads, stepIndex, bpm, 0.0f), own, echoes);
    EXPECT_TRUE (echoes.empty());
    return own;
}
}

//==============================================================================
TEST (BehaviourTable, ValuesOfTheStoredBehaviours)
{
    // These numbers are pinned so that stored steps keep their meaning.
    EXPECT_EQ (StepBehaviour::normal, 0);
    EXPECT_EQ (StepBehaviour::shift, 1);
    EXPECT_EQ (StepBehaviour::stutter, 2);
    EXPECT_EQ (StepBehaviour::snag, 3);
    EXPECT_EQ (StepBehaviour::skip, 4);
    EXPECT_EQ (StepBehaviour::algo, 5);
}

TEST (BehaviourTable, EachMenuItemSetsItsBehaviourAndTheStepPlaysIt)
{
    // 120 BPM: sixteenth 125 ms, gate 100; 100 BPM: sixteenth 150 ms, gate 120.
    struct Row
    {
        const char* name;
        int menuId;
        int behaviour;
        std::vector<Note> at120, at100;
        bool echoes;
    };
    // For Stutter 3x at 120 BPM, w = int(125 / 3) = 41 and each note is int(41 × 0.7) = 28 long,
    // so the notes are 0–28, 41–69 and 82–110.
    const std::vector<Row> rows {
        { "Normal", 2000, StepBehaviour::normal, { { 0, 100 } }, { { 0, 120 } }, true },
        { "Shift (Swing)", 2001, StepBehaviour::shift, { { 41, 91 } }, { { 50, 110 } }, true },
        { "Stutter 3x", 2003, StepBehaviour::stutter, { { 0, 28 }, { 41, 69 }, { 82, 110 } },
          { { 0, 35 }, { 50, 85 }, { 100, 135 } }, true },
        { "Snag (Hold), alone: the gate", 2011, StepBehaviour::snag, { { 0, 100 } }, { { 0, 120 } }, true },
        { "Skip", 2012, StepBehaviour::skip, {}, {}, false },
    };

    for (const auto& row : rows)
    {
        // Each row starts from algo with count 5, a value no row expects, so the menu item must
        // really change the behaviour.
        auto pads = loneStep (StepBehaviour::algo, 5);
        StepClipboard clipboard;
        ASSERT_EQ (StepMenu::apply (row.menuId, pads[stepIndex], clipboard), StepMenu::Result::changed) << row.name;
        EXPECT_EQ (pads[stepIndex].behaviour, row.behaviour) << row.name;

        EXPECT_EQ (ownNotes (pads, 120.0), row.at120) << row.name;
        EXPECT_EQ (ownNotes (pads, 100.0), row.at100) << row.name;

        std::vector<Note> own, echoes;
        // At an echo amount of 50 every behaviour except Skip adds three echoes, and the step's
        // own notes stay the same.
        notesOf (StepEventPlanner::planStep (pads, stepIndex, 120.0, 50.0f), own, echoes);
        EXPECT_EQ (own, row.at120) << row.name << " with echoes";
        EXPECT_EQ (echoes.size(), row.echoes ? 3u : 0u) << row.name;
    }
}

TEST (BehaviourTable, AlgoCannotBeChosenButPlaysLikeNormal)
{
    auto pads = loneStep (StepBehaviour::shift);
    StepClipboard clipboard;
    // Choosing algo from the menu is refused and leaves the step as it was.
    EXPECT_EQ (StepMenu::apply (StepMenu::behaviourAlgo, pads[stepIndex], clipboard), StepMenu::Result::none);
    EXPECT_EQ (pads[stepIndex].behaviour, StepBehaviour::shift);

    const auto algo = loneStep (StepBehaviour::algo);
    // An algo step plays one gate-long note from 0: 0–100 at 120 BPM and 0–120 at 100 BPM.
    EXPECT_EQ (ownNotes (algo, 120.0), ownNotes (loneStep (StepBehaviour::normal), 120.0));
    EXPECT_EQ (ownNotes (algo, 100.0), (std::vector<Note> { { 0, 120 } }));
}

TEST (BehaviourTable, AValueOnlyDamagedDataCanHoldPlaysNoNoteButKeepsItsEchoes)
{
    // Values outside 0..5 give no note of the step's own, but at an echo amount of 100 they still
    // give six echoes.
    for (int behaviour : { -1, 6, 42 })
    {
        std::vector<Note> own, echoes;
        notesOf (StepEventPlanner::planStep (loneStep (behaviour), stepIndex, 120.0, 100.0f), own, echoes);
        EXPECT_TRUE (own.empty()) << behaviour;
        EXPECT_EQ (echoes.size(), 6u) << behaviour;
    }
}

TEST (BehaviourTable, SnagHoldsToFiveMsBeforeTheNextActiveNonSnagStep)
{
    // Distance to the next such step j: hold int (j x sixteenth) - 5; none: the gate.
    struct Row { std::vector<std::pair<int, int>> others; double bpm; int holdMs; };   // (offset, behaviour)
    // At 120 BPM, a normal step 2 ahead gives int(2 × 125) − 5 = 245. A snag at +1 is passed over,
    // so a shift at +3 gives 370. Skip counts as non-snag: 2 × 150 − 5 = 295 at 100 BPM.
    const std::vector<Row> rows {
        { { { 1, StepBehaviour::normal } }, 120.0, 120 },
        { { { 2, StepBehaviour::normal } }, 120.0, 245 },
        { { { 1, StepBehaviour::snag }, { 3, StepBehaviour::shift } }, 120.0, 370 },
        { { { 2, StepBehaviour::skip } }, 100.0, 295 },
        { { { 15, StepBehaviour::stutter } }, 100.0, 2245 },
        { { { 4, StepBehaviour::snag } }, 100.0, 120 },
    };
    for (const auto& row : rows)
    {
        auto pads = loneStep (StepBehaviour::snag);
        for (const auto& [offset, behaviour] : row.others)
        {
            // Offsets wrap past the last pad: offset 15 from step 3 lands on pad 2, which is
            // reached after 15 sixteenths.
            auto& p = pads[(size_t) ((stepIndex + offset) % numSeqSteps)];
            p.active = true;
            p.behaviour = behaviour;
            p.note = stepNote;
        }
        // Pad 8 carries a note but stays inactive; if it counted, the last row would hold int(5 ×
        // 150) − 5 = 745 instead of the 120 ms gate.
        pads[(stepIndex + 5) % numSeqSteps].note = 99;   // inactive steps never count
        EXPECT_EQ (ownNotes (pads, row.bpm), (std::vector<Note> { { 0, row.holdMs } })) << row.holdMs;
    }
}

//==============================================================================
TEST (StutterTable, EveryCountOfTheMenuChoosesStutterAndSplitsTheSixteenth)
{
    // Count k: notes at w x i, each int (w x 0.7) long, w = int (sixteenth / k).
    struct Row { int count; int w120, len120; int w100, len100; };
    // Count 2 at 120 BPM: w = int(125 / 2) = 62 and length int(62 × 0.7) = 43; at 100 BPM: 75 and
    // int(52.5) = 52.
    const std::vector<Row> rows {
        { 2, 62, 43, 75, 52 }, { 3, 41, 28, 50, 35 }, { 4, 31, 21, 37, 25 }, { 5, 25, 17, 30, 21 },
        { 6, 20, 14, 25, 17 }, { 7, 17, 11, 21, 14 }, { 8, 15, 10, 18, 12 },
    };

    for (const auto& row : rows)
    {
        // Stutter menu ids are 2000 plus the count, so 2003 is "3x".
        const int id = 2000 + row.count;
        SeqStep pad;
        const auto menu = StepMenu::describe (pad, KeyLock {}, false);
        const auto* item = menu.findId (id);
        ASSERT_NE (item, nullptr) << row.count;
        EXPECT_EQ (item->text, juce::String (row.count) + "x");

        auto pads = loneStep (StepBehaviour::normal);
        StepClipboard clipboard;
        ASSERT_EQ (StepMenu::apply (id, pads[stepIndex], clipboard), StepMenu::Result::changed);
        EXPECT_EQ (pads[stepIndex].behaviour, StepBehaviour::stutter);
        EXPECT_EQ (pads[stepIndex].stutterCount, row.count);

        std::vector<Note> expected120, expected100;
        for (int i = 0; i < row.count; ++i)
        {
            expected120.push_back ({ row.w120 * i, row.w120 * i + row.len120, 1.0f });
            expected100.push_back ({ row.w100 * i, row.w100 * i + row.len100, 1.0f });
        }
        EXPECT_EQ (ownNotes (pads, 120.0), expected120) << row.count << "x";
        EXPECT_EQ (ownNotes (pads, 100.0), expected100) << row.count << "x";

        const auto again = StepMenu::describe (pads[stepIndex], KeyLock {}, false);
        // After the change, both the count item and the "Stutter" item are ticked.
        EXPECT_TRUE (again.findId (id)->ticked) << row.count;
        EXPECT_TRUE (again.findText ("Stutter")->ticked);
    }
}

TEST (StutterTable, CountsFromSavedDataAreNotLimitedToTheMenu)
{
    // The menu offers 2..8; ids up to 2010 and saved counts are taken as they are. Below one
    // the step sounds no note of its own, its echoes still follow.
    struct Row { int count; int notes; int lastOnAt120; };
    // Count 9 at 120 BPM: w = int(125 / 9) = 13, so the last of nine notes starts at 104. Count
    // 10: w = 12, so the last starts at 108.
    for (const auto& row : std::vector<Row> { { 1, 1, 0 }, { 9, 9, 8 * 13 }, { 10, 10, 9 * 12 } })
    {
        const auto notes = ownNotes (loneStep (StepBehaviour::stutter, row.count), 120.0);
        ASSERT_EQ ((int) notes.size(), row.notes) << row.count;
        EXPECT_EQ (notes.back().on, row.lastOnAt120) << row.count;
    }

    for (int id : { 2009, 2010 })
    {
        SeqStep pad;
        StepClipboard clipboard;
        // Ids 2009 and 2010 are not in the menu, but they are still applied and set counts 9 and
        // 10.
        EXPECT_EQ (StepMenu::apply (id, pad, clipboard), StepMenu::Result::changed);
        EXPECT_EQ (pad.stutterCount, id - 2000);
    }

    for (int count : { 0, -3 })
    {
        std::vector<Note> own, echoes;
        notesOf (StepEventPlanner::planStep (loneStep (StepBehaviour::stutter, count), stepIndex, 120.0, 100.0f), own, echoes);
        EXPECT_TRUE (own.empty()) << count;
        // Counts of zero or less give no note of the step's own, but still six echoes at an echo
        // amount of 100.
        EXPECT_EQ (echoes.size(), 6u) << count;
    }
}
