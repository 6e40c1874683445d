// The pattern-tool buttons: their menus as the user sees them and what each choice does.
#include "MenuText.h"
#include "SequencerFixture.h"

using MenuText::lines;
using Lines = std::vector<juce::String>;
using Tool = SequencerModel::ToolButton;

TEST_F (SequencerFixture, ToolMenuItems)
{
    struct Case { Tool tool; Lines expected; };
    // In the expected lines, the default severity item (5) is the only one marked with " *". The
    // crossbreed ids skip 54, 55 and 58. StepRan is expected to have no menu at all.
    const std::vector<Case> cases {
        { Tool::noteRan, { "## Note Range Severity", "[1] 1 - Narrow (C4 area)", "[2] 2", "[3] 3", "[4] 4",
                           "[5] 5 - Medium (~3 octaves) *", "[6] 6", "[7] 7", "[8] 8", "[9] 9", "[10] 10 - Full Range (-1 to 9)",
                           "---", "## Constrained Randomize", "[20] Randomize Pitch Only (keep rhythm/velocity/pan)",
                           "[21] Randomize Rhythm Only (toggle on/off steps)",
                           "[22] Preserve Root Notes (randomize only non-toggled)" } },
        { Tool::panRan, { "## Pan Randomize Constraints", "[1] Full Random (-1 to +1)", "[2] Narrow (center-biased, -0.4 to +0.4)",
                          "[3] Left Half Only (-1 to 0)", "[4] Right Half Only (0 to +1)",
                          "[5] Keep Existing Spread (shuffle pans between steps)" } },
        { Tool::veloRan, { "## Velocity Constraints", "[1] Full Random (0-100)", "[2] Soft (20-60)", "[3] Hard (60-100)",
                           "[4] Accented (alternate high/low)", "[5] Ramp Up (low to high across steps)",
                           "[6] Ramp Down (high to low across steps)" } },
        { Tool::behavRan, { "## Behavior Constraints", "[1] All Behaviors (Normal/Shift/Stutter/Snag/Skip)",
                            "[2] Rhythmic Only (Normal/Skip)", "[3] Glitchy (Stutter/Skip)", "[4] Legato (Normal/Snag)",
                            "[5] No Skips (Normal/Shift/Stutter/Snag)" } },
        { Tool::invert, { "## MUTATE Pattern", "> Mutate Pitch", "  [10] Subtle (+-2 semitones)", "  [11] Medium (+-5 semitones)",
                          "  [12] Wild (+-12 semitones)", "> Mutate Rhythm", "  [20] Subtle (1-2 flips)", "  [21] Medium (3-4 flips)",
                          "  [22] Wild (5-8 flips)", "> Mutate Velocity", "  [30] Subtle (+-10)", "  [31] Medium (+-20)",
                          "  [32] Wild (+-40)", "---", "[40] Evolve Denser (add steps)", "[41] Evolve Sparser (remove steps)", "---",
                          "> Crossbreed Banks", "  [51] Bank A x Bank B", "  [52] Bank A x Bank C", "  [53] Bank A x Bank D",
                          "  [56] Bank B x Bank C", "  [57] Bank B x Bank D", "  [59] Bank C x Bank D" } },
        { Tool::stepRan, {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (lines (model->describeToolMenu (c.tool)), c.expected) << (int) c.tool;
}

TEST_F (SequencerFixture, SeverityItemsSetTheSeverityAndFlashTheButton)
{
    // Each severity from 1 to 10 must return a flash of that colour for 200 ms and store the
    // severity. It must leave exactly one ticked item, the one whose id equals the severity.
    for (int s = 1; s <= 10; ++s)
    {
        const auto flash = model->handleToolMenu (Tool::noteRan, s);
        ASSERT_TRUE (flash.has_value()) << s;
        EXPECT_EQ (flash->colour, 0xffffa500u);
        EXPECT_EQ (flash->durationMs, 200);
        EXPECT_EQ (model->getPatternTools().getSeverity(), s);
        const auto menu = model->describeToolMenu (Tool::noteRan);
        for (const auto* item : menu.allItems())
            EXPECT_EQ (item->ticked, item->id == s) << s << " " << item->text;
    }
    // Ten severity changes later, the undo history is still empty.
    EXPECT_FALSE (model->canUndo()) << "severity is no edit";

    // Only severity items flash. The constrained-randomise ids 20 to 22, the unlisted ids 0 and
    // 11, and PanRan's first item all return no value.
    for (int id : { 20, 21, 22, 0, 11 })
        EXPECT_FALSE (model->handleToolMenu (Tool::noteRan, id).has_value()) << id;
    EXPECT_FALSE (model->handleToolMenu (Tool::panRan, 1).has_value());
}

TEST_F (SequencerFixture, EveryToolMenuItemEditsThePadsWithUndo)
{
    // Each item of each menu (severity aside) changes the pads and can be undone exactly.
    for (Tool tool : { Tool::noteRan, Tool::panRan, Tool::veloRan, Tool::behavRan, Tool::invert })
    {
        const auto menu = model->describeToolMenu (tool);
        for (const auto* item : menu.allItems())
        {
            // Ids 1 to 10 of NoteRan are severities, covered above, and change no pads.
            if (tool == Tool::noteRan && item->id <= 10)
                continue;
            // Refilled before every item, so each choice starts from the same pads and its undo is
            // checked against them.
            fillDistinctBanks();
            for (int i = 0; i < numSeqSteps; ++i)
            {
                // Evolving needs steps to switch: all off to add, all on to remove, else mixed.
                const bool on = item->id == PatternTools::MutateMenu::evolveSparser
                             || (item->id != PatternTools::MutateMenu::evolveDenser && i % 3 != 0);
                model->setStepActive (i, on);
                // Pans spread from -0.8 at step 0 upward in steps of 0.1, so that shuffling pans
                // between steps changes some pad.
                model->setStepPan (i, (float) (i - 8) / 10.0f);
            }
            const auto before = model->getPads();

            model->handleToolMenu (tool, item->id);
            bool changed = false;
            for (int i = 0; i < numSeqSteps; ++i)
                changed = changed || ! model->getPad (i).samePatternAs (before[(size_t) i]);
            EXPECT_TRUE (changed) << item->text;

            // The undo entry is named with the exact text of the chosen menu item.
            EXPECT_EQ (model->getUndoName(), item->text);
            EXPECT_TRUE (model->undo()) << item->text;
            // Undo must restore every pad, not just the changed ones.
            for (int i = 0; i < numSeqSteps; ++i)
                EXPECT_TRUE (model->getPad (i).samePatternAs (before[(size_t) i])) << item->text << " pad " << i;
        }
    }
}

TEST_F (SequencerFixture, CrossbreedItemsMixTheirTwoBanks)
{
    // Each pad's note encodes its source, so bankAndStep recovers which bank and step it came
    // from.
    fillDistinctBanks();   // note = 32 x bank + step
    // The current bank is set to 1 beforehand; crossbreeding and undoing must leave it there.
    model->switchToBank (1);

    struct Case { int id, a, b; };
    for (const auto& c : std::vector<Case> { { 51, 0, 1 }, { 52, 0, 2 }, { 53, 0, 3 }, { 56, 1, 2 }, { 57, 1, 3 }, { 59, 2, 3 } })
    {
        model->handleToolMenu (Tool::invert, c.id);
        std::set<int> sources;
        for (int i = 0; i < numSeqSteps; ++i)
        {
            // Every pad keeps its own step index, and the set of source banks must be exactly the
            // item's two banks.
            const auto [bank, step] = bankAndStep (model->getPad (i).note);
            EXPECT_EQ (step, i);
            sources.insert (bank);
        }
        EXPECT_EQ (sources, (std::set<int> { c.a, c.b })) << c.id;
        const auto menu = model->describeToolMenu (Tool::invert);
        EXPECT_EQ (model->getUndoName(), menu.findId (c.id)->text);
        // Undone before the next id, so each crossbreed mixes the freshly filled banks.
        model->undo();
    }
    EXPECT_EQ (model->getCurrentBank(), 1);
}

TEST_F (SequencerFixture, ToolButtonsLeftAndRightClick)
{
    fillDistinctBanks();
    const auto before = model->getPads();

    model->toolButtonClicked (Tool::invert);
    // The fixture's velocity 80 is expected as 20 after a left-click on Invert, that is 100 minus
    // 80.
    EXPECT_EQ (model->getPad (3).velocity, 20) << "80 inverted";
    // StepRan's right-click returns false and undoes the invert, so pad 3 must match its snapshot
    // again.
    EXPECT_FALSE (model->toolButtonRightClicked (Tool::stepRan)) << "StepRan's right button undoes";
    EXPECT_TRUE (model->getPad (3).samePatternAs (before[3]));

    for (Tool tool : { Tool::noteRan, Tool::panRan, Tool::veloRan, Tool::invert, Tool::behavRan })
        EXPECT_TRUE (model->toolButtonRightClicked (tool)) << (int) tool;

    const std::pair<Tool, const char*> names[] = { { Tool::noteRan, "NoteRan" }, { Tool::panRan, "PanRan" },
                                                   { Tool::stepRan, "StepRan" }, { Tool::veloRan, "VeloRan" },
                                                   { Tool::invert, "Invert" }, { Tool::behavRan, "BehavRan" } };
    // For every tool, including StepRan itself, a left-click must record an undo entry under the
    // tool's name. StepRan's right-click must then restore every pad.
    for (const auto& [tool, name] : names)
    {
        const auto pads = model->getPads();
        model->toolButtonClicked (tool);
        EXPECT_EQ (model->getUndoName(), name);
        EXPECT_FALSE (model->toolButtonRightClicked (Tool::stepRan)) << name;
        for (int i = 0; i < numSeqSteps; ++i)
            EXPECT_TRUE (model->getPad (i).samePatternAs (pads[(size_t) i])) << name << " pad " << i;
    }
}
