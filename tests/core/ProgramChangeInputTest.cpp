// MIDI program changes on the instrument's input: the audio thread only passes the request on
// (no allocation, nothing loaded there), the message thread loads it through the one load path,
// and the next block plays it. A switch saved with the session turns them off.
#include "AllocationCounter.h"
#include "ProcessorFixture.h"

#include "core/SessionState.h"
#include "sequencer/SequencerModel.h"

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
// Three programs that differ in cutoff: program n sets it to cutoffs[n].
constexpr float cutoffs[] = { 200.0f, 2000.0f, 8000.0f };

bool buildProgram (int index, SessionReplacement& session, const juce::AudioProcessorValueTreeState& parameters)
{
    auto* cutoff = parameters.getParameter (ParamIDs::cutoff);
    session.setParameter (ParamIDs::cutoff, cutoff->convertTo0to1 (cutoffs[index]));
    return true;
}

class MidiProgramChange : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        // Tests before this one ran processors without a message thread: the framework's timer
        // thread, made then, starts once there is one.
        juce::Timer::callPendingTimersSynchronously();
        ZelvoraAudioProcessor::setProgramSource ({ { "One", "Two", "Three" }, &buildProgram });
        ProcessorFixture::SetUp();
    }

    void TearDown() override
    {
        processor.reset();
        ZelvoraAudioProcessor::setProgramSource ({});
    }

    static juce::MidiBuffer programChange (int program, int channel = 1, int position = 100)
    {
        juce::MidiBuffer m;
        m.addEvent (juce::MidiMessage::programChange (channel, program), position);
        return m;
    }

    // The message thread's turn: runs what is waiting until the program's name shows (or a
    // second has passed).
    bool messageThreadLoads (const juce::String& name)
    {
        const auto end = juce::Time::getMillisecondCounter() + 1000;
        while (processor->loadedPreset.getName() != name && juce::Time::getMillisecondCounter() < end)
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
        return processor->loadedPreset.getName() == name;
    }

    void waitOnMessageThread (int ms)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
        while (juce::Time::getMillisecondCounter() < end)
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
    }

    juce::ScopedJuceInitialiser_GUI messageThread;
};
}

TEST_F (MidiProgramChange, TheAudioThreadOnlyPassesItOnAndTheNextBlockPlaysTheLoadedProgram)
{
    setParam (ParamIDs::cutoff, 500.0f);
    run (noteOn (48));

    // The block that carries the change allocates nothing and loads nothing.
    auto midi = programChange (2);
    juce::AudioBuffer<float> buffer (2, blockSize);
    allocationcounter::reset();
    allocationcounter::begin();
    processor->processBlock (buffer, midi);
    allocationcounter::end();
    EXPECT_EQ (allocationcounter::total(), 0);
    EXPECT_FLOAT_EQ (param (ParamIDs::cutoff), 500.0f) << "nothing loads on the audio thread";
    run();
    EXPECT_FLOAT_EQ (param (ParamIDs::cutoff), 500.0f);

    // The message thread loads it through setCurrentProgram: named and current, and, as the
    // host's program changes, no step of the musician's history.
    ASSERT_TRUE (messageThreadLoads ("Three"));
    EXPECT_FLOAT_EQ (param (ParamIDs::cutoff), 8000.0f);
    EXPECT_EQ (processor->getCurrentProgram(), 2);
    EXPECT_FALSE (processor->getSequencerModel().canUndo());

    // The next block plays with it: the voices take the new cutoff.
    run();
    EXPECT_FLOAT_EQ (processor->getRawParams().cutoff, 8000.0f);
}

TEST_F (MidiProgramChange, TheNewestRequestOfABlockWinsAndUnknownProgramsAreIgnored)
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::programChange (1, 0), 10);
    midi.addEvent (juce::MidiMessage::programChange (16, 1), 20);   // any channel
    run (midi);
    ASSERT_TRUE (messageThreadLoads ("Two"));
    EXPECT_FLOAT_EQ (param (ParamIDs::cutoff), 2000.0f);

    // Program 100 of a three-program list: nothing happens, nothing is named.
    run (programChange (100));
    waitOnMessageThread (100);
    EXPECT_EQ (processor->loadedPreset.getName(), "Two");
    EXPECT_FLOAT_EQ (param (ParamIDs::cutoff), 2000.0f);
}

TEST_F (MidiProgramChange, InSequencerModeToo)
{
    processor->sequencerLink.noteInputMode = SequencerLink::seqMode;
    run (programChange (0));
    ASSERT_TRUE (messageThreadLoads ("One"));
    EXPECT_FLOAT_EQ (param (ParamIDs::cutoff), 200.0f);
}

TEST_F (MidiProgramChange, TheSwitchIsOnByDefaultOffIgnoresThemAndTheSessionKeepsIt)
{
    EXPECT_TRUE (processor->programChanges.isEnabled());
    processor->programChanges.setEnabled (false);
    setParam (ParamIDs::cutoff, 500.0f);
    run (programChange (1));
    waitOnMessageThread (100);
    EXPECT_FLOAT_EQ (param (ParamIDs::cutoff), 500.0f);
    EXPECT_TRUE (processor->loadedPreset.getName().isEmpty());

    // Saved off, restored off into a new instance; an earlier session without the flag keeps it on.
    juce::MemoryBlock saved;
    processor->getStateInformation (saved);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    ASSERT_NE (xml->getChildByName ("Switches"), nullptr);
    EXPECT_EQ (xml->getChildByName ("Switches")->getStringAttribute ("programChange"), "0");

    ZelvoraAudioProcessor restored;
    restored.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_FALSE (restored.programChanges.isEnabled());

    xml->getChildByName ("Switches")->removeAttribute ("programChange");
    juce::MemoryBlock earlier;
    juce::AudioProcessor::copyXmlToBinary (*xml, earlier);
    ZelvoraAudioProcessor fromEarlier;
    fromEarlier.setStateInformation (earlier.getData(), (int) earlier.getSize());
    EXPECT_TRUE (fromEarlier.programChanges.isEnabled());

    // Switched on again, the next change loads.
    processor->programChanges.setEnabled (true);
    run (programChange (1));
    ASSERT_TRUE (messageThreadLoads ("Two"));
}

TEST_F (MidiProgramChange, AnInstanceThatGoesWithARequestWaitingLeavesThePollToTheOthers)
{
    ZelvoraAudioProcessor other;
    other.setPlayConfigDetails (0, 2, sampleRate, blockSize);
    other.prepareToPlay (sampleRate, blockSize);
    run (programChange (1));
    processor.reset();
    waitOnMessageThread (50);

    juce::AudioBuffer<float> buffer (2, blockSize);
    auto midi = programChange (2);
    other.processBlock (buffer, midi);
    const auto end = juce::Time::getMillisecondCounter() + 1000;
    while (other.loadedPreset.getName() != "Three" && juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    EXPECT_EQ (other.loadedPreset.getName(), "Three");
}
