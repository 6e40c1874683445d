// The "Auto-Advance Banks" and "Transition Mode" choices, row by row: the item, its tick and
// when the bank moves on, step by step.
#include "SequencerFixture.h"

namespace
{
struct AdvanceRow
{
    int id;
    const char* text;
    int loops;   // 0: off
};

// Each id here is 200 plus its loop count, so 202 is "Every 2 loops" and 208 is "Every 8 loops";
// "Off" is 200 with a loop count of 0.
const std::vector<AdvanceRow> advanceRows {
    { 200, "Off", 0 }, { 201, "Every 1 loop", 1 }, { 202, "Every 2 loops", 2 }, { 204, "Every 4 loops", 4 },
    { 208, "Every 8 loops", 8 },
};

// Builds the bank knob menu for bank 0 at the given interval and keeps only the items under
// "Auto-Advance Banks", so findId looks only in that submenu.
MenuDescription advanceMenuFor (int loops)
{
    SequencerPanelMenus::BankLoopSettings settings;
    settings.autoAdvanceInterval = loops;
    const auto knob = SequencerPanelMenus::bankKnobMenu (0, settings);
    MenuDescription sub;
    sub.items = knob.findText ("Auto-Advance Banks")->subItems;
    return sub;
}
}

class AutoAdvanceTable : public SequencerFixture
{
protected:
    // A fresh model whose banks all loop `length` steps, started on bank A.
    void startWithLoopLength (int length)
    {
        // The old model is destroyed before the new one is built, so two models never share `host`
        // and `clock` at once.
        model.reset();
        model = std::make_unique<SequencerModel> (host, clock);
        // A fixed seed makes the probability rows give the same bank changes on every run.
        model->seedRandom (77);
        fillDistinctBanks ({ length, length, length, length });
        model->switchToBank (0);
        model->startSequencer();
    }

    // The 1-based advances after which the bank changed, over `advances` clock steps.
    std::vector<int> bankChanges (int advances)
    {
        // Records each clock step k after which the bank differs; with 2 loops of 3 steps it
        // returns {6, 12, 18, 24}.
        std::vector<int> at;
        int bank = model->getCurrentBank();
        for (int k = 1; k <= advances; ++k)
        {
            model->advanceStep();
            if (model->getCurrentBank() != bank)
            {
                EXPECT_EQ (model->getCurrentBank(), (bank + 1) % numSeqBanks) << "always the next bank, D to A";
                EXPECT_EQ (model->getCurrentStep(), 0) << "a new bank starts at its first step";
                bank = model->getCurrentBank();
                at.push_back (k);
            }
        }
        return at;
    }
};

TEST_F (AutoAdvanceTable, EachItemIsListedAndTickedAtItsInterval)
{
    // The "Off" menu has exactly one item per row, so the submenu holds no extra entries.
    ASSERT_EQ (advanceMenuFor (0).items.size(), advanceRows.size());
    for (const auto& row : advanceRows)
    {
        const auto menu = advanceMenuFor (row.loops);
        for (const auto& other : advanceRows)
        {
            const auto* item = menu.findId (other.id);
            ASSERT_NE (item, nullptr) << other.text;
            EXPECT_EQ (item->text, other.text);
            // Exactly one item is ticked for each interval: the one whose id belongs to the row
            // that built the menu.
            EXPECT_EQ (item->ticked, other.id == row.id) << row.text << " ticks " << other.text;
        }
    }
}

TEST_F (AutoAdvanceTable, EachItemMovesOnAfterItsNumberOfLoops)
{
    for (const auto& row : advanceRows)
        for (int length : { 1, 3, 16 })
        {
            startWithLoopLength (length);
            model->handleBankKnobMenu (0, row.id);
            EXPECT_EQ (model->getAutoAdvanceInterval(), row.loops) << row.text;

            // One bank lasts `period` clock steps; "Every 4 loops" with 3-step loops gives 12, so
            // 48 advances must change banks at 12, 24, 36 and 48.
            const int period = row.loops * length;
            // For "Off", 128 loops pass with no change, far more than the longest interval of 8
            // loops.
            const int advances = row.loops == 0 ? 8 * 16 * length : 4 * period;
            std::vector<int> expected;
            if (row.loops > 0)
                for (int k = 1; k <= 4; ++k)
                    expected.push_back (k * period);
            EXPECT_EQ (bankChanges (advances), expected) << row.text << ", loop length " << length;
            // For "Off" the bank never moves; otherwise four moves go A, B, C, D and back to A.
            EXPECT_EQ (model->getCurrentBank(), 0) << row.text << ": four moves come back to A";
        }
}

TEST_F (AutoAdvanceTable, EveryTransitionChoiceAdvancesAtThatRateAndOnlyAtLoopEnds)
{
    struct Row { int id; float probability; };
    for (const auto& row : std::vector<Row> { { 300, 1.0f }, { 301, 0.25f }, { 302, 0.5f }, { 303, 0.75f } })
    {
        startWithLoopLength (2);
        // Item 201 counts every loop end as a chance to move; the transition item then sets how
        // often that chance is taken.
        model->handleBankKnobMenu (0, 201);
        model->handleBankKnobMenu (0, row.id);

        const int loops = 2000;
        const auto changes = bankChanges (2 * loops);
        for (int k : changes)
            ASSERT_EQ (k % 2, 0) << "only at the end of a loop";
        // 2000 loop ends at 0.25 expect about 500 changes; the tolerance of 0.04 accepts 420 to
        // 580.
        EXPECT_NEAR ((double) changes.size() / loops, row.probability, 0.04) << row.id;
    }
}

TEST_F (AutoAdvanceTable, BankLoopingOverridesAutoAdvance)
{
    startWithLoopLength (4);
    model->handleBankKnobMenu (0, 201);
    // The bank loop wins: with 4-step loops and "Every 1 loop", banks would otherwise change every
    // 4 steps.
    model->handleBankKnobMenu (0, 103);   // Loop A->B->C->D: sixteen clock steps per bank
    const auto changes = bankChanges (64);
    EXPECT_EQ (changes, (std::vector<int> { 16, 32, 48, 64 }));
}
