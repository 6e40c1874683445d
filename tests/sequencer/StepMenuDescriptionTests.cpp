// The step menu as the user sees it: every item, id, tick and enabled state.
#include "MenuText.h"
#include "SequencerFixture.h"

using MenuText::join;
using MenuText::lines;
using MenuText::submenu;
using Lines = std::vector<juce::String>;

namespace
{
// A pad with nothing on a ten, so every "(current)" item shows.
SeqStep oddPad()
{
    // The sounding note is note + 12 × octave = 73, which the menu names C#5 (60 is C4). Velocity
    // 55, attack 37 and release 3 fall off the tens and get "(current)" items; decay 100 and
    // sustain 0 test the two ends.
    SeqStep p = SeqStep::padDefaults();
    p.note = 61;
    p.octave = 1;
    p.behaviour = StepBehaviour::stutter;
    p.stutterCount = 5;
    p.pan = -0.5f;
    p.velocity = 55;
    p.attack = 37;
    p.decay = 100;
    p.sustain = 0;
    p.release = 3;
    // An enabled decay ramp (start 20, end 80, duration 0.75), so only Decay's OverTime title
    // reads ON.
    p.ramps[StepRamp::decay] = { 20, 80, 0.75f, true };
    return p;
}

// The envelope submenu: tens (100 has its own id), the current value, then its OverTime submenu.
Lines envelopeLines (int envelope, int value, const juce::String& overTimeTitle)
{
    // Eleven items from 0 to 100, with the matching one ticked. An off-ten value adds a separator
    // and a ticked "(current)" item; attack 37 gives no ticked ten and then "37 (current) *".
    Lines out;
    for (int v = 0; v <= 100; v += 10)
        out.push_back ("[" + juce::String (StepMenu::envelopeItemId (envelope, v)) + "] " + juce::String (v) + (v == value ? " *" : ""));
    if (value % 10 != 0)
    {
        out.push_back ("---");
        out.push_back ("[" + juce::String (StepMenu::envelopeItemId (envelope, value)) + "] " + juce::String (value) + " (current) *");
    }
    out.push_back ("---");
    out.push_back ("> " + overTimeTitle);
    return out;
}

// Ids from a ramp base: base toggles the ramp, base+100+v sets start v, base+300+v sets end v, and
// base+501 to base+504 set durations 25% to 100%. For the attack base 9000, start 70 is 9170.
Lines overTimeLines (int base, const OverTimeRamp& r)
{
    Lines out { "[" + juce::String (base) + "] " + (r.enabled ? "Disable *" : "Enable"), "---",
                "> Start [" + juce::String (r.start) + "]" };
    auto start = MenuText::tens (base + 100, r.start, "  ");
    out.insert (out.end(), start.begin(), start.end());
    out.push_back ("> End [" + juce::String (r.end) + "]");
    auto end = MenuText::tens (base + 300, r.end, "  ");
    out.insert (out.end(), end.begin(), end.end());
    // The title shows the duration as a whole percentage, e.g. 0.75 gives "75%".
    out.push_back ("> Duration [" + juce::String ((int) (r.duration * 100.0f)) + "%]");
    const std::array<float, 4> d { 0.25f, 0.5f, 0.75f, 1.0f };
    const std::array<const char*, 4> label { "25%", "50%", "75%", "100%" };
    for (size_t k = 0; k < 4; ++k)
        out.push_back ("  [" + juce::String (base + 501 + (int) k) + "] " + label[k] + (r.duration == d[k] ? " *" : ""));
    return out;
}
}

TEST (StepMenuDescription, TopLevelOfAnUntouchedPad)
{
    // The third argument enables Paste: false here leaves it disabled, and true below enables it.
    // The Current line is always disabled.
    const auto menu = StepMenu::describe (SeqStep::padDefaults(), KeyLock {}, false);
    EXPECT_EQ (lines (menu, 1), (Lines { "> Note", "> Behavior", "> Octave Offset", "---", "[5000] Pan... [C]",
                                         "> Velocity [100]", "---", "> Attack [10]", "> Decay [20]", "> Sustain [70]",
                                         "> Release [30]", "> Pan OverTime [OFF]", "---", "[6000] Copy",
                                         "[6001] Paste (disabled)", "[6002] Clear (Reset to Default)", "---",
                                         "[9999] Current: C4 (disabled)" }));
}

TEST (StepMenuDescription, TopLevelShowsTheValuesAndTheSoundingNote)
{
    const auto menu = StepMenu::describe (oddPad(), KeyLock {}, true);
    EXPECT_EQ (lines (menu, 1), (Lines { "> Note", "> Behavior", "> Octave Offset", "---", "[5000] Pan... [50L]",
                                         "> Velocity [55]", "---", "> Attack [37]", "> Decay [100]", "> Sustain [0]",
                                         "> Release [3]", "> Pan OverTime [OFF]", "---", "[6000] Copy",
                                         "[6001] Paste", "[6002] Clear (Reset to Default)", "---",
                                         "[9999] Current: C#5 (disabled)" }));
}

TEST (StepMenuDescription, VelocityFiftyFiveAddsTheTickedCurrentItemAfterASeparator)
{
    const auto velocity = submenu (StepMenu::describe (oddPad(), KeyLock {}, false), "Velocity [55]");
    // tens with -1 ticks no ten. Velocity 55 then adds its own item, 4000 + 55.
    EXPECT_EQ (lines (velocity), join ({ MenuText::tens (4000, -1), { "---", "[4055] 55 (current) *" } }));

    auto onTen = oddPad();
    onTen.velocity = 70;
    // On a ten, the list is only the tens, with 70 ticked.
    EXPECT_EQ (lines (submenu (StepMenu::describe (onTen, KeyLock {}, false), "Velocity [70]")), MenuText::tens (4000, 70));
}

TEST (StepMenuDescription, EnvelopeSubmenusWithTheirOverTimeMenus)
{
    const auto menu = StepMenu::describe (oddPad(), KeyLock {}, false);
    const OverTimeRamp off;
    const OverTimeRamp decayRamp { 20, 80, 0.75f, true };

    struct Case { juce::String title; int envelope, value; juce::String overTime; int base; OverTimeRamp ramp; };
    // Ramp bases run 9000 to 12000 for attack, decay, sustain and release; the pan ramp uses 8000.
    const std::vector<Case> cases { { "Attack [37]", 0, 37, "OverTime [OFF]", 9000, off },
                                    { "Decay [100]", 1, 100, "OverTime [ON]", 10000, decayRamp },
                                    { "Sustain [0]", 2, 0, "OverTime [OFF]", 11000, off },
                                    { "Release [3]", 3, 3, "OverTime [OFF]", 12000, off } };
    for (const auto& c : cases)
    {
        const auto sub = submenu (menu, c.title);
        EXPECT_EQ (lines (sub, 1), envelopeLines (c.envelope, c.value, c.overTime)) << c.title;
        EXPECT_EQ (lines (submenu (sub, c.overTime)), overTimeLines (c.base, c.ramp)) << c.title;
    }

    EXPECT_EQ (lines (submenu (menu, "Pan OverTime [OFF]")), overTimeLines (8000, off));
}

TEST (StepMenuDescription, BehaviourAndOctaveSubmenus)
{
    const auto menu = StepMenu::describe (oddPad(), KeyLock {}, false);
    // Stutter counts map to ids 2000 + count, so 5x is 2005. Both the Stutter title and its count
    // are ticked.
    EXPECT_EQ (lines (submenu (menu, "Behavior")),
               (Lines { "[2000] Normal", "[2001] Shift (Swing)", "> Stutter *", "  [2002] 2x", "  [2003] 3x", "  [2004] 4x",
                        "  [2005] 5x *", "  [2006] 6x", "  [2007] 7x", "  [2008] 8x", "[2011] Snag (Hold)", "[2012] Skip" }));
    EXPECT_EQ (lines (submenu (menu, "Octave Offset")),
               (Lines { "[3000] -4", "[3001] -3", "[3002] -2", "[3003] -1", "[3004] +0", "[3005] +1 *", "[3006] +2",
                        "[3007] +3", "[3008] +4" }));

    struct Case { int behaviour; juce::String ticked; };
    // Each behaviour ticks exactly one line. The disabled Algo placeholder (2099) is listed only
    // for a pad already set to it.
    for (const auto& c : std::vector<Case> { { StepBehaviour::normal, "[2000] Normal *" }, { StepBehaviour::shift, "[2001] Shift (Swing) *" },
                                             { StepBehaviour::snag, "[2011] Snag (Hold) *" }, { StepBehaviour::skip, "[2012] Skip *" },
                                             { StepBehaviour::algo, "[2099] Algo (Coming Soon) * (disabled)" } })
    {
        auto pad = oddPad();
        pad.behaviour = c.behaviour;
        const auto behaviour = lines (submenu (StepMenu::describe (pad, KeyLock {}, false), "Behavior"), 1);
        EXPECT_EQ (std::count_if (behaviour.begin(), behaviour.end(), [] (const juce::String& l) { return l.contains ("*"); }), 1)
            << c.ticked;
        EXPECT_NE (std::find (behaviour.begin(), behaviour.end(), c.ticked), behaviour.end()) << c.ticked;
        // The placeholder shows only for a step that already holds it.
        const bool listsAlgo = std::any_of (behaviour.begin(), behaviour.end(), [] (const juce::String& l) { return l.contains ("Algo"); });
        EXPECT_EQ (listsAlgo, c.behaviour == StepBehaviour::algo) << c.ticked;
    }
}

TEST (StepMenuDescription, NoteSubmenuHasEveryNoteByOctave)
{
    const auto note = submenu (StepMenu::describe (oddPad(), KeyLock {}, false), "Note");
    // Note ids are 1000 + MIDI note, grouped by octave from -1 to 9. Octave 4 starts at note 60
    // (id 1060), and octave 9 stops at G9 (127), giving 128 notes in all.
    EXPECT_EQ (lines (note, 1), (Lines { "> Octave -1", "> Octave 0", "> Octave 1", "> Octave 2", "> Octave 3", "> Octave 4",
                                         "> Octave 5", "> Octave 6", "> Octave 7", "> Octave 8", "> Octave 9" }));
    EXPECT_EQ (lines (submenu (note, "Octave 4")),
               (Lines { "[1060] C4", "[1061] C#4 *", "[1062] D4", "[1063] D#4", "[1064] E4", "[1065] F4", "[1066] F#4",
                        "[1067] G4", "[1068] G#4", "[1069] A4", "[1070] A#4", "[1071] B4" }));
    EXPECT_EQ (lines (submenu (note, "Octave -1")).front(), "[1000] C-1");
    EXPECT_EQ (lines (submenu (note, "Octave 9")),
               (Lines { "[1120] C9", "[1121] C#9", "[1122] D9", "[1123] D#9", "[1124] E9", "[1125] F9", "[1126] F#9", "[1127] G9" }));
}

TEST (StepMenuDescription, KeyLockedNoteSubmenuListsOnlyScaleNotes)
{
    KeyLock lock;
    lock.enabled = true;
    lock.key = 2;       // D
    lock.scale = 10;    // "Minor Pent": D F G A C
    auto pad = oddPad();
    pad.note = 62;
    const auto note = submenu (StepMenu::describe (pad, lock, false), "Note");

    EXPECT_EQ (lines (submenu (note, "Octave 4")), (Lines { "[1060] C4", "[1062] D4 *", "[1065] F4", "[1067] G4", "[1069] A4" }));
    EXPECT_EQ (lines (submenu (note, "Octave 9")), (Lines { "[1120] C9", "[1122] D9", "[1125] F9", "[1127] G9" }));
    // Every offered note id, less noteBase, must be a note of the locked scale.
    for (const auto* item : note.allItems())
        EXPECT_TRUE (lock.isNoteInScale (item->id - StepMenu::noteBase)) << item->text;

    lock.enabled = false;
    const auto unlocked = submenu (StepMenu::describe (pad, lock, false), "Note");
    // Unlocked, the Note submenu offers all 128 notes.
    EXPECT_EQ (unlocked.allItems().size(), 128u) << "unlocked: every note";
}

TEST (StepMenuDescription, EveryIdTheMenuOffersDoesWhatItSays)
{
    // Choosing each enabled item of a fresh pad's menu changes the pad (or asks for the pan
    // editor, fills the clipboard, or edits a ramp); nothing offered is a dead id.
    const auto menu = StepMenu::describe (oddPad(), KeyLock {}, true);
    // Each enabled item is applied to a fresh copy of the pad with a valid clipboard, so Paste
    // also acts. The disabled Current line is skipped.
    for (const auto* item : menu.allItems())
    {
        if (! item->enabled)
            continue;
        auto pad = oddPad();
        StepClipboard clip;
        clip.valid = true;
        clip.data = SeqStep {};
        EXPECT_NE (StepMenu::apply (item->id, pad, clip), StepMenu::Result::none) << item->text << " " << item->id;
    }
}

TEST_F (SequencerFixture, TheModelDescribesItsPadAndKnowsTheClipboard)
{
    setStep (3, 64, StepBehaviour::shift, 55);
    auto menu = model->describeStepMenu (3);
    // Paste stays disabled until something is copied, and velocity 55 ticks the off-ten item 4055.
    EXPECT_FALSE (menu.findId (StepMenu::paste)->enabled);
    EXPECT_TRUE (menu.findId (4055)->ticked);
    EXPECT_TRUE (menu.findId (StepMenu::behaviourShift)->ticked);

    model->handleStepMenu (3, StepMenu::copy);
    const auto otherPad = model->describeStepMenu (5);
    EXPECT_TRUE (otherPad.findId (StepMenu::paste)->enabled);
    // An out-of-range pad gets an empty menu.
    EXPECT_TRUE (model->describeStepMenu (-1).items.empty());

    // The default lock is C major, so C# (61) is dropped and D (62) stays.
    model->setKeyLockEnabled (true);   // C major
    const auto locked = model->describeStepMenu (3);
    EXPECT_EQ (locked.findId (StepMenu::noteBase + 61), nullptr);
    EXPECT_NE (locked.findId (StepMenu::noteBase + 62), nullptr);
}

TEST_F (SequencerFixture, ValuesChosenFromTheMenuShowTickedNextTime)
{
    struct Case { int id; juce::String title; };
    // Envelope ids are 7000 + 100 × envelope + value: 7100 is decay 0, 7290 sustain 90, 7300
    // release 0. The value 100 uses its own id from envelopeItemId, because 7100 would clash with
    // decay 0.
    const std::vector<Case> cases { { 4030, "Velocity [30]" }, { StepMenu::envelopeItemId (0, 100), "Attack [100]" },
                                    { 7100, "Decay [0]" }, { 7290, "Sustain [90]" }, { 7300, "Release [0]" } };
    for (const auto& c : cases)
    {
        model->handleStepMenu (0, c.id);
        const auto menu = model->describeStepMenu (0);
        ASSERT_NE (menu.findText (c.title), nullptr) << c.title;
        EXPECT_TRUE (menu.findId (c.id)->ticked) << c.title;
    }
    EXPECT_EQ (model->getPad (0).attack, 100) << "decay 0 did not overwrite attack 100";
}

TEST_F (SequencerFixture, ClearStepKeepsItOnWhileClearBankResetsTheStoredDefaults)
{
    // Clear keeps the step active with the pad defaults (note 60, velocity 100, decay 20).
    // Clearing the bank instead deactivates the step and resets it to the stored defaults
    // (velocity 80, decay 30).
    setStep (2, 70, StepBehaviour::snag, 12);
    model->handleStepMenu (2, StepMenu::clear);
    EXPECT_TRUE (model->getPad (2).active);
    EXPECT_EQ (model->getPad (2).note, 60);
    EXPECT_EQ (model->getPad (2).velocity, 100);
    EXPECT_EQ (model->getPad (2).decay, 20);
    EXPECT_EQ (model->getPad (2).behaviour, StepBehaviour::normal);

    model->handleBankPadMenu (0, SequencerPanelMenus::clearBank);
    EXPECT_FALSE (model->getPad (2).active);
    EXPECT_EQ (model->getPad (2).velocity, 80);
    EXPECT_EQ (model->getPad (2).decay, 30);
}
