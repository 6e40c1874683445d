// The fourteen scales and twelve keys of key lock, row by row, and the note searches over every
// key, scale and note.
#include "sequencer/KeyLock.h"
#include "sequencer/SequencerPanelMenus.h"
#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace
{
// The expected scale table: index, display name, and semitone offsets above the root.
struct ScaleRow
{
    int index;
    const char* name;
    std::vector<int> intervals;
};

// Each index must match the index passed to Scales::get, and the interval order must match too,
// because intervals are compared position by position.
const std::vector<ScaleRow> scaleRows {
    { 0, "Major", { 0, 2, 4, 5, 7, 9, 11 } },
    { 1, "Minor", { 0, 2, 3, 5, 7, 8, 10 } },
    { 2, "Harmonic Min", { 0, 2, 3, 5, 7, 8, 11 } },
    { 3, "Melodic Min", { 0, 2, 3, 5, 7, 9, 11 } },
    { 4, "Dorian", { 0, 2, 3, 5, 7, 9, 10 } },
    { 5, "Phrygian", { 0, 1, 3, 5, 7, 8, 10 } },
    { 6, "Phrygian Dom", { 0, 1, 4, 5, 7, 8, 10 } },
    { 7, "Lydian", { 0, 2, 4, 6, 7, 9, 11 } },
    { 8, "Mixolydian", { 0, 2, 4, 5, 7, 9, 10 } },
    { 9, "Locrian", { 0, 1, 3, 5, 6, 8, 10 } },
    { 10, "Minor Pent", { 0, 3, 5, 7, 10 } },
    { 11, "Major Pent", { 0, 2, 4, 7, 9 } },
    { 12, "Blues", { 0, 3, 5, 6, 7, 10 } },
    { 13, "Hungarian Min", { 0, 2, 3, 6, 7, 8, 11 } },
};

// Key names in key-number order, so position k is the expected name for key k.
const std::vector<const char*> keyRows { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

// Builds an enabled lock for the given key and scale.
KeyLock lockFor (int key, int scale)
{
    KeyLock k;
    k.enabled = true;
    k.key = key;
    k.scale = scale;
    return k;
}

// Membership straight from the table row: the note's distance above the root, within an octave.
bool inRow (const ScaleRow& row, int key, int note)
{
    // Adding 12 before the final % keeps the degree non-negative when the key is above the note's
    // pitch class. For note 61 with key 9: (1 - 9 + 12) % 12 = 4.
    const int degree = ((note % 12) - key + 12) % 12;
    return std::find (row.intervals.begin(), row.intervals.end(), degree) != row.intervals.end();
}
}

TEST (ScaleTable, EveryRowHasItsNameAndIntervals)
{
    // The row count is checked first, so a missing or extra scale fails before any row is
    // compared.
    ASSERT_EQ (Scales::numScales, (int) scaleRows.size());
    for (const auto& row : scaleRows)
    {
        const auto& s = Scales::get (row.index);
        EXPECT_STREQ (s.name, row.name) << row.index;
        // ASSERT stops this row if the counts differ, so the loop never reads past the shorter
        // interval list.
        ASSERT_EQ (s.numIntervals, (int) row.intervals.size()) << row.name;
        for (size_t i = 0; i < row.intervals.size(); ++i)
            EXPECT_EQ (s.intervals[i], row.intervals[i]) << row.name << " interval " << i;
    }
}

TEST (ScaleTable, EveryKeyName)
{
    ASSERT_EQ (Scales::numKeys, (int) keyRows.size());
    for (int k = 0; k < Scales::numKeys; ++k)
        EXPECT_STREQ (Scales::keyName (k), keyRows[(size_t) k]) << k;
}

TEST (ScaleTable, OutOfRangeIndicesClampToTheTable)
{
    // -1 and 14 lie one past each end of the 14 scales, and -3 and 12 lie outside the 12 keys.
    // Each must clamp to the nearest end.
    EXPECT_STREQ (Scales::get (-1).name, "Major");
    EXPECT_STREQ (Scales::get (14).name, "Hungarian Min");
    EXPECT_STREQ (Scales::keyName (-3), "C");
    EXPECT_STREQ (Scales::keyName (12), "B");
}

TEST (ScaleTable, MembershipOfEveryNoteInEveryKeyFollowsTheRow)
{
    for (const auto& row : scaleRows)
        for (int key = 0; key < Scales::numKeys; ++key)
        {
            const auto lock = lockFor (key, row.index);
            // Every note in the range 0..127 is checked, in each of the 12 keys of every scale.
            for (int note = 0; note <= 127; ++note)
                ASSERT_EQ (lock.isNoteInScale (note), inRow (row, key, note))
                    << row.name << " in " << keyRows[(size_t) key] << ", note " << note;
        }
}

TEST (ScaleTable, NearestScaleNoteIsTheClosestWithTheLowerWinningTies)
{
    for (const auto& row : scaleRows)
        for (int key = 0; key < Scales::numKeys; ++key)
        {
            const auto lock = lockFor (key, row.index);
            for (int note = 0; note <= 127; ++note)
            {
                int expected = note;
                // Searches outward one semitone at a time and checks the lower candidate first, so
                // a tie goes down. If both note - 1 and note + 1 are in the scale, note - 1 is
                // expected. Notes already in the scale stay as they are.
                for (int d = 0; d <= 6 && expected == note && ! inRow (row, key, note); ++d)
                {
                    if (note - d >= 0 && inRow (row, key, note - d))
                        expected = note - d;
                    else if (note + d <= 127 && inRow (row, key, note + d))
                        expected = note + d;
                }
                ASSERT_EQ (lock.nearestScaleNote (note), expected)
                    << row.name << " in " << keyRows[(size_t) key] << ", note " << note;
                // Checks that the reference search found a scale note within 6 semitones rather
                // than leaving a note outside the scale.
                ASSERT_TRUE (inRow (row, key, expected)) << "no table gap is wider than 3 semitones";
            }
        }
}

TEST (ScaleTable, ScaleStepFindsTheNextScaleNoteInTheWheelsDirection)
{
    for (const auto& row : scaleRows)
        for (int key = 0; key < Scales::numKeys; ++key)
        {
            const auto lock = lockFor (key, row.index);
            for (int note = 0; note <= 127; ++note)
                for (int delta : { 1, -1, 12, -12 })
                {
                    int expected = note;
                    // Walks one semitone at a time in delta's direction, so deltas of 12 and -12
                    // must also land on the next scale note rather than a whole octave away. If
                    // the walk reaches an end of 0..127 first, the note is expected unchanged.
                    for (int r = note + delta; r >= 0 && r <= 127; r += delta > 0 ? 1 : -1)
                        if (inRow (row, key, r))
                        {
                            expected = r;
                            break;
                        }
                    ASSERT_EQ (lock.scaleStep (note, delta), expected)
                        << row.name << " in " << keyRows[(size_t) key] << ", note " << note << " delta " << delta;
                }
        }
}

TEST (ScaleTable, KeyScaleMenuListsEveryKeyAndScaleWithTheirIds)
{
    // Key 7 and scale 12 are G and Blues, the only items expected to be ticked.
    const auto menu = SequencerPanelMenus::keyScaleMenu (lockFor (7, 12));
    for (int k = 0; k < Scales::numKeys; ++k)
    {
        // Key items use ids 100 + key, and scale items use 200 + scale index.
        const auto* item = menu.findId (100 + k);
        ASSERT_NE (item, nullptr) << k;
        EXPECT_EQ (item->text, keyRows[(size_t) k]);
        EXPECT_EQ (item->ticked, k == 7);
    }
    for (const auto& row : scaleRows)
    {
        const auto* item = menu.findId (200 + row.index);
        ASSERT_NE (item, nullptr) << row.name;
        EXPECT_EQ (item->text, row.name);
        EXPECT_EQ (item->ticked, row.index == 12);
    }
    // Ids 112 and 214 are one past each block, so neither block may hold an extra item.
    EXPECT_EQ (menu.findId (112), nullptr);
    EXPECT_EQ (menu.findId (214), nullptr);
}
