// Undo and redo in the window: a drag is one step, the keys in the window and in the BPM box, the
// header buttons' tooltips and greying, and the history across a closed and reopened window.
#include "EditorFixture.h"
#include "Snapshots.h"
#include "KeyboardWindow.h"

#include "editor/TooltipTiming.h"
#include "editor/ZelvoraTooltipWindow.h"

namespace
{
using KeyboardWindow::ctrl;
using KeyboardWindow::press;
using KeyboardWindow::shift;
using KeyboardWindow::type;

using Snapshots::writePng;

class EditorHistory : public EditorFixture
{
protected:
    SequencerModel& model() { return editor->getModel(); }
    juce::TextButton& undoButton() { return control<juce::TextButton> ("undo"); }
    juce::TextButton& redoButton() { return control<juce::TextButton> ("redo"); }
    float plain (const juce::String& id) { return parameter (id).convertFrom0to1 (parameter (id).getValue()); }

    // A press, a drag in several moves and a release, as a hand turns a knob.
    static void dragUp (UiDriver::Window& window, juce::Point<int> from, int pixels)
    {
        window.move (from);
        window.down (from);
        for (int k = 1; k <= 8; ++k)
            window.drag (from - juce::Point<int> (0, pixels * k / 8));
        window.up (from - juce::Point<int> (0, pixels));
        UiDriver::pump (5);
    }

    // The X server's own pointer rests off the window, so only the test's mouse moves count.
    static void parkRealPointer() { juce::Desktop::setMousePosition ({ 1275, 1019 }); }

    // The header's left part, where the preset controls and the history buttons sit.
    juce::Image header()
    {
        runDisplayFrames();
        return editor->createComponentSnapshot ({ 0, 0, 420, 60 }, true, 2.0f);
    }

    void runDisplayFrames()
    {
        for (int i = 0; i < 3; ++i)
        {
            editor->runDisplayFrame();
            UiDriver::pump (20);
        }
    }
};
}

TEST_F (EditorHistory, ADragOfAKnobIsOneStepThatUndoRestores)
{
    UiDriver::Window window (*editor);
    auto& cutoff = control<juce::Slider> ("knob:cutoff");
    const float before = plain ("cutoff");

    dragUp (window, window.centreOf (cutoff), 60);
    const float after = plain ("cutoff");
    ASSERT_GT (after, 2.0f * before) << "the drag turned the knob";
    EXPECT_EQ (model().getHistory().numUndo(), 1) << "every move of the drag in one step";
    EXPECT_TRUE (model().getUndoName().startsWith ("Cutoff ")) << model().getUndoName();
    EXPECT_TRUE (model().getUndoName().endsWith (" Hz")) << model().getUndoName();

    // A second drag is a second step; undo takes them back one at a time.
    dragUp (window, window.centreOf (cutoff), 30);
    EXPECT_EQ (model().getHistory().numUndo(), 2);
    model().undo();
    EXPECT_NEAR (plain ("cutoff"), after, 0.5f);
    model().undo();
    EXPECT_NEAR (plain ("cutoff"), before, 0.5f);
    EXPECT_NEAR ((float) cutoff.getValue(), before, 0.5f) << "the knob shows it";

    // Wheel clicks in a row on one knob are one step.
    for (int k = 0; k < 4; ++k)
        window.wheel (window.centreOf (cutoff), 0.2f);
    UiDriver::pump (5);
    EXPECT_EQ (model().getHistory().numUndo(), 1);
}

TEST_F (EditorHistory, TheKeysUndoAndRedoInTheWindowAndTheBpmBoxKeepsItsOwnCtrlZ)
{
    KeyboardWindow::FocusedWindow window (*editor);
    auto& bpm = control<juce::TextEditor> ("bpm");
    window.click (window.centreOf (control ("stepPad1")));
    window.click (window.centreOf (control ("stepPad2")));
    ASSERT_EQ (model().getUndoName(), "Step 2 on");

    press (window, juce::KeyPress ('Z', ctrl, 0));
    EXPECT_FALSE (model().getPad (1).active);
    press (window, juce::KeyPress ('Z', ctrl, 0));
    EXPECT_FALSE (model().getPad (0).active);
    press (window, juce::KeyPress ('Z', ctrl | shift, 0));
    EXPECT_TRUE (model().getPad (0).active);
    press (window, juce::KeyPress ('Y', ctrl, 0));
    EXPECT_TRUE (model().getPad (1).active);

    // In the BPM box Ctrl+Z undoes the typing and leaves the history alone.
    window.click (window.centreOf (bpm));
    KeyboardWindow::keepWindowFocused (window);
    if (! bpm.hasKeyboardFocus (false))
        bpm.grabKeyboardFocus();
    type (window, "96");
    press (window, juce::KeyPress ('Z', ctrl, 0));
    EXPECT_NE (bpm.getText(), "96") << "the box undid its own typing";
    EXPECT_TRUE (model().getPad (1).active) << "and no step of the history";
    EXPECT_EQ (model().getHistory().numUndo(), 2);

    // A tempo applied with Return is a step the window's Ctrl+Z takes back.
    const auto tempo = model().getBpmText();
    bpm.selectAll();
    type (window, "96");
    press (window, juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_DOUBLE_EQ (model().getBpm(), 96.0);
    EXPECT_EQ (model().getUndoName(), "BPM " + tempo + " -> 96");
    press (window, juce::KeyPress ('Z', ctrl, 0));
    EXPECT_DOUBLE_EQ (model().getBpm(), 120.0);
    EXPECT_EQ (bpm.getText(), tempo);
    EXPECT_NEAR (plain ("bpm"), 120.0f, 0.01f) << "the tempo parameter goes back too";
    press (window, juce::KeyPress ('Y', ctrl, 0));
    EXPECT_DOUBLE_EQ (model().getBpm(), 96.0);
}

TEST_F (EditorHistory, TheButtonsAreGreyedWithNothingToDoAndTheirTooltipsNameTheStep)
{
    parkRealPointer();
    UiDriver::Window window (*editor);
    EXPECT_FALSE (undoButton().isEnabled());
    EXPECT_FALSE (redoButton().isEnabled());
    EXPECT_EQ (undoButton().getTooltip(), "Nothing to undo");
    EXPECT_EQ (redoButton().getTooltip(), "Nothing to redo");
    writePng (header(), "history-buttons-greyed.png");

    parameter ("cutoff").setValueNotifyingHost (parameter ("cutoff").convertTo0to1 (1200.0f));
    auto& cutoff = parameter ("cutoff");
    cutoff.beginChangeGesture();
    cutoff.setValueNotifyingHost (cutoff.convertTo0to1 (800.0f));
    cutoff.endChangeGesture();
    EXPECT_TRUE (undoButton().isEnabled());
    EXPECT_EQ (undoButton().getTooltip(), "Undo Cutoff 1200 Hz -> 800 Hz");
    EXPECT_FALSE (redoButton().isEnabled());

    window.click (window.centreOf (undoButton()));
    EXPECT_NEAR (plain ("cutoff"), 1200.0f, 0.5f);
    EXPECT_FALSE (undoButton().isEnabled());
    EXPECT_TRUE (redoButton().isEnabled());
    EXPECT_EQ (redoButton().getTooltip(), "Redo Cutoff 1200 Hz -> 800 Hz");
    window.click (window.centreOf (redoButton()));
    EXPECT_NEAR (plain ("cutoff"), 800.0f, 0.5f);

    // A preset chosen in the box: named after the preset the box then shows.
    auto& box = control<juce::ComboBox> ("presetBox");
    box.setSelectedItemIndex (2, juce::sendNotificationSync);
    const auto loaded = processor->loadedPreset.getName();
    ASSERT_TRUE (loaded.isNotEmpty());
    EXPECT_EQ (undoButton().getTooltip(), "Undo Load preset " + loaded);
    window.click (window.centreOf (undoButton()));
    EXPECT_EQ (redoButton().getTooltip(), "Redo Load preset " + loaded);
    EXPECT_NEAR (plain ("cutoff"), 800.0f, 0.5f) << "the whole sound from before the load";

    // The tooltip as the musician sees it, over the redo button.
    juce::Desktop::setMousePosition (redoButton().getScreenBounds().getCentre());
    window.move (window.centreOf (redoButton()));
    UiDriver::pump ((int) TooltipTiming::delayMs + 250);
    ASSERT_TRUE (editor->getTooltipWindow().isVisible());
    EXPECT_TRUE (editor->getTooltipWindow().getBounds().intersects (juce::Rectangle<int> (0, 0, 600, 120)))
        << "the tip shows by the buttons, inside the window";
    writePng (editor->createComponentSnapshot ({ 0, 0, 600, 120 }, true, 2.0f), "history-redo-tooltip.png");
}

TEST_F (EditorHistory, AutomationControllersTheTransportAndTheWindowsScaleAreNoSteps)
{
    UiDriver::Window window (*editor);
    window.click (window.centreOf (control ("seq")));   // the PLAY button plays in SEQ
    window.click (window.centreOf (control ("stepPad1")));
    ASSERT_TRUE (model().undo());
    const int kept = model().getHistory().numUndo();
    // None of these is the musician's edit: each leaves the history as it is, redo list too.
    auto leftAlone = [this, kept] (const char* what) {
        EXPECT_EQ (model().getHistory().numUndo(), kept) << what;
        EXPECT_EQ (model().getHistory().numRedo(), 1) << what;
    };

    parameter ("resonance").setValueNotifyingHost (0.7f);
    leftAlone ("host automation");

    // CC 74 turns the cutoff and CC 91 the reverb's mix, from the audio thread's side.
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 74, 100), 0);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 91, 30), 0);
    processor->processBlock (buffer, midi);
    UiDriver::pump (60);
    EXPECT_NEAR (parameter ("cutoff").getValue(), 100.0f / 127.0f, 1.0e-4f);
    leftAlone ("MIDI CC");

    window.click (window.centreOf (control ("play")));
    UiDriver::pump (300);
    ASSERT_TRUE (model().isPlaying());
    window.click (window.centreOf (control ("play")));
    UiDriver::pump (60);
    leftAlone ("the transport");

    editor->setUiScale (1.25f);
    UiDriver::pump (60);
    editor->setUiScale (1.0f);
    editor->showPage (EditorWindowSettings::morePage);
    editor->showPage (EditorWindowSettings::mainPage);
    UiDriver::pump (60);
    leftAlone ("the UI scale and the page");

    ASSERT_TRUE (model().redo());
    EXPECT_TRUE (model().getPad (0).active);
}

TEST_F (EditorHistory, TheHistoryOutlivesAClosedWindow)
{
    {
        UiDriver::Window window (*editor);
        window.click (window.centreOf (control ("stepPad3")));
        window.click (window.centreOf (control ("invert")));
    }
    ASSERT_EQ (model().getHistory().numUndo(), 2);
    const auto inverted = model().getPads();

    editor.reset();
    EXPECT_EQ (processor->getSequencerModel().getUndoName(), "Invert") << "the model keeps it without a window";
    openEditor();

    EXPECT_TRUE (undoButton().isEnabled());
    EXPECT_EQ (undoButton().getTooltip(), "Undo Invert");
    KeyboardWindow::FocusedWindow window (*editor);
    press (window, juce::KeyPress ('Z', ctrl, 0));
    EXPECT_EQ (undoButton().getTooltip(), "Undo Step 3 on");
    EXPECT_NE (model().getPad (0).velocity, inverted[0].velocity);
    press (window, juce::KeyPress ('Z', ctrl, 0));
    EXPECT_FALSE (model().getPad (2).active);
    EXPECT_FALSE (undoButton().isEnabled());
}
