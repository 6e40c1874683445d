// The factory presets as host programs, picked the way hosts pick them: from a thread of the
// host's own, with no window, and played at once without the message thread's help.
#include <gtest/gtest.h>

#include "core/PluginProcessor.h"
#include "presets/FactoryLibrary.h"
#include "presets/PresetDocument.h"
#include "sequencer/SequencerModel.h"
#include "support/HostThreads.h"

#include <set>
#include <thread>

namespace
{
class HostProgram : public ::testing::Test
{
protected:
    static constexpr double rate = 48000.0;
    static constexpr int block = 512;

    void SetUp() override
    {
        ZelvoraAudioProcessor::setProgramSource ({ FactoryLibrary::get().getProgramNames(), &FactoryLibrary::buildProgram });
        processor = std::make_unique<ZelvoraAudioProcessor>();
        processor->setPlayHead (&head);
        processor->setPlayConfigDetails (0, 2, rate, block);
        processor->prepareToPlay (rate, block);
    }

    void TearDown() override
    {
        processor.reset();
        ZelvoraAudioProcessor::setProgramSource ({});
    }

    // Renders and returns the note numbers the step player played (its own report).
    std::multiset<int> playNotes (double seconds)
    {
        juce::AudioBuffer<float> buffer (2, block);
        for (int b = 0; b < (int) (seconds * rate / block); ++b)
        {
            juce::MidiBuffer midi;
            processor->processBlock (buffer, midi);
            head.advance (block, rate);
        }
        std::multiset<int> notes;
        std::array<PlayedNote, 256> read {};
        while (const int n = processor->getStepPlayer().readNotes (read.data(), (int) read.size()))
            for (int i = 0; i < n; ++i)
                if (read[(size_t) i].isNoteOn)
                    notes.insert (read[(size_t) i].note);
        return notes;
    }

    // A message thread exists but is never run here: what plays must not need it.
    juce::ScopedJuceInitialiser_GUI juce;
    hostthreads::PlayingTransport head;
    std::unique_ptr<ZelvoraAudioProcessor> processor;
};

TEST_F (HostProgram, EveryFactoryPresetIsAProgramNamedCategoryColonName)
{
    const auto& library = FactoryLibrary::get();
    ASSERT_EQ (processor->getNumPrograms(), library.size());
    EXPECT_EQ (processor->getProgramName (0), FactoryLibrary::initName);
    for (int i = 1; i < library.size(); ++i)
        EXPECT_EQ (processor->getProgramName (i), library[i].category + ": " + library[i].name);
}

TEST_F (HostProgram, EverySequenceProgramPickedOnAHostThreadPlaysItsOwnPatternFromTheNextBlock)
{
    // SEQ mode following the host's transport, with the default (silent) pads.
    auto& model = processor->getSequencerModel();
    model.setInputMode (SequencerHost::seqMode);
    model.setDawSync (true);
    EXPECT_TRUE (playNotes (0.5).empty());

    const auto& library = FactoryLibrary::get();
    int sequences = 0;
    for (int program = 0; program < library.size(); ++program)
    {
        if (library[program].category != PresetDocument::sequenceCategory)
            continue;
        ++sequences;
        SCOPED_TRACE (library.getProgramName (program));
        processor->setCurrentProgram (0);   // silence between them

        std::thread host ([this, program] { processor->setCurrentProgram (program); });
        host.join();
        EXPECT_EQ (processor->getCurrentProgram(), program);
        EXPECT_EQ (processor->sequencerLink.noteInputMode.load(), SequencerLink::seqMode);

        // The notes the preset's banks play: their active steps that are not Skip.
        std::set<int> patternNotes;
        for (const auto& bank : processor->getSequencerState().copyFields().banks)
            for (const auto& step : bank)
                if (step.active && step.behaviour != StepBehaviour::skip)
                    patternNotes.insert (step.soundingNote());
        ASSERT_FALSE (patternNotes.empty());

        playNotes (0.05);   // what the step before the change left ringing
        const auto played = playNotes (2.0);
        EXPECT_GE (played.size(), 4u);
        for (const int note : played)
            EXPECT_EQ (patternNotes.count (note), 1u) << "note " << note << " is not in the preset's pattern";
    }
    EXPECT_GE (sequences, 2);
}
}
