/*
 * Checks the sequencer panel's MIDI drag handle in three ways. It checks where
 * EditorLayout::compute places the handle at two window sizes, and that the editor fixture builds
 * and shows it. It also loads patterns through PatternFile into the editor's model, calls
 * MidiDragHandle::writeDragFile, runs the built zelvora-render tool on the same pattern text for
 * one loop pass, and compares the two MIDI files. Each pattern gets a fresh fixture through
 * TearDown and SetUp, so no state carries from one pattern into the next.
 */
#include "EditorFixture.h"

#include "core/ProcessorSequencerHost.h"
#include "editor/sequencer/MidiDragHandle.h"
#include "sequencer/PatternFile.h"
#include "sequencer/PatternMidiExport.h"
#include "sequencer/StepEventPlanner.h"

// The sequencer panel's "MIDI" handle: where it sits, and the file a drag hands over, which is
// byte for byte what the renderer's --midi-out writes for the same pattern and tempo.
namespace
{
using Rect = juce::Rectangle<int>;

// At both sizes, the handle lies inside the sequencer strip, above the loop knob and right-aligned
// with it, and it overlaps no other rectangle except the strip.
TEST (MidiDragHandleLayout, SitsOnTheStripsTitleLineClearOfEveryControl)
{
    for (const auto& [w, h] : { std::pair<int, int> { 1000, 850 }, { 1400, 1000 } })
    {
        const auto l = EditorLayout::compute (w, h);
        EXPECT_TRUE (l.sequencerStrip.contains (l.midiDrag)) << w;
        EXPECT_LT (l.midiDrag.getBottom(), l.loopKnob.getY()) << "above the loop knob";
        EXPECT_EQ (l.midiDrag.getRight(), l.loopKnob.getRight()) << "aligned with the loop knob's column";
        // w is copied into the lambda by name because a C++17 lambda can't capture a structured
        // binding.
        l.forEachRect ([&l, w = w] (const char* name, const Rect& r) {
            const juce::String n (name);
            if (n != "midiDrag" && n != "sequencerStrip")
                EXPECT_FALSE (r.intersects (l.midiDrag)) << name << " at width " << w;
        });
    }
    // Pins the exact rectangle at the default 1000 by 850 window.
    EXPECT_EQ (EditorLayout::compute (1000, 850).midiDrag, Rect (931, 723, 46, 15));
}

class MidiDrag : public EditorFixture
{
protected:
    // Resolved beside the folder holding the test executable. An executable in build/tests gives
    // build/tools/render/zelvora-render.
    static juce::File renderer()
    {
        return juce::File::getSpecialLocation (juce::File::currentExecutableFile)
            .getParentDirectory()
            .getSiblingFile ("tools/render/zelvora-render");
    }
};

TEST_F (MidiDrag, TheWindowShowsTheHandle)
{
    auto& handle = control<MidiDragHandle> ("midiDrag");
    EXPECT_TRUE (handle.isVisible());
    EXPECT_EQ (handle.getBounds(), EditorLayout::compute (1000, 850).midiDrag);
    EXPECT_EQ (handle.getTooltip(), MidiDragHandle::tooltipText);
}

TEST_F (MidiDrag, TheDraggedFileIsWhatTheRendererWritesForThePattern)
{
    ASSERT_TRUE (renderer().existsAsFile()) << "build zelvora-render first: " << renderer().getFullPathName();

    // One bank with a snag held past the loop's end, a stutter, a shift and echoes; a bank
    // chain with a shorter loop; and a tempo whose steps are not whole samples.
    const char* patterns[] {
        "bpm 120\ndivision 1/16\nparam midiDelay 40\nbank A loop 8\nstep 1 A2\nstep 3 C3 beh=shift\n"
        "step 5 E3 stutter=3\nstep 8 G3 beh=snag\n",
        "bpm 120\ndivision 1/16\nbankloop A 2\nbank A loop 16\nstep 1 A2\nstep 9 C3\nbank B loop 12\nstep 2 E3\nstep 12 D3 vel=60\n",
        "bpm 137\ndivision 1/16T\nbank A loop 16\nstep 1 A2\nstep 4 C3\nstep 11 G2 beh=snag\nstep 16 E3\n",
    };
    for (const auto* text : patterns)
    {
        TearDown();
        SetUp();
        ProcessorSequencerHost host (*processor);
        auto& model = editor->getModel();
        // Loads into the editor's own model, which writeDragFile then reads.
        const auto loaded = PatternFile::load (text, model, host);
        ASSERT_TRUE (loaded.problems.isEmpty()) << loaded.problems.joinIntoString ("; ");

        const auto dragged = MidiDragHandle::writeDragFile (model);
        ASSERT_TRUE (dragged.existsAsFile()) << text;
        EXPECT_TRUE (dragged.isAChildOf (MidiDragHandle::dragFolder()));

        // The renderer for exactly one pass of the loop (a chain gives each bank sixteen steps).
        const int steps = model.isBankLoopEnabled() ? numSeqSteps * model.getBankLoopNumBanks() : model.getCurrentLoopLength();
        const double stepSamples = 60.0 / model.getBpm() * StepTiming::divisionFactor (model.getNoteDivision())
                                   * PatternMidiExport::sampleRate;
        // The small subtraction keeps a product that should be whole, but sits just above it
        // through rounding error, from gaining one extra sample.
        const auto passSamples = (juce::int64) std::ceil (steps * stepSamples - 1.0e-6);
        juce::TemporaryFile patternFile (".pattern"), midiOut (".mid"), wav (".wav");
        patternFile.getFile().replaceWithText (text);
        juce::ChildProcess child;
        // The pass length is passed back in seconds with twelve decimals, so the renderer works
        // out the same sample count.
        ASSERT_TRUE (child.start (juce::StringArray { renderer().getFullPathName(), "--out", wav.getFile().getFullPathName(),
                                                      "--sequence", "--pattern", patternFile.getFile().getFullPathName(),
                                                      "--midi-out", midiOut.getFile().getFullPathName(), "--seconds",
                                                      juce::String ((double) passSamples / PatternMidiExport::sampleRate, 12) },
                                  juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
        // Output is read before waiting, and is printed if the exit code is not zero.
        const auto output = child.readAllProcessOutput();
        ASSERT_TRUE (child.waitForProcessToFinish (60000));
        ASSERT_EQ (child.getExitCode(), 0u) << output;

        juce::MemoryBlock fromDrag, fromRenderer;
        ASSERT_TRUE (dragged.loadFileAsData (fromDrag));
        ASSERT_TRUE (midiOut.getFile().loadFileAsData (fromRenderer));
        // More than 40 bytes, so two matching near-empty files can't pass the comparison below.
        EXPECT_GT (fromDrag.getSize(), 40u);
        EXPECT_TRUE (fromDrag == fromRenderer) << text << "\n" << fromDrag.getSize() << " bytes dragged, "
                                               << fromRenderer.getSize() << " rendered";
    }
}
}
