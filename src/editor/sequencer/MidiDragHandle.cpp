#include "editor/sequencer/MidiDragHandle.h"

#include "editor/look/ZelvoraFonts.h"
#include "sequencer/SequencerModel.h"

namespace
{
constexpr juce::uint32 bodyColour = 0xff262626;
constexpr juce::uint32 hoverColour = 0xff383838;
constexpr juce::uint32 draggingColour = 0xff2255aa;
constexpr juce::uint32 outlineColour = 0xff666666;
constexpr juce::uint32 textColour = 0xffd8d8d0;
constexpr float cornerSize = 3.0f;
constexpr float textHeight = 10.0f;
constexpr float gripWidth = 10.0f;
constexpr const char* folderName = "ZELVORA MIDI";
constexpr int midiFileType = 1;   // as the renderer writes it
}

MidiDragHandle::MidiDragHandle (SequencerModel& m) : model (m)
{
    setComponentID ("midiDrag");
    setTooltip (tooltipText);
    // The move cursor, not JUCE's dragging hand: on Linux JUCE 7.0.5 decodes that one from a GIF
    // and reads outside its buffer while doing so (every window that showed the handle did).
    setMouseCursor (juce::MouseCursor::UpDownLeftRightResizeCursor);
}

juce::File MidiDragHandle::dragFolder()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (folderName);
}

juce::File MidiDragHandle::writeDragFile (const SequencerModel& model)
{
    const auto folder = dragFolder();
    const auto target = folder.getChildFile (model.loopMidiFileName());
    if (! folder.createDirectory())
        return target.getNonexistentSibling();

    // Written beside the target and moved over it, so a DAW never reads half a file.
    juce::TemporaryFile temp (target);
    {
        juce::FileOutputStream out (temp.getFile());
        if (! out.openedOk() || ! model.loopAsMidiFile().writeTo (out, midiFileType))
            return target.getNonexistentSibling();
    }
    if (! temp.overwriteTargetFileWithTemporary())
        return target.getNonexistentSibling();
    return target;
}

void MidiDragHandle::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (juce::Colour (dragging ? draggingColour : isMouseOver() ? hoverColour : bodyColour));
    g.fillRoundedRectangle (area, cornerSize);
    g.setColour (juce::Colour (outlineColour));
    g.drawRoundedRectangle (area, cornerSize, 1.0f);

    // A grip of three short lines says it can be picked up.
    g.setColour (juce::Colour (textColour).withAlpha (0.6f));
    const float cx = area.getX() + 3.0f + gripWidth * 0.5f, cy = area.getCentreY();
    for (int k = -1; k <= 1; ++k)
        g.drawHorizontalLine ((int) (cy + 3.0f * (float) k), cx - 3.0f, cx + 3.0f);

    g.setColour (juce::Colour (textColour));
    g.setFont (ZelvoraFonts::plain (textHeight, juce::Font::bold));
    g.drawText (text, area.withTrimmedLeft (gripWidth + 2.0f), juce::Justification::centred, false);
}

void MidiDragHandle::mouseDrag (const juce::MouseEvent& e)
{
    if (dragging || e.getDistanceFromDragStart() < dragThreshold)
        return;
    const auto file = writeDragFile (model);
    if (! file.existsAsFile())
        return;
    dragging = true;
    repaint();
    juce::Component::SafePointer<MidiDragHandle> safe (this);
    if (! juce::DragAndDropContainer::performExternalDragDropOfFiles ({ file.getFullPathName() }, false, this,
                                                                     [safe] { if (safe != nullptr) safe->endDrag(); }))
        endDrag();
}

void MidiDragHandle::mouseUp (const juce::MouseEvent&)
{
    endDrag();
}

void MidiDragHandle::endDrag()
{
    if (! dragging)
        return;
    dragging = false;
    repaint();
}
