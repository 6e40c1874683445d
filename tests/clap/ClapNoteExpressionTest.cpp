#include <gtest/gtest.h>

#include "ClapNoteRender.h"

// CLAP note expressions for tuning, volume and pan act on the voice of their note alone, from
// their sample, and leave the other voices as they were.
namespace
{
using namespace claptest;
constexpr double hzA = 110.0;      // A2, note 1
constexpr int latency = 144;       // 3 ms at 48 kHz

const HostNote noteA { 1, 45 }, noteB { 2, 52 };

NoteScenario notes (std::vector<HostNote> which, std::function<void (EventList&, const Instance&, int)> events)
{
    NoteScenario s;
    s.patch = heldSines();
    s.notes = std::move (which);
    s.blocks = 100;
    s.events = std::move (events);
    return s;
}

struct Row
{
    const char* name;
    clap_note_expression which;
    double value;
    bool byKey;   // addressed by key and channel instead of the note's id
};

float largestDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    float largest = 0.0f;
    for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        largest = std::max (largest, std::abs (a[i] - b[i]));
    return largest;
}

// Each expression sent to note 1 a tenth of a second in, by its id or by its key and channel.
// The output is the voices' sum: what note 2 adds to it must stay sample for sample what it plays
// alone, while note 1 alone shows the expression.
TEST (ClapNoteExpression, MovesTheVoiceOfItsNoteAloneAndLeavesTheOtherAlone)
{
    const auto aloneB = renderNotes (notes ({ noteB }, nullptr));
    const auto plainA = renderNotes (notes ({ noteA }, nullptr));
    ASSERT_FALSE (aloneB.left.empty());
    // 0.2 s: whole cycles of 110 Hz and its octave, so that neither leaks into the other's reading.
    const auto refL = window (plainA.left, 0.3, 0.2);
    const double refA = magnitude (refL, hzA);
    ASSERT_GT (refA, 0.002);

    const Row rows[] = {
        { "tuning up an octave", CLAP_NOTE_EXPRESSION_TUNING, 12.0, false },
        { "tuning by key and channel", CLAP_NOTE_EXPRESSION_TUNING, 12.0, true },
        { "volume a quarter", CLAP_NOTE_EXPRESSION_VOLUME, 0.25, false },
        { "pan hard left", CLAP_NOTE_EXPRESSION_PAN, 0.0, false },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        auto expression = [&row] (EventList& e, const Instance&, int b) {
            if (b == 18)
                e.expression (77, row.byKey ? -1 : noteA.id, row.byKey ? noteA.key : -1, row.byKey ? 0 : -1, row.which,
                              row.value);
        };
        const auto both = renderNotes (notes ({ noteB, noteA }, expression));
        const auto movedA = renderNotes (notes ({ noteA }, expression));
        EXPECT_LT (largestDifference (difference (both.left, movedA.left), aloneB.left), 1.0e-5f) << "note 2 moved";
        EXPECT_LT (largestDifference (difference (both.right, movedA.right), aloneB.right), 1.0e-5f) << "note 2 moved";

        const auto left = window (movedA.left, 0.3, 0.2), right = window (movedA.right, 0.3, 0.2);
        switch (row.which)
        {
            case CLAP_NOTE_EXPRESSION_TUNING:
                EXPECT_LT (magnitude (left, hzA), 0.01 * refA);
                EXPECT_NEAR (magnitude (left, 2 * hzA), refA, 0.05 * refA);
                break;
            case CLAP_NOTE_EXPRESSION_VOLUME:
                EXPECT_NEAR (magnitude (left, hzA), 0.25 * refA, 0.01 * refA);
                break;
            default:
                EXPECT_LT (magnitude (right, hzA), 0.01 * refA);
                EXPECT_NEAR (magnitude (left, hzA), std::sqrt (2.0) * refA, 0.02 * refA);
                break;
        }
        EXPECT_TRUE (both.violations.empty()) << both.violations.front();
    }
}

// From its own sample inside the block (the output runs late by the latency): a retune changes
// nothing before it, and the note from there on. At a note's first sample, it holds from that sample.
TEST (ClapNoteExpression, TakesEffectAtItsSample)
{
    NoteScenario s;
    s.patch = heldSines();
    s.notes = { { 1, 45 } };
    s.blocks = 40;
    const auto plain = renderNotes (s);
    constexpr int block = 20, offset = 201;
    s.events = [] (EventList& e, const Instance&, int b) {
        if (b == block)
            e.expression (offset, 1, -1, -1, CLAP_NOTE_EXPRESSION_TUNING, 7.0);
    };
    const auto retuned = renderNotes (s);
    ASSERT_EQ (plain.left.size(), retuned.left.size());
    size_t first = 0;
    while (first < plain.left.size() && plain.left[first] == retuned.left[first])
        ++first;
    // The new pitch moves the oscillator's phase from the sample after, and the drive and
    // shaper, which run at twice the rate, add one more.
    const auto at = (size_t) (block * (int) noteBlock + offset + latency);
    EXPECT_GE (first, at);
    EXPECT_LE (first, at + 2);

    // A volume of 0 sent with the note-on: not a sample of the note is heard.
    s.events = [] (EventList& e, const Instance&, int b) {
        if (b == 0)
            e.expression (0, 1, -1, -1, CLAP_NOTE_EXPRESSION_VOLUME, 0.0);
    };
    const auto silenced = renderNotes (s);
    EXPECT_EQ (testsupport::rms (silenced.left.data(), (int) silenced.left.size()), 0.0f);
    EXPECT_GT (rmsOf (plain.left), 0.01f);
}
}
