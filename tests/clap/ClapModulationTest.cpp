#include <gtest/gtest.h>

#include "ClapNoteRender.h"

// Polyphonic modulation: a parameter's modulation of one note (by its id) moves that note's voice
// alone, added to the shared value inside the parameter's range; the shared value and the other
// voices stay as they were. Modulation of every note moves them all, notes to come as well.
namespace
{
using namespace claptest;
constexpr double windowStart = 0.1, windowLength = 0.4;

// A patch where every per-note parameter is heard: a saw and a pulse wave mixed and detuned,
// driven into a resonant filter that its envelope opens at each note. Quiet enough that nothing
// after the voices limits, so that the output is the sum of the voices.
PatchValues busyPatch()
{
    return withValues (heldSines(), { { "gain", -20.0 }, { "osc1Wave", 1.0 }, { "osc2Wave", 6.0 }, { "oscMix", 0.5 },
                                      { "detuneCents", 7.0 }, { "pulseWidth", 0.5 }, { "cutoff", 700.0 },
                                      { "resonance", 2.0 }, { "drive", 6.0 }, { "filtEnvAmt", 12.0 },
                                      { "filtAttack", 1.0 }, { "filtDecay", 300.0 }, { "filtSustain", 0.3 } });
}

// Notes 1 (A1) and 2 (E2); `modulate` sends the host's modulation at the first sample.
NoteRender render (std::vector<HostNote> notes, std::function<void (EventList&, const Instance&)> modulate)
{
    NoteScenario s;
    s.patch = busyPatch();
    s.notes = std::move (notes);
    s.blocks = (int) ((windowStart + windowLength) * noteRate / noteBlock) + 1;
    s.events = [modulate] (EventList& e, const Instance& clap, int b) {
        if (b == 0 && modulate)
            modulate (e, clap);
    };
    return renderNotes (s);
}

std::vector<float> measured (const std::vector<float>& x)
{
    return window (x, windowStart, windowLength);
}

float largestDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    float largest = 0.0f;
    for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        largest = std::max (largest, std::abs (a[i] - b[i]));
    return largest;
}

const HostNote noteA { 1, 33 }, noteB { 2, 40 };

// Every per-note parameter, row by row: modulating note 1 changes what note 1 plays and leaves
// note 2 sample for sample as it plays alone (the output is the voices' sum).
TEST (ClapModulation, OfOneNoteMovesItsVoiceAloneForEveryPerNoteParameter)
{
    const auto aloneB = render ({ noteB }, nullptr);
    const auto plainA = render ({ noteA }, nullptr);
    ASSERT_FALSE (aloneB.left.empty());
    const auto bLeft = measured (aloneB.left), bRight = measured (aloneB.right);
    ASSERT_GT (rmsOf (bLeft), 0.001f);

    for (const char* name : { "Cutoff", "Resonance", "Filter Env Amt (st)", "Drive", "Osc Mix", "Pulse Width",
                              "Detune (cents)", "Pan" })
    {
        SCOPED_TRACE (name);
        auto modulate = [name] (EventList& e, const Instance& clap) {
            const auto id = clap.paramId (name);
            const double shared = clap.paramValue (id);
            e.paramMod (0, id, noteA.id, -1, -1, shared > 0.6 ? -0.3 : 0.3);
        };
        const auto both = render ({ noteB, noteA }, modulate);
        const auto movedA = render ({ noteA }, modulate);
        for (const bool leftSide : { true, false })
        {
            const auto& whole = leftSide ? both.left : both.right;
            const auto& a = leftSide ? movedA.left : movedA.right;
            const auto bPart = difference (measured (whole), measured (a));
            EXPECT_LT (largestDifference (bPart, leftSide ? bLeft : bRight), 1.0e-4f) << "note 2 moved";
            const auto change = difference (measured (a), measured (leftSide ? plainA.left : plainA.right));
            EXPECT_GT (rmsOf (change), 0.05f * rmsOf (measured (leftSide ? plainA.left : plainA.right)))
                << "note 1 did not move";
        }
        EXPECT_TRUE (both.violations.empty()) << both.violations.front();
    }
}

// The note's value stays inside the parameter's range: a modulation past its end plays as the end.
TEST (ClapModulation, StaysInsideTheParametersRange)
{
    for (const auto& [shared, amount, end] : { std::tuple { 0.9, 0.5, 1.0 }, std::tuple { 0.2, -0.6, 0.0 } })
    {
        SCOPED_TRACE (amount);
        const auto past = render ({ noteA }, [shared = shared, amount = amount] (EventList& e, const Instance& clap) {
            const auto cutoff = clap.paramId ("Cutoff");
            e.paramValue (0, cutoff, shared);
            e.paramMod (0, cutoff, noteA.id, -1, -1, amount);
        });
        const auto atEnd = render ({ noteA }, [end = end] (EventList& e, const Instance& clap) {
            e.paramValue (0, clap.paramId ("Cutoff"), end);
        });
        EXPECT_LT (largestDifference (measured (past.left), measured (atEnd.left)), 1.0e-6f);
    }
}

TEST (ClapModulation, LeavesTheSharedValueAndEndsWithItsNote)
{
    NoteScenario s;
    s.patch = busyPatch();
    s.notes = { noteA };
    s.blocks = 160;
    double sharedBefore = 0.0, sharedAfter = 0.0;
    // Modulated, released, and played again as a new note on the same key (and voice).
    s.events = [&] (EventList& e, const Instance& clap, int b) {
        const auto cutoff = clap.paramId ("Cutoff");
        if (b == 0)
        {
            sharedBefore = clap.paramValue (cutoff);
            e.paramMod (0, cutoff, noteA.id, -1, -1, 0.4);
        }
        if (b == 20)
            sharedAfter = clap.paramValue (cutoff);
        if (b == 40)
            e.noteOff (0, noteA.id, noteA.key);
        if (b == 80)
            e.noteOn (0, 3, noteA.key);
    };
    const auto r = renderNotes (s);
    EXPECT_EQ (sharedAfter, sharedBefore);
    ASSERT_EQ (r.ends.size(), 1u);
    EXPECT_EQ (r.ends[0].note_id, noteA.id);

    // The new note plays as an unmodulated one does from the same start.
    NoteScenario plain = s;
    plain.events = [] (EventList& e, const Instance&, int b) {
        if (b == 40)
            e.noteOff (0, noteA.id, noteA.key);
        if (b == 80)
            e.noteOn (0, 3, noteA.key);
    };
    const auto p = renderNotes (plain);
    const auto from = (size_t) (80 * noteBlock);
    EXPECT_LT (largestDifference (slice (r.left, from, 80 * noteBlock), slice (p.left, from, 80 * noteBlock)), 1.0e-5f);
    EXPECT_GT (largestDifference (slice (r.left, 0, 30 * noteBlock), slice (p.left, 0, 30 * noteBlock)), 1.0e-3f);
}

// Modulation of every note (no id, key or channel) moves both voices, and a note that starts later.
TEST (ClapModulation, OfEveryNoteMovesAllOfThem)
{
    auto everyNote = [] (EventList& e, const Instance& clap) {
        e.paramMod (0, clap.paramId ("Cutoff"), -1, -1, -1, 0.3);
    };
    const auto both = render ({ noteB, noteA }, everyNote);
    const auto movedA = render ({ noteA }, everyNote);
    const auto aloneB = render ({ noteB }, nullptr);
    const auto bPart = difference (measured (both.left), measured (movedA.left));
    EXPECT_GT (rmsOf (difference (bPart, measured (aloneB.left))), 0.05f * rmsOf (measured (aloneB.left)));

    NoteScenario later;
    later.patch = busyPatch();
    later.blocks = 100;
    later.events = [&everyNote] (EventList& e, const Instance& clap, int b) {
        if (b == 0)
            everyNote (e, clap);
        if (b == 10)
            e.noteOn (0, 5, noteB.key);
    };
    NoteScenario unmodulated = later;
    unmodulated.events = [] (EventList& e, const Instance&, int b) {
        if (b == 10)
            e.noteOn (0, 5, noteB.key);
    };
    const auto a = renderNotes (later), p = renderNotes (unmodulated);
    EXPECT_GT (rmsOf (difference (window (a.left, 0.2, 0.2), window (p.left, 0.2, 0.2))), 0.05f * rmsOf (window (p.left, 0.2, 0.2)));
}
}
