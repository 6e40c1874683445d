// The step menu's edits, by item id, and the step clipboard.
#include "SequencerFixture.h"

namespace
{
// An item id, a predicate on the edited step, and a label used in failure messages.
struct MenuCase
{
    int id;
    std::function<bool (const SeqStep&)> check;
    const char* what;
};
}

TEST (StepMenu, ItemIdsEditTheirField)
{
    // Octave ids are 3004 + offset (3000 is -4, 3008 is +4). A default step has attack 10 and
    // decay 30, so the 7100 case proves that decay 0 leaves attack alone. Sustain 55 is 7000 + 200
    // + 55.
    const std::vector<MenuCase> cases {
        { 1000 + 37, [] (const SeqStep& s) { return s.note == 37; }, "note" },
        { 2001, [] (const SeqStep& s) { return s.behaviour == StepBehaviour::shift; }, "shift" },
        { 2005, [] (const SeqStep& s) { return s.behaviour == StepBehaviour::stutter && s.stutterCount == 5; }, "stutter 5x" },
        { 2011, [] (const SeqStep& s) { return s.behaviour == StepBehaviour::snag; }, "snag" },
        { 2012, [] (const SeqStep& s) { return s.behaviour == StepBehaviour::skip; }, "skip" },
        { 3000, [] (const SeqStep& s) { return s.octave == -4; }, "octave -4" },
        { 3008, [] (const SeqStep& s) { return s.octave == 4; }, "octave +4" },
        { 4055, [] (const SeqStep& s) { return s.velocity == 55; }, "velocity" },
        { 7030, [] (const SeqStep& s) { return s.attack == 30; }, "attack" },
        { 7100, [] (const SeqStep& s) { return s.decay == 0 && s.attack == 10; }, "decay 0 is not attack 100" },
        { StepMenu::envelopeItemId (0, 100), [] (const SeqStep& s) { return s.attack == 100 && s.decay == 30; }, "attack 100" },
        { StepMenu::envelopeItemId (3, 100), [] (const SeqStep& s) { return s.release == 100; }, "release 100" },
        { 7255, [] (const SeqStep& s) { return s.sustain == 55; }, "sustain" },
        { 8000, [] (const SeqStep& s) { return s.ramps[StepRamp::pan].enabled; }, "pan ramp on" },
        { 9170, [] (const SeqStep& s) { return s.ramps[StepRamp::attack].start == 70; }, "attack ramp start" },
        { 12400, [] (const SeqStep& s) { return s.ramps[StepRamp::release].end == 100; }, "release ramp end" },
        { 10502, [] (const SeqStep& s) { return s.ramps[StepRamp::decay].duration == 0.5f; }, "decay ramp duration" },
    };

    for (const auto& c : cases)
    {
        SeqStep step;
        StepClipboard clip;
        const auto result = StepMenu::apply (c.id, step, clip);
        EXPECT_NE (result, StepMenu::Result::none) << c.what;
        EXPECT_TRUE (c.check (step)) << c.what;
    }
}

TEST (StepMenu, UnknownIdsAndDismissalChangeNothing)
{
    // Each id sits just past a range: 1128 is past note 127, 2013 past Skip, 3009 past +4, 4101
    // past 100, and 8600 past the pan ramp's durations. 2099 is the Algo placeholder and 9999 the
    // Current line.
    for (int id : { 0, 999, 1128, 2099, 2013, 3009, 4101, 9999, 8600 })
    {
        SeqStep step;
        StepClipboard clip;
        EXPECT_EQ (StepMenu::apply (id, step, clip), StepMenu::Result::none) << id;
        EXPECT_TRUE (step.samePatternAs (SeqStep {})) << id;
    }
}

TEST (StepMenu, EnvelopeItemIdsNeverCollide)
{
    std::set<int> ids;
    // All 404 ids (four envelopes × values 0 to 100) must be distinct.
    for (int e = 0; e < 4; ++e)
        for (int v = 0; v <= 100; ++v)
            EXPECT_TRUE (ids.insert (StepMenu::envelopeItemId (e, v)).second) << e << " " << v;
}

TEST (StepMenu, PanText)
{
    // A pan as small as -0.004 still reads as centre.
    EXPECT_EQ (StepMenu::panText (-0.004f), "C");
    EXPECT_EQ (StepMenu::panText (-0.5f), "50L");
    EXPECT_EQ (StepMenu::panText (0.25f), "25R");
    EXPECT_EQ (StepMenu::panText (-0.4f), "40L");
}

TEST_F (SequencerFixture, PasteCopiesEverythingButTheActiveState)
{
    setStep (1, 50, StepBehaviour::stutter, 33);
    model->setStepStutter (1, 6);
    model->setStepRamp (1, StepRamp::attack, { 5, 95, 0.75f, true });
    model->copyStep (1);

    // Pad 2 was never activated, and paste leaves that unchanged while copying note, stutter
    // count, velocity and ramps.
    EXPECT_EQ (model->applyStepMenuResult (2, StepMenu::paste), StepMenu::Result::changed);
    const auto& p = model->getPad (2);
    EXPECT_FALSE (p.active);
    EXPECT_EQ (p.note, 50);
    EXPECT_EQ (p.stutterCount, 6);
    EXPECT_EQ (p.velocity, 33);
    EXPECT_EQ (p.ramps[StepRamp::attack], (OverTimeRamp { 5, 95, 0.75f, true }));
}

TEST_F (SequencerFixture, PasteWithAnEmptyClipboardDoesNothing)
{
    // With nothing copied, both the direct call and the menu id do nothing.
    EXPECT_FALSE (model->pasteStep (0));
    EXPECT_EQ (model->applyStepMenuResult (0, StepMenu::paste), StepMenu::Result::none);
}

TEST_F (SequencerFixture, ClearResetsToPadDefaultsAndKeepsTheStepActive)
{
    setStep (6, 90, StepBehaviour::snag, 12);
    // Decay set to 90 so the clear visibly brings it back to 20.
    model->setStepEnvelope (6, 1, 90);
    model->clearStep (6);
    const auto& p = model->getPad (6);
    EXPECT_TRUE (p.active);
    EXPECT_EQ (p.note, 60);
    EXPECT_EQ (p.velocity, 100);
    EXPECT_EQ (p.decay, 20);
    EXPECT_EQ (p.behaviour, StepBehaviour::normal);
}

TEST_F (SequencerFixture, PanEditorItemAsksTheEditorToOpenIt)
{
    // The pan item edits nothing itself; it asks the caller to open the editor.
    EXPECT_EQ (model->applyStepMenuResult (0, StepMenu::panEditor), StepMenu::Result::openPanEditor);
    // Out-of-range pans are clamped, so -3 becomes -1.
    model->setStepPan (0, -3.0f);
    EXPECT_FLOAT_EQ (model->getPad (0).pan, -1.0f);
}
