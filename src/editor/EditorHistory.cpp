// The window's side of the undo history: the header's undo and redo buttons (what the next
// undo or redo does, in their tooltips), and the strip knob whose turns are model edits.
#include "editor/PluginEditor.h"

namespace
{
constexpr juce::uint32 faceColour = 0xffc0c0c0;
constexpr juce::uint32 textColour = 0xff000000;
// Nothing to undo: the button reads as out of use.
constexpr float greyedAlpha = 0.35f;

const char* const nothingToUndo = "Nothing to undo";
const char* const nothingToRedo = "Nothing to redo";
}

void ZelvoraAudioProcessorEditor::setUpHistory()
{
    // A drag of the loop knob is one step; wheel clicks in a row are one too.
    loopKnob.onDragStart = [this] {
        const bool handHeld = juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown();
        model.beginEdit ("Loop length", handHeld ? juce::String() : juce::String ("loopKnob"));
    };
    loopKnob.onDragEnd = [this] { model.endEdit(); };

    for (auto* b : { &undoButton, &redoButton })
    {
        b->setLookAndFeel (&seqButtonLook);
        b->setColour (juce::TextButton::buttonColourId, juce::Colour (faceColour));
        b->setColour (juce::TextButton::textColourOffId, juce::Colour (textColour));
        b->setColour (juce::TextButton::textColourOnId, juce::Colour (textColour));
        addAndMakeVisible (*b);
    }
    undoButton.setComponentID ("undo");
    redoButton.setComponentID ("redo");
    undoButton.onClick = [this] { model.undo(); };
    redoButton.onClick = [this] { model.redo(); };
    refreshHistoryButtons();
}

void ZelvoraAudioProcessorEditor::refreshHistoryButtons()
{
    auto show = [] (juce::TextButton& b, bool can, const juce::String& verb, const juce::String& step, const char* nothing) {
        b.setEnabled (can);
        b.setAlpha (can ? 1.0f : greyedAlpha);
        b.setTooltip (can ? verb + " " + step : juce::String (nothing));
    };
    show (undoButton, model.canUndo(), "Undo", model.getUndoName(), nothingToUndo);
    show (redoButton, model.canRedo(), "Redo", model.getRedoName(), nothingToRedo);
}
