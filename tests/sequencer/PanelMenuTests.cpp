// The bank pad, bank knob, loop knob, key / scale and knob menus: items, ticks and results.
#include "MenuText.h"
#include "SequencerFixture.h"

using MenuText::lines;
using MenuText::submenu;
using Lines = std::vector<juce::String>;

namespace
{
// The character that separates bank letters in loop-chain item text, built from UTF-8 bytes.
const juce::String arrow = juce::String (juce::CharPointer_UTF8 ("\xe2\x86\x92"));

// Swaps each "->" in a chain for `arrow`, so "Loop B->C (32)" can be written readably and still
// match the menu text.
juce::String withArrows (const char* chain) { return juce::String (chain).replace ("->", arrow); }

// The Auto-Advance submenu with nothing chosen: Off is ticked, and each other id is 200 plus its
// loop count.
const Lines untickedAdvance { "[200] Off *", "[201] Every 1 loop", "[202] Every 2 loops", "[204] Every 4 loops",
                              "[208] Every 8 loops" };
// The Transition Mode submenu in its default state: Immediate is ticked, and ids 301 to 303 are
// the 25, 50 and 75 percent probabilities.
const Lines immediateTransition { "[300] Immediate *", "[301] Probability 25%", "[302] Probability 50%",
                                  "[303] Probability 75%" };
}

// Chains start at the knob's bank (1 is B) and span 2, 3 or 4 banks as ids 101 to 103. Their
// lengths are 16 steps per bank: 32, 48, 64. Only Loop Banks has a separator after Off, and
// submenu items are indented two spaces.
TEST_F (SequencerFixture, BankKnobMenuItems)
{
    EXPECT_EQ (lines (model->describeBankKnobMenu (1)),
               (Lines { "## BANK (Right-click)", "---", "> Loop Banks", "  [100] Off *", "  ---",
                        "  [101] " + withArrows ("Loop B->C (32)"), "  [102] " + withArrows ("Loop B->C->D (48)"),
                        "  [103] " + withArrows ("Loop B->C->D->A (64)"), "> Auto-Advance Banks", "  " + untickedAdvance[0],
                        "  " + untickedAdvance[1], "  " + untickedAdvance[2], "  " + untickedAdvance[3], "  " + untickedAdvance[4],
                        "> Transition Mode", "  " + immediateTransition[0], "  " + immediateTransition[1],
                        "  " + immediateTransition[2], "  " + immediateTransition[3] }));

    // Letters wrap from D; out-of-range knob values are clamped.
    EXPECT_EQ (lines (submenu (model->describeBankKnobMenu (3), "Loop Banks")),
               (Lines { "[100] Off *", "---", "[101] " + withArrows ("Loop D->A (32)"), "[102] " + withArrows ("Loop D->A->B (48)"),
                        "[103] " + withArrows ("Loop D->A->B->C (64)") }));
    // -5 clamps to bank A. Index 2 is the first chain, after Off and the separator.
    EXPECT_EQ (lines (submenu (model->describeBankKnobMenu (-5), "Loop Banks"))[2], "[101] " + withArrows ("Loop A->B (32)"));
}

// Choosing 102 on knob 1 moves the tick from Off to B->C->D. A chain of the same length from C is
// a different chain, so knob 2's submenu ticks nothing, not even Off. Choosing 100 afterwards
// ticks Off again.
TEST_F (SequencerFixture, LoopBanksTickOnlyTheChainThatRuns)
{
    model->handleBankKnobMenu (1, 102);   // Loop B->C->D (48)
    const auto fromB = lines (submenu (model->describeBankKnobMenu (1), "Loop Banks"));
    EXPECT_EQ (fromB, (Lines { "[100] Off", "---", "[101] " + withArrows ("Loop B->C (32)"),
                               "[102] " + withArrows ("Loop B->C->D (48)") + " *", "[103] " + withArrows ("Loop B->C->D->A (64)") }));

    // The same length from another start bank is not this chain.
    for (const auto& l : lines (submenu (model->describeBankKnobMenu (2), "Loop Banks")))
        EXPECT_FALSE (l.endsWith (" *")) << l;

    model->handleBankKnobMenu (1, 100);
    const auto loopBanks = submenu (model->describeBankKnobMenu (1), "Loop Banks");
    EXPECT_TRUE (loopBanks.findId (100)->ticked);
}

// While stopped, a chain choice jumps straight to its start bank. It also writes enabled, start
// and count to host state at once: B, 3 banks.
TEST_F (SequencerFixture, LoopChainWhileStoppedSwitchesToTheStartBankAndPushes)
{
    model->handleBankKnobMenu (1, 102);
    EXPECT_EQ (model->getCurrentBank(), 1);
    EXPECT_TRUE (model->isBankLoopEnabled());
    EXPECT_EQ (model->getBankLoopStartBank(), 1);
    EXPECT_EQ (model->getBankLoopNumBanks(), 3);
    EXPECT_TRUE (host.state.bankLoopEnabled) << "pushed at once";
    EXPECT_EQ (host.state.bankLoopNumBanks, 3);
}

// At 375 ms the fourth step has just played in bank A. The chain is stored and pushed, but the
// switch to B waits for the step at 500 ms.
TEST_F (SequencerFixture, LoopChainWhilePlayingKeepsTheCurrentBankUntilTheChainGetsThere)
{
    fillDistinctBanks();
    startAtZero();
    clock.advanceTo (125 * 3);
    model->handleBankKnobMenu (1, 102);
    EXPECT_EQ (model->getCurrentBank(), 0) << "no switch while playing";
    EXPECT_TRUE (host.state.bankLoopEnabled);
    EXPECT_EQ (host.state.bankLoopStartBank, 1);

    clock.advanceTo (125 * 4);
    EXPECT_EQ (model->getCurrentBank(), 1) << "the next step plays the chain";
}

// Each auto-advance id sets the interval to id minus 200, with 200 giving 0 (Off). After each
// choice, only the chosen item in the submenu is ticked.
TEST_F (SequencerFixture, AutoAdvanceAndTransitionItemsAndTicks)
{
    struct Case { int id; int interval; };
    for (const auto& c : std::vector<Case> { { 201, 1 }, { 202, 2 }, { 204, 4 }, { 208, 8 }, { 200, 0 } })
    {
        model->handleBankKnobMenu (0, c.id);
        EXPECT_EQ (model->getAutoAdvanceInterval(), c.interval) << c.id;
        const auto advance = submenu (model->describeBankKnobMenu (0), "Auto-Advance Banks");
        for (const auto* item : advance.allItems())
            EXPECT_EQ (item->ticked, item->id == c.id) << c.id << " " << item->text;
    }

    // Ids 301 to 303 switch to probability mode at 0.25, 0.5 or 0.75 and tick only themselves. Id
    // 300 returns to immediate, and the submenu again matches its default lines.
    struct ProbabilityCase { int id; float p; };
    for (const auto& c : std::vector<ProbabilityCase> { { 301, 0.25f }, { 302, 0.5f }, { 303, 0.75f } })
    {
        model->handleBankKnobMenu (0, c.id);
        EXPECT_EQ (model->getTransitionMode(), SequencerModel::transitionProbability);
        EXPECT_FLOAT_EQ (model->getTransitionProbabilityValue(), c.p);
        const auto transition = submenu (model->describeBankKnobMenu (0), "Transition Mode");
        for (const auto* item : transition.allItems())
            EXPECT_EQ (item->ticked, item->id == c.id) << c.id << " " << item->text;
    }

    model->handleBankKnobMenu (0, 300);
    EXPECT_EQ (model->getTransitionMode(), SequencerModel::transitionImmediate);
    EXPECT_EQ (lines (submenu (model->describeBankKnobMenu (0), "Transition Mode")), immediateTransition);
}

// Ticks come from bands around the menu values: 0.1 ticks 25%, 0.45 ticks 50% and 0.9 ticks 75%.
// 0.35 and 0.65 tick none of them, and Immediate stays unticked in every case.
TEST_F (SequencerFixture, TransitionTicksFollowTheProbabilityBands)
{
    struct Case { float p; std::array<bool, 3> ticks; };
    for (const auto& c : std::vector<Case> { { 0.1f, { true, false, false } }, { 0.35f, { false, false, false } },
                                             { 0.45f, { false, true, false } }, { 0.65f, { false, false, false } },
                                             { 0.9f, { false, false, true } } })
    {
        model->setTransitionProbability (c.p);
        const auto menu = model->describeBankKnobMenu (0);
        EXPECT_FALSE (menu.findId (300)->ticked);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ (menu.findId (301 + k)->ticked, c.ticks[(size_t) k]) << c.p << " " << k;
    }
}

// Bank C's pad menu has a heading, copy, a paste that stays disabled until something is copied,
// clear, and chains starting at C. Pad index 4 has no bank, so its menu is empty.
TEST_F (SequencerFixture, BankPadMenuItems)
{
    EXPECT_EQ (lines (model->describeBankPadMenu (2)),
               (Lines { "## Bank C", "---", "[1] Copy Bank C", "[2] Paste to Bank C (disabled)", "---", "[3] Clear Bank C",
                        "> Loop Banks", "  [100] Off *", "  ---", "  [101] " + withArrows ("Loop C->D (32)"),
                        "  [102] " + withArrows ("Loop C->D->A (48)"), "  [103] " + withArrows ("Loop C->D->A->B (64)") }));
    EXPECT_TRUE (model->describeBankPadMenu (4).items.empty());

    model->handleBankPadMenu (0, 1);
    const auto afterCopy = model->describeBankPadMenu (2);
    EXPECT_TRUE (afterCopy.findId (2)->enabled) << "paste after a copy";
}

TEST_F (SequencerFixture, BankPadCopyPasteClearAndLoop)
{
    // Pad 4 is set with velocity 45 and the loop length with 9. Pasting with an empty clipboard
    // leaves bank D's step 4 inactive.
    setStep (4, 55, StepBehaviour::normal, 45);
    model->setLoopLength (9);
    model->handleBankPadMenu (0, 2);   // nothing to paste yet
    EXPECT_FALSE (model->getBank (3).steps[4].active);

    model->handleBankPadMenu (0, 1);   // copies the current bank with its unsaved pad edits
    // The paste into bank D carries the step's velocity and the bank's loop length of 9, not just
    // the active flags.
    model->handleBankPadMenu (3, 2);
    EXPECT_TRUE (model->getBank (3).steps[4].active);
    EXPECT_EQ (model->getBank (3).steps[4].velocity, 45);
    EXPECT_EQ (model->getBank (3).loopLength, 9);

    // Clearing the current bank resets the visible pads to velocity 80, decay 30 and a loop length
    // of 16.
    model->handleBankPadMenu (0, 3);
    EXPECT_FALSE (model->getPad (4).active) << "clearing the current bank reloads the pads";
    EXPECT_EQ (model->getPad (4).velocity, 80);
    EXPECT_EQ (model->getPad (4).decay, 30);
    EXPECT_EQ (model->getCurrentLoopLength(), 16);

    // A chain chosen from a pad starts at that pad's bank and, while stopped, switches to it. Only
    // C's pad menu ticks the chain.
    model->handleBankPadMenu (2, 101);   // Loop C->D, from this pad's bank
    EXPECT_TRUE (model->isBankLoopEnabled());
    EXPECT_EQ (model->getBankLoopStartBank(), 2);
    EXPECT_EQ (model->getBankLoopNumBanks(), 2);
    EXPECT_EQ (model->getCurrentBank(), 2);
    const auto padC = model->describeBankPadMenu (2);
    const auto padB = model->describeBankPadMenu (1);
    EXPECT_TRUE (padC.findId (101)->ticked);
    EXPECT_FALSE (padB.findId (101)->ticked);
}

// Ids 1 and 2 toggle their flags independently. The tooltip appends [MONO] before [CUT@END], and
// toggling 1 again drops only [MONO].
TEST_F (SequencerFixture, LoopKnobMenuTogglesTheCutsAndTheTooltip)
{
    EXPECT_EQ (lines (model->describeLoopKnobMenu()),
               (Lines { "## NoteCut Options", "[1] Cut on Each Step (Mono Mode)", "[2] Cut at Loop End", "---",
                        "[3] Cut All Notes Now" }));
    EXPECT_EQ (model->getLoopKnobTooltip(), "Loop Length");

    model->handleLoopKnobMenu (1);
    EXPECT_TRUE (model->isNoteCutOnStep());
    EXPECT_EQ (model->getLoopKnobTooltip(), "Loop Length [MONO]");
    model->handleLoopKnobMenu (2);
    EXPECT_EQ (model->getLoopKnobTooltip(), "Loop Length [MONO] [CUT@END]");
    EXPECT_EQ (lines (model->describeLoopKnobMenu())[1], "[1] Cut on Each Step (Mono Mode) *");
    EXPECT_EQ (lines (model->describeLoopKnobMenu())[2], "[2] Cut at Loop End *");
    model->handleLoopKnobMenu (1);
    EXPECT_EQ (model->getLoopKnobTooltip(), "Loop Length [CUT@END]");
}

TEST_F (SequencerFixture, CutAllNotesNowReleasesHeldNotes)
{
    // A snag step leaves its note held after start. Id 3 releases every held note without stopping
    // playback.
    setStep (0, 40, StepBehaviour::snag);
    startAtZero();
    ASSERT_FALSE (host.held.empty());
    model->handleLoopKnobMenu (3);
    EXPECT_TRUE (host.held.empty());
    EXPECT_TRUE (model->isPlaying());
}

// Key ids are 100 to 111 in C to B order and scale ids are 200 to 213 in table order, with C and
// Major ticked at first. After a menu choice the text uses the full scale name.
TEST_F (SequencerFixture, KeyScaleMenuItemsAndResults)
{
    Lines expected { "> Key" };
    const std::array<const char*, 12> keys { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    for (int k = 0; k < 12; ++k)
        expected.push_back ("  [" + juce::String (100 + k) + "] " + keys[(size_t) k] + (k == 0 ? " *" : ""));
    expected.push_back ("> Scale");
    const std::array<const char*, 14> scales { "Major", "Minor", "Harmonic Min", "Melodic Min", "Dorian", "Phrygian",
                                               "Phrygian Dom", "Lydian", "Mixolydian", "Locrian", "Minor Pent",
                                               "Major Pent", "Blues", "Hungarian Min" };
    for (int s = 0; s < 14; ++s)
        expected.push_back ("  [" + juce::String (200 + s) + "] " + scales[(size_t) s] + (s == 0 ? " *" : ""));
    EXPECT_EQ (lines (model->describeKeyScaleMenu()), expected);
    EXPECT_EQ (model->getKeyScaleText(), "C Maj");

    model->handleKeyScaleMenu (103);
    model->handleKeyScaleMenu (204);
    EXPECT_EQ (model->getKeyScaleText(), "D# Dorian");
    const auto menu = model->describeKeyScaleMenu();
    EXPECT_TRUE (menu.findId (103)->ticked);
    EXPECT_FALSE (menu.findId (100)->ticked);
    EXPECT_TRUE (menu.findId (204)->ticked);

    // 112 and 214 lie one past the end of each table, so they are ignored and the text keeps "D#
    // Dorian".
    model->handleKeyScaleMenu (112);
    model->handleKeyScaleMenu (214);
    EXPECT_EQ (model->getKeyScaleText(), "D# Dorian") << "ids past the tables change nothing";
}

TEST_F (SequencerFixture, KeyScaleChoicesMoveNotesOnlyWhileLocked)
{
    // Key lock is applied both when it is switched on and on each key or scale choice made while
    // it is on. When unlocked, choices leave notes alone.
    setStep (0, 61);
    model->handleKeyScaleMenu (101);   // C#, unlocked
    EXPECT_EQ (model->getPad (0).note, 61);
    model->handleKeyScaleMenu (100);
    model->setKeyLockEnabled (true);   // C major moves 61 to 60
    EXPECT_EQ (model->getPad (0).note, 60);
    model->handleKeyScaleMenu (201);   // C minor: 60 stays
    model->handleKeyScaleMenu (106);   // F# minor: 60 is not in it, 59 is
    EXPECT_EQ (model->getPad (0).note, 59);
}

//==============================================================================
TEST_F (SequencerFixture, KnobMenuItemsByParameter)
{
    // Every knob id gets item 1. The two EQ pass ids add item 3 "Mono/Stereo control", and the two
    // mono band ids add item 3 "Revert to ..." their pass filter. Item 2 appears only for recorded
    // values.
    struct Case { juce::String id; Lines expected; };
    const std::vector<Case> cases {
        { "cutoff", { "[1] Record Automation" } },
        { "modShape", { "[1] Record Automation" } },
        { "eqLowPass", { "[1] Record Automation", "[3] Mono/Stereo control" } },
        { "eqHighPass", { "[1] Record Automation", "[3] Mono/Stereo control" } },
        { "monoLowBand", { "[1] Record Automation", "[3] Revert to Low Pass" } },
        { "monoHighBand", { "[1] Record Automation", "[3] Revert to High Pass" } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (lines (model->describeKnobMenu (c.id)), c.expected) << c.id;
}

TEST_F (SequencerFixture, KnobMenuOffersClearingOnlyWhenAPadHoldsAValueForTheId)
{
    // Step 7 holds a value for eqLowPass and step 9 one for cutoff. The clear item, id 2, names
    // its id and appears only where some pad holds that id.
    SeqBank bank;
    bank.steps[7].recordedValues["eqLowPass"] = 0.3f;
    bank.steps[9].recordedValues["cutoff"] = 0.6f;
    model->setBank (0, bank);

    EXPECT_EQ (lines (model->describeKnobMenu ("eqLowPass")),
               (Lines { "[1] Record Automation", "[2] Clear Automation for eqLowPass", "[3] Mono/Stereo control" }));
    EXPECT_EQ (lines (model->describeKnobMenu ("resonance")), (Lines { "[1] Record Automation" }));

    // Clearing cutoff returns none. It removes only cutoff values and commits the pads to the
    // bank, after which the clear item is gone.
    EXPECT_EQ (model->handleKnobMenu ("cutoff", 2), SequencerModel::KnobMenuAction::none);
    EXPECT_TRUE (model->getPad (9).recordedValues.empty());
    EXPECT_EQ (model->getPad (7).recordedValues.count ("eqLowPass"), 1u) << "other ids keep theirs";
    EXPECT_TRUE (model->getBank (0).steps[9].recordedValues.empty()) << "clearing commits the pads";
    EXPECT_EQ (lines (model->describeKnobMenu ("cutoff")), (Lines { "[1] Record Automation" }));
}

TEST_F (SequencerFixture, RecordAutomationArmsTheRecorder)
{
    setAllSteps (40);
    startAtZero();
    // Choosing Record Automation while playing stops playback, arms the recorder for "cutoff" and
    // relabels the play button "REC".
    EXPECT_EQ (model->handleKnobMenu ("cutoff", 1), SequencerModel::KnobMenuAction::none);
    EXPECT_FALSE (model->isPlaying());
    EXPECT_TRUE (model->getKnobAutomation().isArmed());
    EXPECT_EQ (model->getKnobAutomation().getRecordParameterId(), "cutoff");
    EXPECT_EQ (model->getPlayButtonLook().text, "REC");
}

TEST_F (SequencerFixture, ModeSwitchFlipsTheModeParameterAndAsksForTheRightKnob)
{
    // The mode switch needs both mode parameters registered as stepped 0 to 1 values.
    for (const char* id : { "lpKnobMonoStereoMode", "hpKnobMonoStereoMode" })
        host.params[id] = { juce::NormalisableRange<float> (0.0f, 1.0f, 1.0f), 0.0f };

    using Action = SequencerModel::KnobMenuAction;
    // Item 3 toggles the matching mode parameter and asks the editor to rebind that filter's knob.
    // eqLowPass sets the low-pass mode to 1, and monoLowBand sets it back to 0. The high-pass pair
    // works the same way.
    EXPECT_EQ (model->handleKnobMenu ("eqLowPass", 3), Action::rebindLowPassKnob);
    EXPECT_FLOAT_EQ (host.getParameterNormalised ("lpKnobMonoStereoMode"), 1.0f);
    EXPECT_FLOAT_EQ (host.getParameterNormalised ("hpKnobMonoStereoMode"), 0.0f);
    EXPECT_EQ (host.writesOf ("lpKnobMonoStereoMode").size(), 1u) << "through the host-notifying setter";

    EXPECT_EQ (model->handleKnobMenu ("monoLowBand", 3), Action::rebindLowPassKnob);
    EXPECT_FLOAT_EQ (host.getParameterNormalised ("lpKnobMonoStereoMode"), 0.0f);

    EXPECT_EQ (model->handleKnobMenu ("eqHighPass", 3), Action::rebindHighPassKnob);
    EXPECT_FLOAT_EQ (host.getParameterNormalised ("hpKnobMonoStereoMode"), 1.0f);
    EXPECT_EQ (model->handleKnobMenu ("monoHighBand", 3), Action::rebindHighPassKnob);
    EXPECT_FLOAT_EQ (host.getParameterNormalised ("hpKnobMonoStereoMode"), 0.0f);

    // Item 3 on an id with no mode, and id 0 on any id, write no parameters and return none.
    const auto writes = host.writes.size();
    EXPECT_EQ (model->handleKnobMenu ("cutoff", 3), Action::none);
    EXPECT_EQ (model->handleKnobMenu ("eqLowPass", 0), Action::none);
    EXPECT_EQ (host.writes.size(), writes);
}
