// Which fields of the sixteen pads each pattern tool changes, and which it must leave alone, with
// fixed seeds; then the per-pad rules of the tools that touch only some pads or move fields
// together.
#include "SequencerFixture.h"
#include <functional>
#include <set>
#include <tuple>

namespace
{
// One bit per pad field that the tools may touch; envelope stands for four fields, so a change to
// any of them sets the one bit.
enum Field
{
    note = 1 << 0,
    octave = 1 << 1,
    active = 1 << 2,
    behaviour = 1 << 3,
    stutter = 1 << 4,
    pan = 1 << 5,
    velocity = 1 << 6,
    envelope = 1 << 7,   // attack, decay, sustain, release
    ramps = 1 << 8,
    sound = 1 << 9,
    recorded = 1 << 10,
};

// The seven fields that shuffle and crossbreed move as a group; envelope, ramps, sound and
// recorded values are left out because they stay on the pad.
constexpr int stepFields = note | octave | active | behaviour | stutter | pan | velocity;

// Turns a mask into the names of its set bits, space-separated in table order, or none for zero;
// note | pan gives "note pan".
std::string fieldNames (int mask)
{
    static const std::vector<std::pair<int, const char*>> names {
        { note, "note" }, { octave, "octave" }, { active, "active" }, { behaviour, "behaviour" }, { stutter, "stutter" },
        { pan, "pan" }, { velocity, "velocity" }, { envelope, "envelope" }, { ramps, "ramps" }, { sound, "sound" },
        { recorded, "recorded" }
    };
    std::string s;
    for (const auto& [bit, name] : names)
        if ((mask & bit) != 0)
            s += std::string (s.empty() ? "" : " ") + name;
    return s.empty() ? "none" : s;
}

// Compares two steps field by field and returns the mask of fields that differ; ramps, sound and
// recorded values are compared whole with ==.
int changedFields (const SeqStep& a, const SeqStep& b)
{
    int m = 0;
    m |= a.note != b.note ? note : 0;
    m |= a.octave != b.octave ? octave : 0;
    m |= a.active != b.active ? active : 0;
    m |= a.behaviour != b.behaviour ? behaviour : 0;
    m |= a.stutterCount != b.stutterCount ? stutter : 0;
    m |= a.pan != b.pan ? pan : 0;
    m |= a.velocity != b.velocity ? velocity : 0;
    m |= (a.attack != b.attack || a.decay != b.decay || a.sustain != b.sustain || a.release != b.release) ? envelope : 0;
    m |= a.ramps != b.ramps ? ramps : 0;
    m |= a.sound != b.sound ? sound : 0;
    m |= a.recordedValues != b.recordedValues ? recorded : 0;
    return m;
}

// ORs the per-pad masks, so the result says which fields changed on any pad, not on which pads.
int changedFields (const StepPads& a, const StepPads& b)
{
    int m = 0;
    for (size_t i = 0; i < a.size(); ++i)
        m |= changedFields (a[i], b[i]);
    return m;
}

// Every field of every pad set, and no two pads alike, so any move or change shows.
StepPads variedPads()
{
    // Values differ from pad to pad: notes 40..85 in steps of 3, octaves cycling -4..4, pads 0, 3,
    // 6, 9, 12 and 15 inactive, behaviours 0..4, stutter counts 2..8, pans -0.9..0.9, velocities
    // 5..95, one enabled ramp per pad, and sounds on even pads.
    StepPads pads;
    for (int i = 0; i < numSeqSteps; ++i)
    {
        auto& p = pads[(size_t) i];
        p.note = 40 + 3 * i;
        p.octave = (i % 9) - 4;
        p.active = i % 3 != 0;
        p.behaviour = i % 5;
        p.stutterCount = 2 + i % 7;
        p.pan = -0.9f + 0.12f * (float) i;
        p.velocity = 5 + 6 * i;
        p.attack = i;
        p.decay = 2 * i;
        p.sustain = 3 * i;
        p.release = 4 * i;
        p.ramps[(size_t) (i % StepRamp::count)] = { 10 + i, 90 - i, 0.5f, true };
        p.sound.stored = i % 2 == 0;
        p.sound.values[3] = 0.01f * (float) i;
        p.recordedValues["cutoff"] = 0.05f * (float) i;
    }
    return pads;
}

// Builds a parent bank whose steps share the given values except the note, which counts up from
// noteBase, so a child's note tells which parent a step came from.
SeqBank bankFrom (int noteBase, int octaveValue, bool on, int behaviourValue, int stutterValue, float panValue, int velocityValue)
{
    SeqBank b;
    for (int i = 0; i < numSeqSteps; ++i)
    {
        auto& s = b.steps[(size_t) i];
        s.note = noteBase + i;
        s.octave = octaveValue;
        s.active = on;
        s.behaviour = behaviourValue;
        s.stutterCount = stutterValue;
        s.pan = panValue;
        s.velocity = velocityValue;
        s.attack = 99;   // a parent's envelope never reaches the pads
    }
    return b;
}

// An enabled key lock on the given key and scale index.
KeyLock locked (int key, int scale)
{
    KeyLock k;
    k.enabled = true;
    k.key = key;
    k.scale = scale;
    return k;
}

using Apply = std::function<void (PatternTools&, StepPads&)>;

// A tool under test, with the fields it may change on any seed and the fields that have to change
// on at least one of the seeds.
struct ToolRow
{
    const char* name;
    Apply apply;
    int mayChange;
    int mustChange;
};

// Each wrapper binds one menu item id; the note and mutate wrappers pass a default-constructed
// KeyLock.
Apply noteMenu (int id) { return [id] (PatternTools& t, StepPads& p) { t.applyNoteMenu (id, p, KeyLock {}); }; }
Apply panMenu (int id) { return [id] (PatternTools& t, StepPads& p) { t.applyPanMenu (id, p); }; }
Apply velocityMenu (int id) { return [id] (PatternTools& t, StepPads& p) { t.applyVelocityMenu (id, p); }; }
Apply behaviourMenu (int id) { return [id] (PatternTools& t, StepPads& p) { t.applyBehaviourMenu (id, p); }; }
Apply mutateMenu (int id) { return [id] (PatternTools& t, StepPads& p) { t.applyMutateMenu (id, p, KeyLock {}); }; }

// The parents differ in every step field: notes from 20 against 100, octave 2 against -2, on
// against off, shift against snag, stutter 3 against 7, pan -0.75 against 0.75, velocity 11
// against 97.
const SeqBank parentA = bankFrom (20, 2, true, StepBehaviour::shift, 3, -0.75f, 11);
const SeqBank parentB = bankFrom (100, -2, false, StepBehaviour::snag, 7, 0.75f, 97);

// Note menu items 1 and 10 are expected to change no field at all, in the way item 4 reports no
// edit in the menu case below.
const std::vector<ToolRow> toolRows {
    { "NoteRan", [] (PatternTools& t, StepPads& p) { t.randomiseNotes (p, KeyLock {}); }, note, note },
    { "Randomize Pitch Only", noteMenu (20), note, note },
    { "Randomize Rhythm Only", noteMenu (21), active, active },
    { "Preserve Root Notes", noteMenu (22), note, note },
    { "severity 1", noteMenu (1), 0, 0 },
    { "severity 10", noteMenu (10), 0, 0 },
    { "PanRan", [] (PatternTools& t, StepPads& p) { t.randomisePans (p, -1.0f, 1.0f); }, pan, pan },
    { "Full Random pans", panMenu (1), pan, pan },
    { "Narrow pans", panMenu (2), pan, pan },
    { "Left Half pans", panMenu (3), pan, pan },
    { "Right Half pans", panMenu (4), pan, pan },
    { "Keep Existing Spread", panMenu (5), pan, pan },
    { "StepRan", [] (PatternTools& t, StepPads& p) { t.shuffleSteps (p); }, stepFields, stepFields },
    { "VeloRan", [] (PatternTools& t, StepPads& p) { t.randomiseVelocities (p, PatternTools::VelocityMenu::full); }, velocity, velocity },
    { "Full Random velocities", velocityMenu (1), velocity, velocity },
    { "Soft", velocityMenu (2), velocity, velocity },
    { "Hard", velocityMenu (3), velocity, velocity },
    { "Accented", velocityMenu (4), velocity, velocity },
    { "Ramp Up", velocityMenu (5), velocity, velocity },
    { "Ramp Down", velocityMenu (6), velocity, velocity },
    { "BehavRan", [] (PatternTools& t, StepPads& p) { t.randomiseBehaviours (p, PatternTools::allBehaviours()); },
      behaviour | stutter, behaviour | stutter },
    { "All Behaviors", behaviourMenu (1), behaviour | stutter, behaviour | stutter },
    { "Rhythmic Only", behaviourMenu (2), behaviour, behaviour },
    { "Glitchy", behaviourMenu (3), behaviour | stutter, behaviour | stutter },
    { "Legato", behaviourMenu (4), behaviour, behaviour },
    { "No Skips", behaviourMenu (5), behaviour | stutter, behaviour | stutter },
    { "Invert", [] (PatternTools&, StepPads& p) { PatternTools::invert (p); }, velocity | octave | pan, velocity | octave | pan },
    { "Mutate Pitch Subtle", mutateMenu (10), note, note },
    { "Mutate Pitch Medium", mutateMenu (11), note, note },
    { "Mutate Pitch Wild", mutateMenu (12), note, note },
    { "Mutate Rhythm Subtle", mutateMenu (20), active, active },
    { "Mutate Rhythm Medium", mutateMenu (21), active, active },
    { "Mutate Rhythm Wild", mutateMenu (22), active, active },
    { "Mutate Velocity Subtle", mutateMenu (30), velocity, velocity },
    { "Mutate Velocity Medium", mutateMenu (31), velocity, velocity },
    { "Mutate Velocity Wild", mutateMenu (32), velocity, velocity },
    { "Evolve Denser", mutateMenu (40), active, active },
    { "Evolve Sparser", mutateMenu (41), active, active },
    { "Crossbreed", [] (PatternTools& t, StepPads& p) { t.crossbreed (p, parentA, parentB); }, stepFields, stepFields },
    { "Octave up", [] (PatternTools&, StepPads& p) { PatternTools::shiftOctave (p, 1); }, octave, octave },
    { "Octave down", [] (PatternTools&, StepPads& p) { PatternTools::shiftOctave (p, -1); }, octave, octave },
};

// Each tool runs on seeds 1..6; a required field has to change on at least one of them, not on
// each.
constexpr int seeds = 6;
}

//==============================================================================
TEST (PatternToolFields, EachToolChangesItsFieldsAndNoOther)
{
    for (const auto& row : toolRows)
    {
        // Collects the fields changed on any seed, for the mustChange check after the loop.
        int seen = 0;
        for (std::uint32_t s = 1; s <= seeds; ++s)
        {
            PatternTools tools;
            // Seeding makes each run repeatable, so a failure can be replayed from the seed of the
            // loop.
            tools.seed (s);
            // Fresh pads and a freshly seeded tool per run, so runs do not feed into each other.
            auto pads = variedPads();
            const auto before = pads;
            row.apply (tools, pads);
            const int changed = changedFields (before, pads);
            // Any bit outside mayChange fails, and the stray fields are named.
            EXPECT_EQ (changed & ~row.mayChange, 0) << row.name << " also changed " << fieldNames (changed & ~row.mayChange);
            seen |= changed;
        }
        // Every mustChange bit has to appear in the pooled mask; the missing ones are named.
        EXPECT_EQ (seen & row.mustChange, row.mustChange) << row.name << " never changed " << fieldNames (row.mustChange & ~seen);
    }
}

TEST (PatternToolFields, MenuItemsSayWhetherTheyEditAndOthersChangeNothing)
{
    // Each row pairs a menu call with whether it should report an edit; rows that report none must
    // also leave every field as it was.
    struct Row { const char* name; std::function<bool (PatternTools&, StepPads&)> apply; bool edits; };
    const KeyLock off;
    const std::vector<Row> rows {
        { "note 20", [&] (PatternTools& t, StepPads& p) { return t.applyNoteMenu (20, p, off); }, true },
        { "note 22", [&] (PatternTools& t, StepPads& p) { return t.applyNoteMenu (22, p, off); }, true },
        { "severity 4", [&] (PatternTools& t, StepPads& p) { return t.applyNoteMenu (4, p, off); }, false },
        { "note 23", [&] (PatternTools& t, StepPads& p) { return t.applyNoteMenu (23, p, off); }, false },
        { "pan 5", [] (PatternTools& t, StepPads& p) { return t.applyPanMenu (5, p); }, true },
        { "pan 6", [] (PatternTools& t, StepPads& p) { return t.applyPanMenu (6, p); }, false },
        { "velocity 6", [] (PatternTools& t, StepPads& p) { return t.applyVelocityMenu (6, p); }, true },
        { "velocity 7", [] (PatternTools& t, StepPads& p) { return t.applyVelocityMenu (7, p); }, false },
        { "behaviour 1", [] (PatternTools& t, StepPads& p) { return t.applyBehaviourMenu (1, p); }, true },
        { "behaviour 0", [] (PatternTools& t, StepPads& p) { return t.applyBehaviourMenu (0, p); }, false },
        { "mutate 41", [&] (PatternTools& t, StepPads& p) { return t.applyMutateMenu (41, p, off); }, true },
        { "mutate 13", [&] (PatternTools& t, StepPads& p) { return t.applyMutateMenu (13, p, off); }, false },
        { "mutate 51 (the caller's)", [&] (PatternTools& t, StepPads& p) { return t.applyMutateMenu (51, p, off); }, false },
    };
    for (const auto& row : rows)
    {
        PatternTools tools;
        tools.seed (9);
        auto pads = variedPads();
        const auto before = pads;
        // The return value is checked for every row, the no-change check only for rows that do not
        // edit.
        EXPECT_EQ (row.apply (tools, pads), row.edits) << row.name;
        if (! row.edits)
            EXPECT_EQ (changedFields (before, pads), 0) << row.name;
    }
}

//==============================================================================
TEST (PatternToolFields, ShuffleMovesTheSevenStepFieldsTogether)
{
    using Tuple = std::tuple<int, int, bool, int, int, float, int>;
    // The seven step fields as one tuple, so a whole step moved to another pad shows as the same
    // tuple there.
    auto tupleOf = [] (const SeqStep& s) { return Tuple { s.note, s.octave, s.active, s.behaviour, s.stutterCount, s.pan, s.velocity }; };

    for (std::uint32_t s = 1; s <= 20; ++s)
    {
        PatternTools tools;
        tools.seed (s);
        auto pads = variedPads();
        const auto before = pads;
        tools.shuffleSteps (pads);

        // Multisets compare contents regardless of order: equal means the shuffle only permutes
        // the tuples, with no value invented or lost.
        std::multiset<Tuple> was, now;
        int moved = 0;
        for (size_t i = 0; i < pads.size(); ++i)
        {
            was.insert (tupleOf (before[i]));
            now.insert (tupleOf (pads[i]));
            // No two varied pads share a tuple, so any pad whose fields differ received another
            // pad's step.
            moved += changedFields (before[i], pads[i]) != 0 ? 1 : 0;
            EXPECT_EQ (changedFields (before[i], pads[i]) & ~stepFields, 0) << "envelope, ramps and sound stay on pad " << i;
        }
        EXPECT_EQ (was, now) << "seed " << s;
        // At least two moved pads on each of the 20 seeds: the order has to change on every seed,
        // and any real permutation moves two or more pads.
        EXPECT_GE (moved, 2) << "seed " << s;
    }
}

TEST (PatternToolFields, InvertMirrorsVelocityOctaveAndPanOfEveryPad)
{
    // Edge values are planted: velocity 0 and 100, octave -4 and pan 1, whose mirrors are 100, 0,
    // 4 and -1.
    auto pads = variedPads();
    pads[0].velocity = 0;
    pads[1].velocity = 100;
    pads[2].octave = -4;
    pads[3].pan = 1.0f;
    const auto before = pads;
    PatternTools::invert (pads);
    for (size_t i = 0; i < pads.size(); ++i)
    {
        // Velocity mirrors within 0..100 as 100 - v; octave and pan flip sign.
        EXPECT_EQ (pads[i].velocity, 100 - before[i].velocity) << i;
        EXPECT_EQ (pads[i].octave, -before[i].octave) << i;
        EXPECT_EQ (pads[i].pan, -before[i].pan) << i;
    }
}

TEST (PatternToolFields, OctaveShiftMovesEveryPadByOneWithinPlusMinusFour)
{
    auto pads = variedPads();   // octaves -4..+4
    const auto before = pads;
    PatternTools::shiftOctave (pads, 1);
    // Up by one, capped at 4: pads already at 4 stay there, such as pad 8 (8 % 9 - 4 = 4).
    for (size_t i = 0; i < pads.size(); ++i)
        EXPECT_EQ (pads[i].octave, std::min (4, before[i].octave + 1)) << i;
    pads = before;
    PatternTools::shiftOctave (pads, -1);
    // Down by one, floored at -4, so pads 0 and 9, at octave -4, stay.
    for (size_t i = 0; i < pads.size(); ++i)
        EXPECT_EQ (pads[i].octave, std::max (-4, before[i].octave - 1)) << i;
}

TEST (PatternToolFields, BehaviourRandomGivesACountOnlyToNewStutters)
{
    // Behaviour menu items 1..5, six seeds each.
    for (int id = 1; id <= 5; ++id)
        for (std::uint32_t s = 1; s <= seeds; ++s)
        {
            PatternTools tools;
            tools.seed (s);
            auto pads = variedPads();
            const auto before = pads;
            tools.applyBehaviourMenu (id, pads);
            for (size_t i = 0; i < pads.size(); ++i)
            {
                // A pad that ends up a stutter has a count in 2..8, and any other pad keeps its
                // old count, so a count is drawn only for stutters.
                if (pads[i].behaviour == StepBehaviour::stutter)
                    EXPECT_TRUE (pads[i].stutterCount >= 2 && pads[i].stutterCount <= 8) << id << " pad " << i;
                else
                    EXPECT_EQ (pads[i].stutterCount, before[i].stutterCount) << id << " pad " << i;
            }
        }
}

TEST (PatternToolFields, CrossbreedTakesEachGroupWholeFromOneParent)
{
    // Per step: note, octave, velocity, pan and active state from one parent; behaviour and
    // stutter count each from a parent of their own draw. The pad keeps its envelope and ramps.
    int behaviourFromOtherParent = 0, stutterFromOtherParent = 0;
    for (std::uint32_t s = 1; s <= seeds; ++s)
    {
        PatternTools tools;
        tools.seed (s);
        auto pads = variedPads();
        const auto before = pads;
        tools.crossbreed (pads, parentA, parentB);
        for (size_t i = 0; i < pads.size(); ++i)
        {
            const auto& p = pads[i];
            // Parent notes are 20..35 and 100..115 and never meet, so the note alone tells each
            // step's main parent.
            const bool fromA = p.note == parentA.steps[i].note;
            const auto& main = fromA ? parentA.steps[i] : parentB.steps[i];
            EXPECT_EQ (p.note, main.note) << i;
            EXPECT_EQ (p.octave, main.octave) << i;
            EXPECT_EQ (p.velocity, main.velocity) << i;
            EXPECT_EQ (p.pan, main.pan) << i;
            EXPECT_EQ (p.active, main.active) << i;
            // shift and snag, 3 and 7 are the only values the parents hold, so behaviour and
            // stutter count may come from either parent.
            EXPECT_TRUE (p.behaviour == StepBehaviour::shift || p.behaviour == StepBehaviour::snag) << i;
            EXPECT_TRUE (p.stutterCount == 3 || p.stutterCount == 7) << i;
            // Counted across all seeds: at least one step has to take each of them from the other
            // parent, which shows a separate draw.
            behaviourFromOtherParent += p.behaviour != main.behaviour ? 1 : 0;
            stutterFromOtherParent += p.stutterCount != main.stutterCount ? 1 : 0;
            // Envelope, ramps, sound and recorded values stay with the pad; the parents' attack of
            // 99 would show here.
            EXPECT_EQ (changedFields (before[i], p) & ~stepFields, 0) << i;
        }
    }
    EXPECT_GT (behaviourFromOtherParent, 0) << "the behaviour has its own coin";
    EXPECT_GT (stutterFromOtherParent, 0) << "the stutter count has its own coin";
}

TEST (PatternToolFields, ActiveOnlyAndInactiveOnlyToolsLeaveTheOtherPadsWhole)
{
    // touchesActive says which pads a tool may alter: true for only the active pads, false for
    // only the inactive ones.
    struct Row { const char* name; Apply apply; bool touchesActive; };
    const std::vector<Row> rows {
        { "Preserve Root Notes", noteMenu (22), false },
        { "Mutate Pitch Wild", mutateMenu (12), true },
        { "Mutate Velocity Wild", mutateMenu (32), true },
    };
    for (const auto& row : rows)
        for (std::uint32_t s = 1; s <= seeds; ++s)
        {
            PatternTools tools;
            tools.seed (s);
            auto pads = variedPads();
            const auto before = pads;
            row.apply (tools, pads);
            int changedPads = 0;
            for (size_t i = 0; i < pads.size(); ++i)
            {
                // A pad whose active state differs from the row's has to come out unchanged in
                // every field.
                const bool mayChange = before[i].active == row.touchesActive;
                if (! mayChange)
                    EXPECT_EQ (changedFields (before[i], pads[i]), 0) << row.name << " pad " << i;
                changedPads += changedFields (before[i], pads[i]) != 0 ? 1 : 0;
            }
            // Each run still has to change at least one pad, so a tool that did nothing would
            // fail.
            EXPECT_GT (changedPads, 0) << row.name;
        }
}

TEST (PatternToolFields, MutationsStayWithinTheirSpanAndTheFieldRanges)
{
    // Extremes at both ends of each range, all active.
    StepPads pads {};
    // Even pads sit at the bottom of each range (note 0, velocity 0) and odd pads at the top (127,
    // 100), so every mutation has to be clamped on one side.
    for (int i = 0; i < numSeqSteps; ++i)
    {
        pads[(size_t) i].active = true;
        pads[(size_t) i].note = i % 2 == 0 ? 0 : 127;
        pads[(size_t) i].velocity = i % 2 == 0 ? 0 : 100;
    }
    // The mutate id, the largest move it may make, and whether it moves notes or velocities.
    struct Row { int id; int span; bool onNote; };
    for (const auto& row : std::vector<Row> { { 10, 2, true }, { 11, 5, true }, { 12, 12, true },
                                              { 30, 10, false }, { 31, 20, false }, { 32, 40, false } })
    {
        bool reachedSpan = false;
        // Over forty seeds, the full span has to be drawn at least once for each id.
        for (std::uint32_t s = 1; s <= 40; ++s)
        {
            PatternTools tools;
            tools.seed (s);
            auto p = pads;
            tools.applyMutateMenu (row.id, p, KeyLock {});
            for (size_t i = 0; i < p.size(); ++i)
            {
                const int was = row.onNote ? pads[i].note : pads[i].velocity;
                const int now = row.onNote ? p[i].note : p[i].velocity;
                const int top = row.onNote ? 127 : 100;
                // ASSERT stops at the first pad out of range, since later pads would only repeat
                // the failure.
                ASSERT_TRUE (now >= 0 && now <= top) << row.id;
                ASSERT_LE (std::abs (now - was), row.span) << row.id;
                // At an extreme only the inward move is possible, so reaching the span means a pad
                // moved up from 0 or down from the top by exactly span.
                reachedSpan = reachedSpan || std::abs (now - was) == row.span;
            }
        }
        EXPECT_TRUE (reachedSpan) << row.id << ": the full span is drawn";
    }
}

//==============================================================================
TEST (PatternToolFields, KeyLockedNoteToolsLandOnScaleNotesInEveryScale)
{
    // Every scale, with the key cycling 0..11 and the severity 1..10 by scale index; scale 13 gets
    // key 1 and severity 4.
    for (int scale = 0; scale < Scales::numScales; ++scale)
    {
        const auto lock = locked (scale % 12, scale);
        PatternTools tools;
        tools.seed ((std::uint32_t) scale + 1);
        tools.setSeverity (1 + scale % 10);

        auto pads = variedPads();
        for (auto& p : pads)
            p.note = lock.nearestScaleNote (p.note);   // start in the scale, as a locked pattern is

        // Randomising, root-preserving (22) and the three pitch mutations run in turn on the same
        // pads, each under the lock.
        ASSERT_TRUE (tools.randomiseNotes (pads, lock));
        tools.applyNoteMenu (22, pads, lock);
        for (int id : { 10, 11, 12 })
            tools.applyMutateMenu (id, pads, lock);

        // Every pad, active or not, has to end on a scale note.
        for (size_t i = 0; i < pads.size(); ++i)
            EXPECT_TRUE (lock.isNoteInScale (pads[i].note)) << Scales::get (scale).name << " pad " << i << " note " << pads[i].note;
    }
}

TEST (PatternToolFields, EvolveDenserMovesOnlyTheStepsItSwitchesOnIntoTheScale)
{
    const auto lock = locked (2, 10);   // D minor pentatonic
    for (std::uint32_t s = 1; s <= seeds; ++s)
    {
        PatternTools tools;
        tools.seed (s);
        auto pads = variedPads();
        // All pads off but pad 1, so Evolve Denser only has inactive pads to switch on.
        for (auto& p : pads)
            p.active = false;
        pads[1].active = true;
        pads[1].note = 61;   // out of the scale, but already on: it stays
        const auto before = pads;

        tools.applyMutateMenu (40, pads, lock);
        int switchedOn = 0;
        for (size_t i = 0; i < pads.size(); ++i)
        {
            // A pad turned on gets its note snapped to the nearest scale note and nothing else;
            // every other pad, pad 1 included, is left whole.
            if (pads[i].active && ! before[i].active)
            {
                ++switchedOn;
                EXPECT_EQ (pads[i].note, lock.nearestScaleNote (before[i].note)) << i;
                EXPECT_EQ (changedFields (before[i], pads[i]) & ~(active | note), 0) << i;
            }
            else
                EXPECT_EQ (changedFields (before[i], pads[i]), 0) << i;
        }
        // Between one and three pads are switched on per run.
        EXPECT_GE (switchedOn, 1);
        EXPECT_LE (switchedOn, 3);
        EXPECT_EQ (pads[1].note, 61);
    }
}

//==============================================================================
// The buttons of the panel reach the right tool and act on all sixteen pads, whatever the loop
// length.
TEST_F (SequencerFixture, ToolButtonsChangeTheirFieldsOnEveryPadBeyondTheLoop)
{
    using Tool = SequencerModel::ToolButton;
    // Each row is a panel action and the fields it may change.
    struct Row { const char* name; std::function<void()> click; int mayChange; };
    const std::vector<Row> rows {
        { "NoteRan", [this] { model->toolButtonClicked (Tool::noteRan); }, note },
        { "PanRan", [this] { model->toolButtonClicked (Tool::panRan); }, pan },
        { "StepRan", [this] { model->toolButtonClicked (Tool::stepRan); }, stepFields },
        { "VeloRan", [this] { model->toolButtonClicked (Tool::veloRan); }, velocity },
        { "Invert", [this] { model->toolButtonClicked (Tool::invert); }, velocity | octave | pan },
        { "BehavRan", [this] { model->toolButtonClicked (Tool::behavRan); }, behaviour | stutter },
        { "octave up", [this] { model->shiftOctave (1); }, octave },
        { "octave down", [this] { model->shiftOctave (-1); }, octave },
    };

    for (const auto& row : rows)
    {
        // Every row rebuilds the same pads through the model's setters, so each tool starts from
        // one pattern.
        for (int i = 0; i < numSeqSteps; ++i)
        {
            model->setStepStutter (i, 2 + i % 7);   // sets Stutter: the behaviour follows
            setStep (i, 40 + 3 * i, i % 4, 10 + 5 * i);
            model->setStepActive (i, i % 3 != 0);
            model->setStepOctave (i, (i % 5) - 2);
            model->setStepPan (i, -0.8f + 0.1f * (float) i);
        }
        // A loop of 4 leaves pads 4..15 outside it, and the tools still have to reach them.
        model->setLoopLength (4);
        const auto before = model->getPads();

        int changedBeyondLoop = 0, changed = 0;
        for (int k = 0; k < 3; ++k)   // shuffle may leave the pads past the loop alone once
            row.click();
        for (int i = 0; i < numSeqSteps; ++i)
        {
            // Each pad after the clicks is compared with the same pad before them.
            const int c = changedFields (before[(size_t) i], model->getPad (i));
            changed |= c;
            // Counts the changed pads at index 4 and above.
            changedBeyondLoop += i >= 4 && c != 0 ? 1 : 0;
        }
        EXPECT_EQ (changed & ~row.mayChange, 0) << row.name << " also changed " << fieldNames (changed & ~row.mayChange);
        EXPECT_NE (changed, 0) << row.name;
        EXPECT_GT (changedBeyondLoop, 0) << row.name;
        // The tools must leave the loop length alone.
        EXPECT_EQ (model->getCurrentLoopLength(), 4) << row.name;
        // Back to 16, so the next row's setup runs with the full loop.
        model->setLoopLength (16);
    }
}
