#include "ProcessorFixture.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
//==============================================================================
// Programs: the engine alone has one empty program; the plug-in entry installs the factory
// presets. A recording loader stands in for it here.
class HostPrograms : public ::testing::Test
{
protected:
    void TearDown() override { ZelvoraAudioProcessor::setProgramSource ({}); }

    static void install()
    {
        loads().clear();
        ZelvoraAudioProcessor::setProgramSource ({ { "First", "Second", "Third" }, &recordLoad });
    }

    static std::vector<int>& loads()
    {
        static std::vector<int> calls;
        return calls;
    }

    static bool recordLoad (int index, SessionReplacement& session, const juce::AudioProcessorValueTreeState& tree)
    {
        loads().push_back (index);
        // What a preset does: set parameters.
        auto* cutoff = tree.getParameter (ParamIDs::cutoff);
        session.setParameter (ParamIDs::cutoff, cutoff->convertTo0to1 (1000.0f * (float) (index + 1)));
        return true;
    }
};

TEST_F (HostPrograms, WithoutFactoryPresetsThereIsOneEmptyProgramThatDoesNothing)
{
    ZelvoraAudioProcessor p;
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), juce::String());
    p.setCurrentProgram (0);
    EXPECT_FLOAT_EQ (p.getParameterTree().getRawParameterValue (ParamIDs::cutoff)->load(), 20.0f);
}

TEST_F (HostPrograms, ProgramsAreTheInstalledPresetsAndSelectingOneLoadsIt)
{
    install();
    ZelvoraAudioProcessor p;
    ASSERT_EQ (p.getNumPrograms(), 3);
    EXPECT_EQ (p.getProgramName (0), "First");
    EXPECT_EQ (p.getProgramName (2), "Third");
    EXPECT_EQ (p.getProgramName (3), juce::String());

    p.setCurrentProgram (1);
    EXPECT_EQ (p.getCurrentProgram(), 1);
    EXPECT_NEAR (p.getParameterTree().getRawParameterValue (ParamIDs::cutoff)->load(), 2000.0f, 1.0f);

    // Selecting the same program again reapplies it, as the preset box does.
    p.setCurrentProgram (1);
    for (int outside : { -1, 3 })
        p.setCurrentProgram (outside);
    EXPECT_EQ (loads(), (std::vector<int> { 1, 1 }));
    EXPECT_EQ (p.getCurrentProgram(), 1);
}

TEST_F (HostPrograms, RestoringASessionNeverReappliesAProgram)
{
    install();
    ZelvoraAudioProcessor p;
    p.setCurrentProgram (2);
    // The user changes the sound after choosing the program; the session keeps the change.
    auto* cutoff = p.getParameterTree().getParameter (ParamIDs::cutoff);
    cutoff->setValueNotifyingHost (cutoff->convertTo0to1 (555.0f));
    juce::MemoryBlock state;
    p.getStateInformation (state);

    ZelvoraAudioProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    p.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (loads(), (std::vector<int> { 2 }));
    EXPECT_NEAR (restored.getParameterTree().getRawParameterValue (ParamIDs::cutoff)->load(), 555.0f, 0.5f);
    EXPECT_NEAR (p.getParameterTree().getRawParameterValue (ParamIDs::cutoff)->load(), 555.0f, 0.5f);
}

//==============================================================================
// Tail: the longest the current settings can ring after the last note.
class TailLength : public ProcessorFixture
{
protected:
    double tail() const { return processor->getTailLengthSeconds(); }

    void useGlobalDelay (float timeMs, float feedback)
    {
        setParam (ParamIDs::bpm, 0.0f); // free time instead of one beat
        setParam (ParamIDs::delayTime, timeMs);
        setParam (ParamIDs::delayFeedback, feedback);
        setParam (ParamIDs::delayMix, 0.5f);
    }

    void useWebEffect (int index)
    {
        auto& web = processor->getFxWeb();
        web.setMasterMix (1.0f);
        web.setEffectEnabled (index, true);
        web.setEffectMix (index, 0.8f);
    }
};

TEST_F (TailLength, DryPatchRingsForItsReleaseOnly)
{
    setParam (ParamIDs::ampRelease, 250.0f);
    EXPECT_NEAR (tail(), 0.25, 1e-3);
    setParam (ParamIDs::ampRelease, 4000.0f);
    EXPECT_NEAR (tail(), 4.0, 1e-3);
}

TEST_F (TailLength, GrowsWithTheGlobalDelayFeedback)
{
    setParam (ParamIDs::ampRelease, 30.0f);
    std::vector<double> tails;
    for (float feedback : { 0.0f, 0.3f, 0.6f, 0.95f })
    {
        useGlobalDelay (400.0f, feedback);
        tails.push_back (tail());
    }
    // No feedback: one echo after the release.
    EXPECT_NEAR (tails[0], 0.03 + 0.4, 1e-3);
    for (size_t i = 1; i < tails.size(); ++i)
        EXPECT_GT (tails[i], tails[i - 1] * 1.3) << "feedback step " << i;
    // 0.95 per pass falls 60 dB only after about 135 passes of 0.4 s: past the cap.
    EXPECT_DOUBLE_EQ (tails.back(), 30.0);

    // A delay that is mixed out adds nothing.
    setParam (ParamIDs::delayMix, 0.0f);
    EXPECT_NEAR (tail(), 0.03, 1e-3);
}

TEST_F (TailLength, AtHalfFeedbackTheFigureFollowsTheEchoesAsTheyAreHeard)
{
    // A 400 ms echo at feedback 0.5 loses 6.02 dB a pass: 60 dB after 9.97 passes, so the
    // echoes ring 0.4 x 10.97 = 4.386 s after the 30 ms release: 4.416 s in all.
    useGlobalDelay (400.0f, 0.5f);
    EXPECT_NEAR (tail(), 4.416, 0.002);

    // What the audio does: a 100 ms note, then its echoes, each in a 400 ms window of its own.
    // The figure must rest on the decay the echoes really have (the repeat path's tone filters
    // take a little of each pass), so it neither cuts off a tail still heard nor runs on.
    constexpr int noteBlocks = 10, totalBlocks = 500; // 512-sample blocks at 48 kHz
    constexpr int loop = 19200;                       // 400 ms
    std::vector<float> out;
    for (int b = 0; b < totalBlocks; ++b)
    {
        auto block = run (b == 0 ? noteOn (57) : b == noteBlocks ? noteOff (57) : juce::MidiBuffer {});
        out.insert (out.end(), block.getReadPointer (0), block.getReadPointer (0) + blockSize);
    }
    auto echoDb = [&out] (int n) {
        float peak = 0.0f;
        for (int i = n * loop; i < (n + 1) * loop && i < (int) out.size(); ++i)
            peak = std::max (peak, std::abs (out[(size_t) i]));
        return 20.0 * std::log10 (std::max (peak, 1.0e-12f));
    };
    ASSERT_GT (echoDb (0), -40.0) << "the note sounds";
    const double perPass = (echoDb (2) - echoDb (10)) / 8.0;
    EXPECT_NEAR (perPass, 6.02, 0.15);
    const double heard = 0.03 + 0.4 * (1.0 + 60.0 / perPass);
    EXPECT_NEAR (tail(), heard, 0.05);
}

TEST_F (TailLength, GrowsWithTheReverbRoomAndTheWebDelayFeedback)
{
    setParam (ParamIDs::ampRelease, 1.0f);
    useWebEffect (0);
    std::vector<double> tails;
    for (float room : { 0.0f, 0.4f, 0.8f, 1.0f })
    {
        setParam (ParamIDs::fx0_p0, room);
        tails.push_back (tail());
    }
    EXPECT_GT (tails.front(), 0.3);
    for (size_t i = 1; i < tails.size(); ++i)
        EXPECT_GT (tails[i], tails[i - 1]) << "room step " << i;
    EXPECT_LT (tails.back(), 30.0);

    // The web's delay, at 120 BPM a quarter note (division "1/4"), rings longer with more feedback.
    processor->getFxWeb().setEffectEnabled (0, false);
    useWebEffect (1);
    setParam (ParamIDs::bpm, 120.0f);
    setParam (ParamIDs::fx1_p1, 2.0f);
    setParam (ParamIDs::fx1_p0, 0.0f);
    EXPECT_NEAR (tail(), 0.001 + 0.5, 1e-3);
    setParam (ParamIDs::fx1_p0, 0.5f);
    const double half = tail();
    setParam (ParamIDs::fx1_p0, 0.8f);
    EXPECT_GT (tail(), half * 2.0);
}

TEST_F (TailLength, AnEffectWithATailSwitchedOffOrMutedAddsNothing)
{
    setParam (ParamIDs::ampRelease, 1.0f);
    setParam (ParamIDs::fx0_p0, 1.0f);
    useWebEffect (0);
    const double withReverb = tail();
    EXPECT_GT (withReverb, 1.0);

    processor->getFxWeb().setMasterMix (0.0f);
    EXPECT_NEAR (tail(), 0.001, 1e-4);
    processor->getFxWeb().setMasterMix (1.0f);
    processor->getFxWeb().setEffectMix (0, 0.0f);
    EXPECT_NEAR (tail(), 0.001, 1e-4);
    processor->getFxWeb().setEffectMix (0, 0.8f);
    processor->getFxWeb().setEffectEnabled (0, false);
    EXPECT_NEAR (tail(), 0.001, 1e-4);
}
}
