// The step and bank pads driven with the mouse through a real window.
#include "PaintRecorder.h"
#include "SeqTestSupport.h"
#include "editor/sequencer/BankPadButton.h"
#include "editor/sequencer/SequencerPopups.h"
#include "editor/sequencer/StepPadButton.h"

#include <cctype>
#include <string>

namespace
{
// Counts the pad's paints.
class CountingPad : public StepPadButton
{
public:
    using StepPadButton::StepPadButton;
    int paints = 0;
    void paintButton (juce::Graphics& g, bool over, bool down) override
    {
        ++paints;
        StepPadButton::paintButton (g, over, down);
    }
};

class SeqPadTest : public SeqStepPadFixture
{
protected:
    SeqPadTest() : SeqStepPadFixture (4, { 20, 20, 46, 46 }) {}
};
}

// The name is the step index plus one, so index 4 shows as "5".
TEST_F (SeqPadTest, NamedByItsStepNumber)
{
    EXPECT_EQ (pad.getName(), "5");
    EXPECT_EQ (pad.getStepIndex(), 4);
}

TEST_F (SeqPadTest, LeftClickTogglesTheStep)
{
    UiDriver::Window window (holder);
    // The click goes through the window's peer, so the button's own press and release handling
    // decides the toggle, not a direct call.
    window.click (window.centreOf (pad));
    EXPECT_TRUE (model.getPad (4).active);
    EXPECT_TRUE (pad.getToggleState()) << "the button mirrors the step";
    // The second click toggles the step back off; pad 3 is checked to show that the neighbour is
    // never touched.
    window.click (window.centreOf (pad));
    EXPECT_FALSE (model.getPad (4).active);
    EXPECT_FALSE (pad.getToggleState());
    EXPECT_FALSE (model.getPad (3).active);
}

TEST_F (SeqPadTest, RightClickOpensTheStepMenuWithoutToggling)
{
    UiDriver::MenuRecorder menus;
    UiDriver::Window window (holder);
    // The velocity is set before the menu opens, so the ticked item shows that the menu reflects
    // the model: velocity 55 ticks item 4055, and choosing 4030 sets velocity 30.
    model.setStepVelocity (4, 55);

    window.rightClick (window.centreOf (pad));
    ASSERT_EQ (menus.count(), 1);
    EXPECT_EQ (menus.last().target, &pad);
    EXPECT_FALSE (model.getPad (4).active) << "a right click never toggles";
    EXPECT_TRUE (menus.lastMenu().findId (4055)->ticked) << "the model's menu for this pad";

    // choose calls the recorded handler directly, as picking the item in a real menu would.
    EXPECT_TRUE (menus.choose (4030));
    EXPECT_EQ (model.getPad (4).velocity, 30);

    // A right press that wanders off and back before release does not toggle either.
    const auto c = window.centreOf (pad);
    // A manual press, drag and release exercises the button's own state machine, which a plain
    // rightClick does not.
    window.move (c);
    window.down (c, UiDriver::right());
    window.drag (c + juce::Point<int> (3, 2), UiDriver::right());
    window.drag (c, UiDriver::right());
    window.up (c);
    // Any message the gesture posted is handled before the step is checked.
    UiDriver::pump (5);
    EXPECT_FALSE (model.getPad (4).active);
}

TEST_F (SeqPadTest, RightClickWithoutACallbackActsAsAButton)
{
    // With no callback, the right button falls through to ordinary button handling, so it toggles
    // like a left click.
    pad.onRightClick = nullptr;
    UiDriver::Window window (holder);
    window.rightClick (window.centreOf (pad));
    EXPECT_TRUE (model.getPad (4).active);
}

// One wheel gesture: the label (also the test name), the starting note, whether key lock is on,
// the vertical wheel delta, whether Shift is held, and the note expected afterwards.
struct WheelCase
{
    const char* what;
    int note;
    bool locked;
    float deltaY;
    bool shift;
    int expected;
};

class SeqPadWheelTest : public SeqPadTest, public ::testing::WithParamInterface<WheelCase>
{
};

TEST_P (SeqPadWheelTest, WheelMovesTheNote)
{
    const auto& c = GetParam();
    // Key lock is set before the note so that the starting note lands as given in every case.
    model.setKeyLockEnabled (c.locked);   // key C, "Major"
    model.setStepNote (4, c.note);

    UiDriver::Window window (holder);
    // The wheel helper sets the current modifiers only for this one event and then clears them, so
    // Shift cannot leak into later tests.
    window.wheel (window.centreOf (pad), c.deltaY, c.shift ? juce::ModifierKeys (juce::ModifierKeys::shiftModifier) : juce::ModifierKeys());
    EXPECT_EQ (model.getPad (4).note, c.expected) << c.what;
}

// Unlocked, one notch moves a semitone and Shift moves twelve. The size of the delta does not
// matter: -0.5 and -0.2 both move one step. Unlocked Shift clamps (120+12 is 127, 5-12 is 0),
// while locked Shift past either end leaves the note where it was. Locked up from 60 skips 61 to
// reach 62.
INSTANTIATE_TEST_SUITE_P (
    SeqWheel, SeqPadWheelTest,
    ::testing::Values (WheelCase { "up", 60, false, 0.2f, false, 61 }, WheelCase { "down", 60, false, -0.2f, false, 59 },
                       WheelCase { "shift up", 60, false, 0.2f, true, 72 }, WheelCase { "shift down", 60, false, -0.5f, true, 48 },
                       WheelCase { "shift up clamps", 120, false, 0.2f, true, 127 },
                       WheelCase { "shift down clamps", 5, false, -0.2f, true, 0 },
                       WheelCase { "top stays", 127, false, 0.2f, false, 127 }, WheelCase { "bottom stays", 0, false, -0.2f, false, 0 },
                       WheelCase { "no vertical move", 60, false, 0.0f, false, 60 },
                       WheelCase { "locked up skips to the next scale note", 64, true, 0.2f, false, 65 },
                       WheelCase { "locked up over a gap", 60, true, 0.2f, false, 62 },
                       WheelCase { "locked down", 60, true, -0.2f, false, 59 },
                       WheelCase { "locked shift up", 64, true, 0.2f, true, 76 },
                       WheelCase { "locked shift up past the top stays", 125, true, 0.2f, true, 125 },
                       WheelCase { "locked up with no scale note above stays", 127, true, 0.2f, false, 127 },
                       WheelCase { "locked shift down past the bottom stays", 4, true, -0.2f, true, 4 }),
    // Named after the case: the default name prints the struct's bytes, a pointer among them, so
    // each build of the tests listed the cases under new names.
    [] (const ::testing::TestParamInfo<WheelCase>& info) {
        // Each character that is not a letter or digit becomes '_', so "shift up clamps" gives
        // "shift_up_clamps". Googletest accepts only such names, and the labels here are distinct.
        std::string name;
        for (const char* c = info.param.what; *c != 0; ++c)
            name += std::isalnum ((unsigned char) *c) ? *c : '_';
        return name;
    });

TEST_F (SeqPadTest, PadRepaintsOnModelChanges)
{
    // The pad follows the model: a change made elsewhere (a menu, a tool) shows at once.
    CountingPad counting (model, 2);
    // A second pad on step 2 sits to the right of the fixture's pad (x 80 against 20 to 66), so
    // the two never overlap.
    counting.setBounds (80, 20, 46, 46);
    holder.addAndMakeVisible (counting);
    UiDriver::Window window (holder);
    // Pumping first lets the opening paints finish, so the baseline holds only steady-state
    // paints.
    UiDriver::pump (60);
    const int before = counting.paints;

    // The model is changed directly, not through the pad, so any repaint has to come from the pad
    // listening to the model.
    model.setStepActive (2, true);
    UiDriver::pump (60);
    EXPECT_GT (counting.paints, before);
}

TEST_F (SeqPadTest, DisplayFramesRepaintOnlyTheLedAndOnlyWhenItChanges)
{
    RecordingHolder window;
    DisplayDriver driver (window);
    StepPadButton lit (model, 2);
    lit.setBounds (80, 20, 46, 46);
    window.addAndMakeVisible (lit);
    driver.addClient (lit);
    UiDriver::Window shown (window);
    shown.move ({ 390, 290 });   // the mouse away from the pad, so no hover repaints it
    // The LED area is converted into the window's coordinates, because that is where the recorder
    // logs painted areas.
    const auto led = window.getLocalArea (&lit, lit.getLedArea());

    // Stutter x2 blinks every 15 ticks (240 ms), so 400 ms see at least one flip; Shift glides.
    struct Case { const char* what; bool active; int behaviour; int minPaints, maxPaints; };
    // A plain lit step and an unlit stutter have nothing animating, so neither may paint at all. A
    // lit stutter flips a few times in 400 ms, so 1 to 4 paints. A lit Shift step glides, so at
    // least 6.
    for (const auto& c : std::vector<Case> { { "plain lit step", true, StepBehaviour::normal, 0, 0 },
                                             { "unlit stutter", false, StepBehaviour::stutter, 0, 0 },
                                             { "lit stutter", true, StepBehaviour::stutter, 1, 4 },
                                             { "lit shift", true, StepBehaviour::shift, 6, 1000 } })
    {
        model.setStepActive (2, c.active);
        model.setStepBehaviour (2, c.behaviour);
        // The behaviour change repaints the pad once; that paint is absorbed before the recorder
        // is cleared.
        UiDriver::pump (80);   // the change itself repaints the pad once
        window.recorder.clear();
        const int ticks = lit.getAnimationTick();
        UiDriver::pump (400);

        // At 15 ticks per 240 ms (16 ms a tick), 400 ms gives about 25 ticks, so 20 leaves room
        // for timer jitter.
        EXPECT_GE (lit.getAnimationTick(), ticks + 20) << c.what << ": the tick follows the clock";
        const auto whole = window.getLocalBounds();
        // The counts are taken against the whole window's bounds with exposes left out.
        EXPECT_GE (window.recorder.paintsExceptExposes (whole), c.minPaints) << c.what;
        EXPECT_LE (window.recorder.paintsExceptExposes (whole), c.maxPaints) << c.what;
        // Every painted area except the exposes must lie inside the LED, not the whole pad.
        EXPECT_TRUE (window.recorder.allWithinExceptExposes ({ led }, whole))
            << c.what << ": painted " << window.recorder.paintedBounds().toString();
    }
}

TEST_F (SeqPadTest, AClockStepRepaintsOnlyThePadsWhoseHighlightChanges)
{
    // Pads 0..4 see the clock pass; pad 9 never lights in this test; pad 13 is a sentinel that
    // only repaints when the whole window does (the X server can ask for that at any time, and
    // such a step cannot tell anything).
    RecordingHolder window;
    DisplayDriver driver (window);
    // The pads are laid out left to right: vector slots 0 to 4 hold steps 0 to 4, slot 5 holds
    // step 9 and slot 6 holds step 13.
    std::vector<std::unique_ptr<CountingPad>> pads;
    int x = 10;
    for (int index : { 0, 1, 2, 3, 4, 9, 13 })
    {
        pads.push_back (std::make_unique<CountingPad> (model, index));
        pads.back()->setBounds (x, 100, 46, 46);
        window.addAndMakeVisible (*pads.back());
        driver.addClient (*pads.back());
        // The 54 px stride is the 46 px width plus an 8 px gap, so each pad's bounds stay apart
        // for the allWithin check.
        x += 54;
    }
    auto& other = *pads[5];
    auto& sentinel = *pads[6];

    UiDriver::Window shown (window);
    shown.move ({ 390, 290 });   // the mouse away from every pad, so no hover repaints one
    model.startSequencer();       // step 0 lights
    UiDriver::pump (200);

    // This counts the clock steps whose checks actually ran, because steps with a full-window
    // repaint are skipped.
    int cleanSteps = 0;
    for (int step = 0; step < 4; ++step)
    {
        std::vector<int> before;
        for (auto& p : pads)
            before.push_back (p->paints);
        window.recorder.clear();

        // Only the virtual clock moves the sequencer here; nothing advances unless the test does.
        clock.advanceBy (125);    // the clock moves from `step` to `step + 1`
        UiDriver::pump (60);

        // If the sentinel repainted, the whole window was redrawn, every pad's count rose, and
        // this step can prove nothing.
        if (sentinel.paints != before[6])
            continue;
        ++cleanSteps;
        auto& leaving = *pads[(size_t) step];
        auto& arriving = *pads[(size_t) step + 1];
        EXPECT_GT (leaving.paints, before[(size_t) step]) << "step " << step;
        EXPECT_GT (arriving.paints, before[(size_t) step + 1]) << "step " << step;
        // The paints must stay inside the union of the pad being left and the pad being entered.
        EXPECT_TRUE (window.recorder.allWithin ({ leaving.getBounds(), arriving.getBounds() }))
            << "step " << step << " painted " << window.recorder.paintedBounds().toString();
        EXPECT_EQ (other.paints, before[5]) << "step " << step;
        // The other pads among 0 to 4 must not have repainted during this step.
        for (int i = 0; i < 5; ++i)
            if (i != step && i != step + 1)
                EXPECT_EQ (pads[(size_t) i]->paints, before[(size_t) i]) << "pad " << i << " at step " << step;
    }
    // At least one step has to be clean, or the loop above asserted nothing.
    EXPECT_GT (cleanSteps, 0);
}

//==============================================================================
class SeqBankPadTest : public SeqComponentFixture
{
protected:
    // There is one pad per bank, 40 px wide on a 46 px stride, each with its right button opening
    // the bank menu as the editor wires it.
    SeqBankPadTest()
    {
        for (int b = 0; b < numSeqBanks; ++b)
        {
            auto pad = std::make_unique<BankPadButton> (model, b);
            pad->setBounds (20 + 46 * b, 20, 40, 40);
            pad->onRightClick = [this] (BankPadButton& p) { SequencerPopups::showBankPadMenu (model, p); };
            holder.addAndMakeVisible (*pad);
            pads.push_back (std::move (pad));
        }
    }

    // holder is declared before pads, so the pads are destroyed first, while the component they
    // sit in still exists.
    Holder holder;
    std::vector<std::unique_ptr<BankPadButton>> pads;
};

TEST_F (SeqBankPadTest, NamesLettersAndSelection)
{
    for (int b = 0; b < numSeqBanks; ++b)
    {
        EXPECT_EQ (pads[(size_t) b]->getName(), "Bank" + juce::String (b));
        EXPECT_EQ (pads[(size_t) b]->getLetter(), juce::String::charToString ((juce::juce_wchar) ('A' + b)));
        // Bank 0 starts selected, and it is the only selected bank.
        EXPECT_EQ (pads[(size_t) b]->isSelected(), b == 0);
    }
}

TEST_F (SeqBankPadTest, ClickSwitchesBankAndRightClickOpensItsMenu)
{
    UiDriver::MenuRecorder menus;
    UiDriver::Window window (holder);
    // Step 0 is made active in bank 0 before switching, so the commit can be checked after the
    // switch.
    model.setStepActive (0, true);

    window.click (window.centreOf (*pads[2]));
    EXPECT_EQ (model.getCurrentBank(), 2);
    EXPECT_TRUE (pads[2]->isSelected());
    EXPECT_FALSE (pads[0]->isSelected());
    EXPECT_TRUE (model.getBank (0).steps[0].active) << "the old bank was committed";

    window.rightClick (window.centreOf (*pads[0]));
    ASSERT_EQ (menus.count(), 1);
    EXPECT_EQ (model.getCurrentBank(), 2) << "a right click does not switch";
    EXPECT_NE (menus.lastMenu().findText ("Bank A"), nullptr);
    // Item 2 (paste) stays disabled until something has been copied.
    EXPECT_FALSE (menus.lastMenu().findId (2)->enabled) << "nothing to paste yet";
    EXPECT_TRUE (menus.choose (1));   // Copy Bank A

    window.rightClick (window.centreOf (*pads[3]));
    // The paste label names the pad that was right-clicked, here bank D.
    EXPECT_NE (menus.lastMenu().findText ("Paste to Bank D"), nullptr);
    EXPECT_TRUE (menus.choose (2));
    // Pasting bank A onto bank D carries over the active step 0.
    EXPECT_TRUE (model.getBank (3).steps[0].active);
}
