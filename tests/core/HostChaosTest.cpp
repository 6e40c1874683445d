// Hosts call programs, state and parameters from threads of their own while audio runs, and
// re-prepare between blocks. These tests do all of that at once for a few seconds, with the
// message thread running the sequencer model, and then check that nothing was lost.
#include "AllocationCounter.h"
#include "ProcessorFixture.h"
#include "sequencer/SequencerModel.h"
#include "support/HostThreads.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <random>
#include <thread>

namespace
{
using namespace hostthreads;

// The chaos runs at least this long, and on until enough of everything has happened: a slow
// build (ThreadSanitizer) on a loaded machine does the same work in more time. The ceiling only
// ends a run where something stopped.
constexpr double chaosSeconds = 4.0, chaosCeilingSeconds = 120.0;
constexpr long enoughBlocks = 200, enoughRestores = 10, enoughPrograms = 10, enoughParameterChanges = 200;
constexpr int numTestPrograms = 3;

// A program of the test's own (the factory presets live above the engine): a sound and a
// pattern that plays in SEQ mode with the host's transport.
bool buildTestProgram (int index, SessionReplacement& s, const juce::AudioProcessorValueTreeState& tree)
{
    auto set = [&] (const juce::String& id, float plain) {
        if (auto* p = tree.getParameter (id))
            s.setParameter (id, p->convertTo0to1 (plain));
    };
    set (ParamIDs::modLevel, 1.0f);
    set (ParamIDs::masterVolume, 80.0f);
    set (ParamIDs::osc1Wave, (float) (1 + index));
    set (ParamIDs::cutoff, 400.0f + 900.0f * (float) index);
    set (ParamIDs::ampSustain, 0.8f);

    auto& f = s.sequencer;
    f.noteInputMode = SequencerLink::seqMode;
    f.dawSync = true;
    f.currentBank = 0;
    f.bankLoopLengths[0] = 8;
    f.loopLength = 8;
    for (int i = 0; i < numSeqSteps; ++i)
    {
        auto& step = f.banks[0][(size_t) i];
        step.active = i % 2 == 0;
        step.note = 36 + 12 * index + i;
        step.behaviour = i == 4 ? StepBehaviour::stutter : StepBehaviour::normal;
        step.stutterCount = 3;
        step.recordedValues.clear();
    }
    for (auto& e : s.fx.enabled)
        e = false;
    s.fx.enabled[(size_t) (index * 3)] = true;
    s.fx.level[(size_t) (index * 3)] = 0.5f;
    s.fx.masterMix = 0.7f;
    return true;
}

std::vector<float> normalisedValues (juce::AudioProcessor& p)
{
    std::vector<float> v;
    for (auto* parameter : p.getParameters())
        v.push_back (parameter->getValue());
    return v;
}

std::unique_ptr<juce::XmlElement> documentOf (juce::AudioProcessor& p)
{
    juce::MemoryBlock state;
    p.getStateInformation (state);
    return juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
}

// Runs `work` on a thread of its own, as a host's worker would, and waits for it.
template <typename Work>
void onHostThread (Work&& work)
{
    std::thread t (std::forward<Work> (work));
    t.join();
}

class HostChaos : public ::testing::Test
{
protected:
    void SetUp() override
    {
        juce::StringArray names;
        for (int i = 0; i < numTestPrograms; ++i)
            names.add ("Program " + juce::String (i));
        ZelvoraAudioProcessor::setProgramSource ({ names, &buildTestProgram });
        processor = std::make_unique<ZelvoraAudioProcessor>();
        processor->setPlayHead (&playHead);
        processor->setPlayConfigDetails (0, 2, 48000.0, 256);
        processor->prepareToPlay (48000.0, 256);
    }

    void TearDown() override
    {
        processor.reset();
        ZelvoraAudioProcessor::setProgramSource ({});
    }

    juce::ScopedJuceInitialiser_GUI juce;
    PlayingTransport playHead;
    std::unique_ptr<ZelvoraAudioProcessor> processor;
};

TEST_F (HostChaos, ProgramsStateAndParametersFromHostThreadsWhileAudioAndTheSequencerRun)
{
    // A session to restore again and again: program 1 with the sequencer playing from the host.
    processor->setCurrentProgram (1);
    pumpMessages (50);
    juce::MemoryBlock seqSession;
    processor->getStateInformation (seqSession);

    allocationcounter::reset();
    std::atomic<bool> stop { false };
    std::atomic<long> audioAllocations { 0 }, blocks { 0 }, nonFinite { 0 }, restores { 0 }, programs { 0 },
        parameterChanges { 0 };
    std::atomic<float> loudest { 0.0f };

    std::thread audio ([&] {
        std::mt19937 random (1);
        juce::AudioBuffer<float> buffer (2, 1024);
        juce::MidiBuffer midi;
        midi.ensureSize (4096);
        double rate = 48000.0;
        int block = 256;
        while (! stop.load())
        {
            // Now and then the host stops, prepares again (another rate or block size) and goes on.
            if (blocks.load() % 700 == 699)
            {
                processor->releaseResources();
                rate = rate == 48000.0 ? 44100.0 : 48000.0;
                block = block == 256 ? 1024 : 256;
                processor->setPlayConfigDetails (0, 2, rate, block);
                processor->prepareToPlay (rate, block);
            }
            midi.clear();
            if (random() % 4 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 30 + (int) (random() % 40), (juce::uint8) 100),
                               (int) (random() % (unsigned) block));
            if (random() % 5 == 0)
                midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
            if (random() % 50 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60 + (int) (random() % 4), (juce::uint8) 100), 0);
            buffer.setSize (2, block, false, false, true);

            allocationcounter::begin();
            processor->processBlock (buffer, midi);
            allocationcounter::end();

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < block; ++i)
                    if (! std::isfinite (buffer.getSample (c, i)))
                        nonFinite.fetch_add (1);
            loudest.store (std::max (loudest.load(), buffer.getMagnitude (0, block)));
            playHead.advance (block, rate);
            blocks.fetch_add (1);
            std::this_thread::yield();
        }
    });

    std::thread programHost ([&] {
        std::mt19937 random (2);
        while (! stop.load())
        {
            processor->setCurrentProgram ((int) (random() % numTestPrograms));
            programs.fetch_add (1);
            std::this_thread::sleep_for (std::chrono::milliseconds (3));
        }
    });

    std::thread stateHost ([&] {
        std::mt19937 random (3);
        std::vector<juce::MemoryBlock> saved { seqSession };
        while (! stop.load())
        {
            if (random() % 2 == 0)
            {
                juce::MemoryBlock state;
                processor->getStateInformation (state);
                saved.push_back (state);
                if (saved.size() > 8)
                    saved.erase (saved.begin() + 1);
            }
            const auto& s = saved[random() % saved.size()];
            processor->setStateInformation (s.getData(), (int) s.getSize());
            restores.fetch_add (1);
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });

    std::thread parameterHost ([&] {
        std::mt19937 random (4);
        const auto& list = processor->getParameters();
        while (! stop.load())
        {
            auto* p = list[(int) (random() % (unsigned) list.size())];
            p->beginChangeGesture();
            p->setValueNotifyingHost (valueBetweenSteps (*p, random));
            p->endChangeGesture();
            parameterChanges.fetch_add (1);
        }
    });

    const auto enough = [&] {
        return blocks.load() > enoughBlocks && restores.load() > enoughRestores && programs.load() > enoughPrograms
            && parameterChanges.load() > enoughParameterChanges;
    };
    // The message thread runs the model, its timers and whatever the host threads hand it.
    pumpMessages ((int) (chaosSeconds * 1000.0));
    for (double waited = chaosSeconds; ! enough() && waited < chaosCeilingSeconds; waited += 0.1)
        pumpMessages (100);
    stop.store (true);
    for (auto* t : { &audio, &programHost, &stateHost, &parameterHost })
        t->join();
    audioAllocations.store (allocationcounter::total());
    pumpMessages (100);

    // Enough of everything happened: no thread was held up for good.
    EXPECT_GT (blocks.load(), enoughBlocks);
    EXPECT_GT (restores.load(), enoughRestores);
    EXPECT_GT (programs.load(), enoughPrograms);
    EXPECT_GT (parameterChanges.load(), enoughParameterChanges);
    EXPECT_EQ (nonFinite.load(), 0);
    EXPECT_EQ (audioAllocations.load(), 0) << "the audio thread allocated";
    EXPECT_GT (loudest.load(), 0.0f) << "nothing played";

    // Afterwards a saved state comes back whole: all parameters exactly (switches and choices set
    // between their steps included), the pattern, the FX web and the rest of the document.
    std::mt19937 random (5);
    for (auto* p : processor->getParameters())
        p->setValueNotifyingHost (valueBetweenSteps (*p, random));
    const auto expected = normalisedValues (*processor);
    const auto expectedDocument = documentOf (*processor);
    juce::MemoryBlock saved;
    processor->getStateInformation (saved);

    processor->setCurrentProgram (2);
    for (auto* p : processor->getParameters())
        p->setValueNotifyingHost (valueBetweenSteps (*p, random));

    std::vector<float> readBack;
    std::unique_ptr<juce::XmlElement> documentOnHostThread;
    onHostThread ([&] {
        processor->setStateInformation (saved.getData(), (int) saved.getSize());
        readBack = normalisedValues (*processor);
        documentOnHostThread = documentOf (*processor);
    });
    ASSERT_EQ (readBack.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR (readBack[i], expected[i], 1.0e-6f) << processor->getParameters()[(int) i]->getName (64);
    ASSERT_NE (documentOnHostThread, nullptr);
    EXPECT_TRUE (documentOnHostThread->isEquivalentTo (expectedDocument.get(), false));

    // The model takes it on the message thread without changing it.
    pumpMessages (100);
    const auto afterModel = documentOf (*processor);
    EXPECT_TRUE (afterModel->isEquivalentTo (expectedDocument.get(), false));
    // The model shows the restored bank (playing may have left any bank current in the saved state).
    const int bank = processor->getSequencerState().currentBank;
    ASSERT_TRUE (bank >= 0 && bank < (int) processor->getSequencerState().banks.size());
    EXPECT_EQ (processor->getSequencerModel().getCurrentBank(), bank);
    EXPECT_EQ (processor->getSequencerModel().getPad (4).note, processor->getSequencerState().banks[(size_t) bank][4].note);
}
}
