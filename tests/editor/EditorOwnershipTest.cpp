/*
 * Renders the same 300-block timeline twice, once with no editor and once with an editor opened at
 * block 20 and destroyed at block 150, and requires the left-channel output to match sample for
 * sample. Each render builds its own processor with a fixed patch and pattern. The only
 * differences between the runs are whether PLAY goes through the editor's model or the processor's
 * sequencer model, and whether UI events are pumped.
 */
#include <gtest/gtest.h>

#include "UiDriver.h"
#include "core/Parameters.h"
#include "core/PluginProcessor.h"
#include "editor/PluginEditor.h"
#include "sequencer/SequencerModel.h"

// The window is a view of the processor's sequencer: opening it, pressing PLAY in it and
// closing it mid-pattern sounds exactly like the same timeline with no window at all.
namespace
{
// 300 blocks of 480 samples at 48 kHz give 3 s of audio; the window opens at 0.2 s, PLAY comes at
// 0.4 s and the window closes at 1.5 s, mid-pattern.
constexpr double rate = 48000.0;
constexpr int blockSize = 480;
constexpr int numBlocks = 300;
constexpr int openAt = 20, startAt = 40, closeAt = 150;

// Reports 128 BPM with the transport stopped, so playback starts only from the sequencer's own
// PLAY.
struct HostAt128 : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (128.0);
        info.setIsPlaying (false);
        return info;
    }
};

std::vector<float> renderTimeline (bool withWindow)
{
    ZelvoraAudioProcessor processor;
    HostAt128 host;
    processor.setPlayHead (&host);
    processor.prepareToPlay (rate, blockSize);
    const std::pair<juce::String, float> patch[] { { ParamIDs::phaseMemory, 1.0f }, { ParamIDs::masterVolume, 100.0f },
                                                   { ParamIDs::modLevel, 1.0f },    { ParamIDs::cutoff, 20000.0f },
                                                   { ParamIDs::gain, -6.0f } };
    // Values are given in plain units and converted to the normalised range; an ID the tree does
    // not know is skipped.
    for (const auto& [id, value] : patch)
        if (auto* p = processor.getParameterTree().getParameter (id))
            p->setValueNotifyingHost (p->convertTo0to1 (value));

    auto& model = processor.getSequencerModel();
    model.setInputMode (SequencerHost::seqMode);
    model.setBpmText ("128");
    // Every even step is active with note 40 plus its index, so step 0 plays 40 and step 2, which
    // is also set to stutter, plays 42.
    for (int i = 0; i < numSeqSteps; i += 2)
    {
        model.setStepNote (i, 40 + i);
        model.setStepActive (i, true);
    }
    model.setStepBehaviour (2, StepBehaviour::stutter);
    model.setStepRamp (4, StepRamp::release, { 10, 90, 1.0f, true });

    std::unique_ptr<ZelvoraAudioProcessorEditor> editor;
    std::vector<float> out;
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int b = 0; b < numBlocks; ++b)
    {
        if (withWindow && b == openAt)
        {
            editor = std::make_unique<ZelvoraAudioProcessorEditor> (processor, processor.getParameterTree(),
                                                                     processor.getKeyboardState());
            UiDriver::pump (5);
        }
        if (b == startAt)
        {
            EXPECT_EQ (editor != nullptr, withWindow);
            if (editor != nullptr)
                editor->getModel().playButtonClicked();
            else
                model.playButtonClicked();
        }
        if (b == closeAt)
            editor.reset();
        if (editor != nullptr && b % 10 == 0)
            UiDriver::pump (5);   // the window follows the player meanwhile

        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
        // Only channel 0 is kept for the comparison.
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
    }
    // host is destroyed before processor, so the play-head pointer is cleared before returning.
    processor.setPlayHead (nullptr);
    return out;
}

TEST (EditorOwnership, AWindowOpenedStartedAndClosedMidPatternChangesNothingHeard)
{
    const auto without = renderTimeline (false);
    const auto with = renderTimeline (true);
    float peak = 0.0f;
    for (float x : without)
        peak = std::max (peak, std::abs (x));
    // A minimum peak rules out two silent renders passing the comparison trivially.
    ASSERT_GT (peak, 0.01f);
    ASSERT_EQ (with.size(), without.size());
    // Exact equality rather than a tolerance; ASSERT stops at the first differing sample and
    // reports its index.
    for (size_t i = 0; i < with.size(); ++i)
        ASSERT_EQ (with[i], without[i]) << "sample " << i;
}
}
