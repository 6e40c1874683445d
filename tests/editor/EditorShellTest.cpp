/*
 * Checks the synth editor window as a whole against the processor and sequencer model it drives,
 * on a fixture that supplies an open editor, its processor, and lookups of controls and parameters
 * by string id. Tables of ids with expected bounds, texts or tooltips pin the layout and labels,
 * so renaming or moving a control means updating the matching row. Other tests drive the window
 * like a user: clicks, right-click menus caught by a recorder, and Ctrl shortcuts. They then read
 * the state back from the model or the processor. Many steps pump the message loop or render audio
 * blocks so that asynchronous updates reach the controls before they are checked.
 */
#include "EditorFixture.h"

#include "core/Parameters.h"
#include "editor/synth/Meters.h"
#include "editor/synth/SynthPanel.h"
#include "support/FactoryEntry.h"

namespace
{
using Rect = juce::Rectangle<int>;

// Adds nothing to the fixture; it only gives these tests their own suite name.
class EditorShell : public EditorFixture
{
};

TEST_F (EditorShell, OpensAtTheDefaultSizeWithEveryControlWhereTheLayoutPutsIt)
{
    // 1000 by 850 is the design size; the UI scale test below expects the component to keep it
    // while only its transform changes.
    EXPECT_EQ (editor->getWidth(), 1000);
    EXPECT_EQ (editor->getHeight(), 850);
    // The editor must take keyboard focus, or the Ctrl shortcuts tested below never reach
    // keyPressed.
    EXPECT_TRUE (editor->getWantsKeyboardFocus());

    // Each row is a control id and its bounds relative to the control's parent. Prefixes such as
    // "knob:", "box:" and "switch:" are part of the id.
    const std::pair<const char*, Rect> table[] = {
        { "save", { 12, 12, 45, 22 } },          { "load", { 61, 12, 45, 22 } },
        { "presetBox", { 110, 12, 110, 22 } },   { "previous", { 224, 12, 20, 22 } },
        { "next", { 245, 12, 20, 22 } },         { "automationBank1", { 594, 12, 26, 22 } },
        { "automationBank4", { 675, 12, 26, 22 } }, { "daw", { 705, 12, 38, 22 } },
        { "sync", { 747, 12, 42, 22 } },         { "division", { 793, 12, 45, 22 } },
        { "signature", { 842, 12, 38, 22 } },    { "bpm", { 884, 12, 50, 22 } },
        { "play", { 938, 12, 50, 22 } },         { "box:osc1Wave", { 22, 94, 58, 20 } },
        { "box:osc2Wave", { 22, 130, 58, 20 } }, { "knob:PitchShift", { 156, 92, 56, 42 } },
        { "knob:distDrive", { 366, 158, 56, 42 } }, { "knob:cutoff", { 617, 92, 56, 42 } },
        { "knob:resComp", { 827, 92, 56, 42 } }, { "knob:phaseMemory", { 757, 158, 56, 42 } },
        { "box:filterType", { 827, 163, 56, 20 } }, { "knob:midiDelay", { 932, 238, 50, 38 } },
        { "box:modWaveform", { 22, 248, 149, 28 } }, { "box:modDestination", { 181, 248, 149, 28 } },
        { "box:modDestinationB", { 340, 248, 150, 28 } }, { "switch:modSync", { 22, 282, 78, 22 } },
        { "switch:modPoly", { 110, 282, 78, 22 } }, { "knob:modDepth", { 123, 326, 56, 42 } },
        { "knob:modRateCurve", { 263, 458, 56, 42 } }, { "fxSave", { 22, 548, 58, 20 } },
        { "fxLoad", { 86, 548, 58, 20 } },       { "fxCompare", { 150, 548, 36, 20 } },
        { "fxLock", { 192, 548, 44, 20 } },      { "deClick", { 242, 548, 36, 20 } },
        { "deZip", { 281, 548, 36, 20 } },       { "safe", { 320, 548, 36, 20 } },
        { "seq", { 359, 548, 36, 20 } },         { "free", { 398, 548, 44, 20 } },
        { "oversample4x", { 22, 572, 52, 20 } }, { "render2x", { 78, 572, 52, 20 } },
        { "limiterCaption", { 22, 596, 40, 20 } }, { "limiterBox", { 64, 596, 68, 20 } },
        { "healthMeter", { 136, 596, 32, 20 } }, { "knob:eqLow", { 22, 634, 93, 46 } },
        { "hpKnob", { 394, 634, 96, 46 } },      { "cpuMeter", { 22, 684, 156, 14 } },
        { "outputMeter", { 182, 684, 308, 14 } }, { "pageButton", { 446, 57, 44, 14 } },
        { "keyLock", { 10, 764, 50, 18 } },      { "noteRandom", { 62, 764, 52, 18 } },
        { "invert", { 116, 804, 52, 18 } },      { "octaveUp", { 20, 804, 14, 14 } },
        { "knob:masterVolume", { 183, 745, 80, 80 } }, { "masterVolumeCaption", { 183, 823, 80, 14 } },
        { "bankKnob", { 847, 755, 60, 60 } },    { "loopKnob", { 917, 755, 60, 60 } },
    };
    // Streaming the id into the failure message names the row that no longer matches the layout.
    for (const auto& [id, bounds] : table)
        EXPECT_EQ (control (id).getBounds(), bounds) << id;

    // Never added: the spectrum display.
    EXPECT_FALSE (editor->getSpectrumDisplay().isVisible());
    // A null parent shows the display was never added to the component tree, which is stronger
    // than merely being hidden.
    EXPECT_EQ (editor->getSpectrumDisplay().getParentComponent(), nullptr);
}

TEST_F (EditorShell, HeaderAndToolsShowTheirTextsAndTooltips)
{
    // Each row is an id, the expected button text and the expected tooltip. An empty string means
    // exactly that, as with the octave buttons' text and the FX Save and Load tooltips.
    const std::tuple<const char*, const char*, const char*> table[] = {
        { "save", "Save", "Save preset to file (Right-click: save to Scene 1-4)" },
        { "load", "Load", "Load preset from file (Right-click: load Scene 1-4)" },
        { "previous", "<", "Previous preset" },
        { "next", ">", "Next preset" },
        { "automationBank2", "A2", "Automation Bank 2 (independent automation layer)" },
        { "daw", "DAW", "Sync BPM to DAW tempo" },
        { "sync", "SYNC", "Sync sequencer to external MIDI clock" },
        { "play", "PLAY", "Start / Stop sequencer" },
        { "deClick", "DClk", "DeClick: Adaptive de-pop (spike detection + interpolation)" },
        { "deZip", "DZip", "DeZip: Parameter smoothing (15ms one-pole on controls)" },
        { "safe", "Safe", "Safety: DC block + true-peak limiting (0.98 ceiling)" },
        { "seq", "SEQ", "SEQ: DAW notes trigger sequencer banks (C4=A, C#4=B, D4=C, D#4=D)" },
        { "free", "FREE", "FREE: DAW notes play synth directly (standard VST)" },
        { "render2x", "2x HQ", "Global 2x oversampling - Maximum quality at higher CPU cost" },
        { "oversample4x", "4x OS", "4x OS: the FX web's Distortion runs 4x oversampled (less aliasing from its drive); "
                                   "on or off independently of 2x HQ" },
        { "fxSave", "FX Save", "" },
        { "fxLoad", "FX Load", "" },
        { "fxCompare", "A", "FX A / B: two settings of the FX web for this bank; a click switches to the other" },
        { "fxLock", "Lock", "Lock effects: FxRan and FxShift leave a locked effect as it is" },
        { "undo", "Undo", "Nothing to undo" },
        { "redo", "Redo", "Nothing to redo" },
        { "keyLock", "Lock", "Lock notes to a musical key/scale" },
        { "noteRandom", "NoteRan", "Randomize notes (Right-click: severity & constraints)" },
        { "panRandom", "PanRan", "Randomize pan positions (Right-click: constraints)" },
        { "stepShuffle", "StepRan", "Shuffle step order (Right-click: undo)" },
        { "velocityRandom", "VeloRan", "Randomize velocities (Right-click: constraints)" },
        { "invert", "Invert", "Invert velocity, octave, and pan (Right-click: MUTATE menu)" },
        { "behaviourRandom", "BehavRan", "Randomize step behaviors (Right-click: constraints)" },
        { "octaveUp", "", "Shift all steps up 1 octave" },
        { "octaveDown", "", "Shift all steps down 1 octave" },
    };
    for (const auto& [id, text, tip] : table)
    {
        // Every row must be a TextButton, because control<T> returns the control as that type.
        auto& b = control<juce::TextButton> (id);
        EXPECT_EQ (b.getButtonText(), text) << id;
        EXPECT_EQ (b.getTooltip(), tip) << id;
    }

    auto& presetBox = control<juce::ComboBox> ("presetBox");
    // The whole library by category (each under its heading), every entry with its item id.
    const auto& library = FactoryLibrary::get();
    // Item 0 is "-- Factory --", so the count is one more than the library size.
    ASSERT_EQ (presetBox.getNumItems(), 1 + library.size());
    EXPECT_EQ (presetBox.getItemText (0), "-- Factory --");
    for (int i = 0; i < library.size(); ++i)
    {
        EXPECT_EQ (presetBox.getItemText (i + 1), library[i].name);
        // Ids are the library index plus 2, for example entry 0 gets id 2. Id 1 belongs to the "--
        // Factory --" item, and the preset test below uses the same rule.
        EXPECT_EQ (presetBox.getItemId (i + 1), i + 2);
    }
    juce::StringArray headings;
    // Walks the root menu in order and keeps only the section headers' texts.
    for (juce::PopupMenu::MenuItemIterator it (*presetBox.getRootMenu()); it.next();)
        if (it.getItem().isSectionHeader)
            headings.add (it.getItem().text);
    juce::StringArray categories;
    // addIfNotAlreadyThere keeps first-appearance order and drops repeats, so the headings must
    // come once each, in the order their categories first occur.
    for (int i = 1; i < library.size(); ++i)
        categories.addIfNotAlreadyThere (library[i].category);
    EXPECT_EQ (headings, categories);
    // Before any preset is loaded the box reads "-- Factory --" with nothing selected.
    EXPECT_EQ (presetBox.getSelectedId(), 0);
    // With nothing selected the box draws this text; the preset test below reuses it to show the
    // loaded preset's name.
    EXPECT_EQ (presetBox.getTextWhenNothingSelected(), "-- Factory --");

    auto& limiter = control<juce::ComboBox> ("limiterBox");
    // The four modes are listed in the order Off, Basic, True Peak, Adaptive, which matches
    // limiterMode 0 to 3 in the switch test below.
    EXPECT_EQ (limiter.getTooltip(), "Master limiter mode:\nOff = Hard clip only\nBasic = Look-ahead (transparent)\n"
                                     "True Peak = Broadcast-safe\nAdaptive = Auto attack/release");
    // Division and signature open on these defaults.
    EXPECT_EQ (control<juce::ComboBox> ("division").getText(), "1/16");
    EXPECT_EQ (control<juce::ComboBox> ("signature").getText(), "4/4");
    // The window opens showing the processor's tempo with one decimal.
    EXPECT_EQ (control<juce::TextEditor> ("bpm").getText(), "120.0");
}

TEST_F (EditorShell, UiScaleMenuTicksOneItemPerScaleAndSetsTheScale)
{
    // Maps each scale to the one menu item id that must be ticked: 0.75 to 1, 1.0 to 2, 1.25 to 3
    // and 1.5 to 4.
    const std::pair<float, int> ticks[] = { { 0.75f, 1 }, { 1.0f, 2 }, { 1.25f, 3 }, { 1.5f, 4 } };
    for (const auto& [scale, tickedId] : ticks)
    {
        // uiScaleMenu is static and builds the menu from a scale alone, so no editor state is
        // involved.
        const auto menu = ZelvoraAudioProcessorEditor::uiScaleMenu (scale);
        // The first item is the menu's title, so the ids 1 to 4 follow it.
        ASSERT_EQ (menu.items.front().text, "UI Scale");
        for (int id = 1; id <= 4; ++id)
            EXPECT_EQ (menu.findId (id)->ticked, id == tickedId) << "scale " << scale << " item " << id;
    }
    const char* texts[] = { "75%", "100%", "125%", "150%" };
    const auto scaleMenu = ZelvoraAudioProcessorEditor::uiScaleMenu (1.0f);
    for (int id = 1; id <= 4; ++id)
        EXPECT_EQ (scaleMenu.findId (id)->text, texts[id - 1]);

    UiDriver::MenuRecorder menus;
    // A right-click on the editor's body opens the scale menu; MenuRecorder captures it instead of
    // showing it.
    editor->mouseDown (UiDriver::mouseEventFor (*editor, { 500.0f, 520.0f }, UiDriver::right()));
    ASSERT_TRUE (menus.any());
    // Id 3 is 125%.
    ASSERT_TRUE (menus.choose (3));
    // Laid out for the design's size, scaled once.
    EXPECT_EQ (editor->getWidth(), 1000);
    EXPECT_EQ (editor->getHeight(), 850);
    // Bounds in the parent include the transform: 1000 × 1.25 = 1250 and 850 × 1.25 = 1062.5,
    // which becomes 1063.
    EXPECT_EQ (editor->getBoundsInParent(), Rect (0, 0, 1250, 1063));
    EXPECT_FLOAT_EQ (editor->getTransform().mat00, 1.25f);
    EXPECT_FLOAT_EQ (editor->getTransform().mat11, 1.25f);
    // Child bounds keep their design values, since the scale is applied once at the top.
    EXPECT_EQ (control ("play").getBounds(), Rect (938, 12, 50, 22));

    editor->mouseDown (UiDriver::mouseEventFor (*editor, { 500.0f, 520.0f }, UiDriver::right()));
    // The menu ticks the scale now in force.
    EXPECT_TRUE (menus.lastMenu().findId (3)->ticked);
    ASSERT_TRUE (menus.choose (2));
    // Choosing 100% removes the transform entirely rather than leaving a unit scale.
    EXPECT_EQ (editor->getBoundsInParent(), Rect (0, 0, 1000, 850));
    EXPECT_TRUE (editor->getTransform().isIdentity());

    // Clamped to 0.5 .. 2; a left click shows no menu.
    editor->setUiScale (3.0f);
    // 3.0 is clamped to 2, so the width is 2000.
    EXPECT_EQ (editor->getBoundsInParent().getWidth(), 2000);
    editor->setUiScale (0.1f);
    // 0.1 is clamped to 0.5, so the width is 500.
    EXPECT_EQ (editor->getBoundsInParent().getWidth(), 500);
    menus.clear();
    editor->mouseDown (UiDriver::mouseEventFor (*editor, { 500.0f, 520.0f }, UiDriver::left()));
    // Clearing first makes sure an earlier menu cannot satisfy this check.
    EXPECT_FALSE (menus.any());
}

TEST_F (EditorShell, ShortcutsUndoCaptureAndClearStepSounds)
{
    auto& model = editor->getModel();
    const auto ctrl = juce::ModifierKeys::ctrlModifier;

    // Ctrl+Z undoes a pattern tool once.
    const auto before = model.getPads();
    // The assertion below proves the pattern changed, so the undo check cannot pass trivially.
    model.randomiseNotes();
    ASSERT_FALSE (std::equal (before.begin(), before.end(), model.getPads().begin(),
                              [] (const SeqStep& a, const SeqStep& b) { return a.samePatternAs (b); }));
    // keyPressed returns true when the editor consumes the key.
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('Z', ctrl, 0)));
    for (int i = 0; i < numSeqSteps; ++i)
        EXPECT_TRUE (model.getPad (i).samePatternAs (before[(size_t) i])) << i;
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('z', ctrl, 0)));   // nothing left to undo, still consumed

    // Ctrl+A starts the sequencer and sound capture; again stops the capture.
    control<juce::TextButton> ("seq").triggerClick();
    // Pumping lets the switch to SEQ reach the model before the shortcut; the sequencer should
    // still be stopped here.
    UiDriver::pump (20);
    ASSERT_FALSE (model.isPlaying());
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('A', ctrl, 0)));
    EXPECT_TRUE (model.isPlaying());
    EXPECT_TRUE (model.getKnobAutomation().isSoundCaptureOn());
    renderBlocks (30);      // a couple of steps play and are captured
    // Pumping lets the editor's timers pick up the captured steps before capture stops.
    UiDriver::pump (60);
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('A', ctrl, 0)));
    EXPECT_FALSE (model.getKnobAutomation().isSoundCaptureOn());
    // Stopping capture keeps the step sounds it recorded on the pads.
    EXPECT_TRUE (model.anyPadHasStepSound());

    // Ctrl+Shift+A removes every step sound of the pads.
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('A', ctrl | juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE (model.anyPadHasStepSound());

    // Everything else goes to the host.
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress ('A', 0, 'a')));
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress ('Q', ctrl, 0)));
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
}

TEST_F (EditorShell, HeaderShowsRecWhileCapturingThenAuto)
{
    auto& model = editor->getModel();
    // A fixed point in the header where the dot is painted.
    const juce::Point<int> dot { 560, 13 };
    auto dotColour = [this, dot] {
        // Renders the whole editor and reads one pixel, so the check covers what is painted, not
        // just a state flag.
        return editor->createComponentSnapshot (editor->getLocalBounds()).getPixelAt (dot.x, dot.y);
    };
    // The colour with no capture running and no step sounds stored; clearing the sounds at the end
    // must bring it back.
    EXPECT_EQ (dotColour(), juce::Colour (0xff1a1a1a));

    control<juce::TextButton> ("seq").triggerClick();
    UiDriver::pump (10);
    editor->keyPressed (juce::KeyPress ('A', juce::ModifierKeys::ctrlModifier, 0));
    ASSERT_TRUE (model.getKnobAutomation().isSoundCaptureOn());
    const auto rec = dotColour();
    // Either of two colours passes; otherwise the message prints the actual colour as ARGB hex.
    EXPECT_TRUE (rec == juce::Colour (0xffff0000) || rec == juce::Colour (0xff880000)) << rec.toDisplayString (true);

    renderBlocks (30);
    UiDriver::pump (60);
    editor->keyPressed (juce::KeyPress ('A', juce::ModifierKeys::ctrlModifier, 0));
    ASSERT_TRUE (model.anyPadHasStepSound());
    // A third colour once capture has stopped and step sounds remain.
    EXPECT_EQ (dotColour(), juce::Colour (0xff00aa00));

    editor->keyPressed (juce::KeyPress ('A', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0));
    EXPECT_EQ (dotColour(), juce::Colour (0xff1a1a1a));

    // A close-up of the title for a person to look at.
    const auto image = editor->createComponentSnapshot ({ 380, 0, 240, 54 }, true, 3.0f);
    // ZELVORA_SNAPSHOT_DIR comes from the build; the image is the 240 by 54 title region at 3x, so
    // 720 by 162 pixels.
    juce::FileOutputStream out (juce::File (ZELVORA_SNAPSHOT_DIR).getChildFile ("editor-title.png"));
    juce::PNGImageFormat().writeImageToStream (image, out);
}

TEST_F (EditorShell, SynthKnobsShowDecimalsByTheWidthOfTheirRange)
{
    const char* synthKnobs[] = { "PitchShift", "detuneCents", "oscMix", "glideMs", "gain", "ampAttack",
                                 "ampRelease", "distDrive", "cutoff", "resonance", "drive", "resComp",
                                 "harmonicFocus", "transientGravity", "phaseMemory", "modDepth", "modSpeed",
                                 "modDecayMs", "modShape", "modPan", "modLevel", "modAmtB", "modSlew",
                                 "modKeyFollow", "modPhase", "modRateCurve" };
    for (const char* id : synthKnobs)
    {
        auto& knob = control<juce::Slider> (juce::String ("knob:") + id);
        const double width = knob.getMaximum() - knob.getMinimum();
        // The rule under test: a range 100 or wider shows no decimals, one from 10 up to 100 shows
        // one, and anything narrower shows two.
        const int decimals = width >= 100.0 ? 0 : (width >= 10.0 ? 1 : 2);
        // Samples a third of the way in, so the value is rarely round; for cutoff, 20..20000, that
        // is 20 + 6660 = 6680.
        const auto text = knob.getTextFromValue (knob.getMinimum() + width / 3.0);
        // Counts the digits after the point, or none when there is no point.
        const int shown = text.containsChar ('.') ? text.length() - text.indexOfChar ('.') - 1 : 0;
        EXPECT_EQ (shown, decimals) << id << " shows " << text;
    }

    // The three cases by name, with the parameters' real ranges.
    EXPECT_EQ (control<juce::Slider> ("knob:oscMix").getTextFromValue (0.5), "0.50");       // 0 .. 1
    // The range is 25 wide, so one decimal: 12.34 shows as "12.3".
    EXPECT_EQ (control<juce::Slider> ("knob:detuneCents").getTextFromValue (12.34), "12.3"); // 0 .. 25
    // The range is 19980 wide, so no decimals: 1234.6 rounds to "1235".
    EXPECT_EQ (control<juce::Slider> ("knob:cutoff").getTextFromValue (1234.6), "1235");    // 20 .. 20000
    EXPECT_EQ (control<juce::Slider> ("knob:modPhase").getTextFromValue (90.0), "90");      // own 0 .. 360
    // Both edges are inclusive: exactly 100 gives 0 and exactly 10 gives 1.
    EXPECT_EQ (SynthPanel::decimalsForRange (0.0, 100.0), 0);
    EXPECT_EQ (SynthPanel::decimalsForRange (0.0, 99.9), 1);
    EXPECT_EQ (SynthPanel::decimalsForRange (0.0, 10.0), 1);
    EXPECT_EQ (SynthPanel::decimalsForRange (0.0, 9.99), 2);
}

TEST_F (EditorShell, KnobsMoveOnlyTheirOwnParameter)
{
    auto& glide = control<juce::Slider> ("knob:glideMs");
    const float glideBefore = parameter (ParamIDs::glideMs).getValue();
    const float glideOther = parameter (ParamIDs::glide).getValue();
    // Synchronous notification makes the knob write its parameter before the next line reads it.
    glide.setValue (250.0, juce::sendNotificationSync);
    EXPECT_NE (parameter (ParamIDs::glideMs).getValue(), glideBefore);
    // The parameter holds a 0..1 value; convertFrom0to1 maps it back to milliseconds for
    // comparison.
    EXPECT_NEAR (parameter (ParamIDs::glideMs).convertFrom0to1 (parameter (ParamIDs::glideMs).getValue()), 250.0f, 0.01f);
    // glide is a different parameter with a similar name; moving the glideMs knob must leave it
    // untouched.
    EXPECT_EQ (parameter (ParamIDs::glide).getValue(), glideOther);

    // The MOD section's knobs, Dest B box and switches write their own parameters, and show
    // what the host or a preset sets.
    auto& shape = control<juce::Slider> ("knob:modShape");
    shape.setValue (0.7, juce::sendNotificationSync);
    EXPECT_NEAR (parameter (ParamIDs::modShape).convertFrom0to1 (parameter (ParamIDs::modShape).getValue()), 0.7f, 1e-4f);
    auto& phase = control<juce::Slider> ("knob:modPhase");
    // modPhase uses its own 0..360 range.
    EXPECT_DOUBLE_EQ (phase.getMaximum(), 360.0);
    phase.setValue (90.0, juce::sendNotificationSync);
    EXPECT_NEAR (parameter (ParamIDs::modPhase).convertFrom0to1 (parameter (ParamIDs::modPhase).getValue()), 90.0f, 1e-3f);

    auto& freeSync = control<juce::ToggleButton> ("switch:modSync");
    EXPECT_EQ (freeSync.getButtonText(), "Free");
    freeSync.triggerClick();
    // Pumping lets the button's text follow its new state.
    UiDriver::pump (5);
    EXPECT_EQ (freeSync.getButtonText(), "Sync");
    // The switch is stored as a 0..1 value, and above 0.5 counts as on.
    EXPECT_GT (parameter (ParamIDs::modSync).getValue(), 0.5f);
    freeSync.triggerClick();
    UiDriver::pump (5);
    EXPECT_EQ (freeSync.getButtonText(), "Free");
    EXPECT_LT (parameter (ParamIDs::modSync).getValue(), 0.5f);

    auto& globalPoly = control<juce::ToggleButton> ("switch:modPoly");
    EXPECT_EQ (globalPoly.getButtonText(), "Global");
    // The value comes from the host side; after pumping, the switch shows both the state and the
    // "Poly" text.
    parameter (ParamIDs::modPoly).setValueNotifyingHost (1.0f);
    UiDriver::pump (5);
    EXPECT_TRUE (globalPoly.getToggleState());
    EXPECT_EQ (globalPoly.getButtonText(), "Poly");

    auto& destB = control<juce::ComboBox> ("box:modDestinationB");
    EXPECT_EQ (destB.getText(), "Off");
    // Combo ids are the choice index plus 1, so id 4 is choice 3.
    destB.setSelectedId (4, juce::sendNotificationSync); // "Pitch"
    EXPECT_NEAR (parameter (ParamIDs::modDestB).convertFrom0to1 (parameter (ParamIDs::modDestB).getValue()), 3.0f, 1e-4f);
}

TEST_F (EditorShell, SwitchesOpenShowingWhatTheProcessorRuns)
{
    // Closes the window first, so the editor opened below must read the switches set on the
    // processor.
    editor.reset();
    processor->switches.deClickOn = true;
    processor->switches.deZipOn = false;
    processor->switches.safeOn = true;
    // Mode 3 is the fourth limiter entry, "Adaptive".
    processor->switches.limiterMode = 3;
    processor->requestOversample (true);
    processor->setDistortionOversample4x (true);
    // The processor's sequencer runs in SEQ with no window; one that opens shows it.
    editor.reset();
    processor->getSequencerModel().setInputMode (SequencerHost::seqMode);
    // Builds a fresh editor from the processor's current state.
    openEditor();

    EXPECT_TRUE (control<juce::TextButton> ("deClick").getToggleState());
    EXPECT_FALSE (control<juce::TextButton> ("deZip").getToggleState());
    EXPECT_TRUE (control<juce::TextButton> ("safe").getToggleState());
    EXPECT_EQ (control<juce::ComboBox> ("limiterBox").getText(), "Adaptive");
    EXPECT_TRUE (control<juce::TextButton> ("render2x").getToggleState());
    EXPECT_TRUE (control<juce::TextButton> ("oversample4x").getToggleState());
    EXPECT_TRUE (control<juce::TextButton> ("seq").getToggleState());
    EXPECT_FALSE (control<juce::TextButton> ("free").getToggleState());
    // In SEQ mode the play button is enabled.
    EXPECT_TRUE (control ("play").isEnabled());

    // Clicking writes the switch straight through.
    control<juce::TextButton> ("deZip").triggerClick();
    control<juce::TextButton> ("safe").triggerClick();
    UiDriver::pump (10);
    EXPECT_TRUE (processor->switches.deZipOn.load());
    EXPECT_FALSE (processor->switches.safeOn.load());
    // Id 2 is mode 1, "Basic", since ids run one above the mode.
    control<juce::ComboBox> ("limiterBox").setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (processor->switches.limiterMode.load(), 1);
}

TEST_F (EditorShell, ClosingWhileTheSequencerPlaysChangesNothingThatPlays)
{
    auto& model = editor->getModel();
    control<juce::TextButton> ("seq").triggerClick();
    UiDriver::pump (10);
    // The note input mode lives in the processor's sequencerLink, so it outlasts the editor.
    ASSERT_EQ (processor->sequencerLink.noteInputMode.load(), SequencerHost::seqMode);
    for (int i = 0; i < numSeqSteps; ++i)
        model.setStepActive (i, true);
    model.playButtonClicked();
    ASSERT_TRUE (model.isPlaying());
    // Notes must already be sounding, so the checks after closing test a running sequence.
    ASSERT_TRUE (anySequencerNoteOn());

    // Destroying the editor must leave the mode, the step player and the model all running.
    editor.reset();
    EXPECT_EQ (processor->sequencerLink.noteInputMode.load(), SequencerHost::seqMode);
    EXPECT_TRUE (processor->getStepPlayer().isPlaying());
    EXPECT_TRUE (processor->getSequencerModel().isPlaying());

    // A window that opens again shows the running sequence.
    openEditor();
    // Rendering advances the steps, and pumping lets the new editor show them.
    renderBlocks (20);
    UiDriver::pump (60);
    EXPECT_EQ (control<juce::TextButton> ("play").getButtonText(), "STOP");
    int lit = 0;
    for (int i = 0; i < numSeqSteps; ++i)
        lit += editor->getModel().isPadCurrentStep (i) ? 1 : 0;
    // Exactly one pad is lit as the current step.
    EXPECT_EQ (lit, 1);
}

TEST_F (EditorShell, FreeDisablesPlayAndSeqEnablesIt)
{
    // The window opens in FREE mode, so play starts disabled.
    EXPECT_FALSE (control ("play").isEnabled());
    control<juce::TextButton> ("seq").triggerClick();
    UiDriver::pump (10);
    EXPECT_TRUE (control ("play").isEnabled());
    control<juce::TextButton> ("free").triggerClick();
    UiDriver::pump (10);
    EXPECT_FALSE (control ("play").isEnabled());
    EXPECT_EQ (processor->sequencerLink.noteInputMode.load(), SequencerHost::freeMode);
}

TEST_F (EditorShell, FactoryPresetBoxLoadsAndShowsThePresetsName)
{
    auto& box = control<juce::ComboBox> ("presetBox");
    EXPECT_EQ (box.getTextWhenNothingSelected(), "-- Factory --");
    // factoryEntry returns the library index; adding 2 gives the item id, as the preset box table
    // above shows.
    const int twang = factoryEntry ("Twang Bass") + 2;
    box.setSelectedId (twang, juce::sendNotificationSync);
    // After loading, the box goes back to no selection and shows "Category: Name" as its empty
    // text. This lets the same id fire a change again at the reselect below.
    EXPECT_EQ (box.getSelectedId(), 0);
    EXPECT_EQ (box.getTextWhenNothingSelected(), "Pluck: Twang Bass");
    const float loaded = parameter (ParamIDs::masterVolume).getValue();
    // A nonzero value makes the reset to 0 below detectable when the preset is applied again.
    EXPECT_GT (loaded, 0.0f) << "Twang Bass's own master volume";

    // Choosing it again applies it again.
    parameter (ParamIDs::masterVolume).setValueNotifyingHost (0.0f);
    box.setSelectedId (twang, juce::sendNotificationSync);
    EXPECT_EQ (parameter (ParamIDs::masterVolume).getValue(), loaded);

    // "ZelvoraSeq I" shows its pattern on the pads and 120 in the BPM box.
    box.setSelectedId (factoryEntry ("ZelvoraSeq I") + 2, juce::sendNotificationSync);
    EXPECT_TRUE (editor->getModel().getPad (0).active);
    // The preset's pattern puts note 67 on the second pad.
    EXPECT_EQ (editor->getModel().getPad (1).note, 67);
    EXPECT_EQ (control<juce::TextEditor> ("bpm").getText(), "120.0");
    EXPECT_EQ (box.getTextWhenNothingSelected(), "Sequence: ZelvoraSeq I");

    // The first item loads nothing and the name stays.
    box.setSelectedId (1, juce::sendNotificationSync);
    // Id 1 is the "-- Factory --" item; choosing it loads nothing and keeps the shown name.
    EXPECT_EQ (box.getTextWhenNothingSelected(), "Sequence: ZelvoraSeq I");
}

TEST_F (EditorShell, SceneMenusComeFromTheSceneStore)
{
    UiDriver::MenuRecorder menus;
    // Window delivers real mouse events to the editor, so the buttons' own right-click handling
    // runs.
    UiDriver::Window window (*editor);

    window.rightClick (window.centreOf (control ("save")));
    ASSERT_TRUE (menus.any());
    EXPECT_EQ (menus.lastMenu().items.front().text, "Save to Scene");
    // "[-]" marks a scene slot that holds nothing yet.
    EXPECT_EQ (menus.lastMenu().findId (2)->text, "Scene 2 [-]");
    // Saves the current state into scene 2.
    ASSERT_TRUE (menus.choose (2));

    window.rightClick (window.centreOf (control ("load")));
    EXPECT_EQ (menus.lastMenu().items.front().text, "Load Scene");
    EXPECT_TRUE (menus.lastMenu().findId (2)->enabled);
    // "[*]" marks a stored scene, which the load menu enables; scene 1 is still empty, so it is
    // disabled.
    EXPECT_EQ (menus.lastMenu().findId (2)->text, "Scene 2 [*]");
    EXPECT_FALSE (menus.lastMenu().findId (1)->enabled);
}
}
