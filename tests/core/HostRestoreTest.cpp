// What plug-in validators check of a restore: every parameter is set to a random value, the
// state saved, other random values set (a switch or choice between two of its steps, as hosts
// may set them), the state restored, and every parameter read back.
#include "ProcessorFixture.h"
#include "support/HostThreads.h"

#include <random>

namespace
{
using hostthreads::valueBetweenSteps;

TEST (HostRestore, EveryParameterReadsBackWhatTheRestoredStateHolds)
{
    for (std::uint32_t seed = 1; seed <= 8; ++seed)
    {
        SCOPED_TRACE (seed);
        std::mt19937 random (seed);
        ZelvoraAudioProcessor processor;
        const auto& parameters = processor.getParameters();

        for (auto* p : parameters)
            p->setValueNotifyingHost (valueBetweenSteps (*p, random));
        std::vector<float> saved;
        for (auto* p : parameters)
            saved.push_back (p->getValue());
        juce::MemoryBlock state;
        processor.getStateInformation (state);

        for (auto* p : parameters)
            p->setValueNotifyingHost (valueBetweenSteps (*p, random));
        processor.setStateInformation (state.getData(), (int) state.getSize());

        for (int i = 0; i < parameters.size(); ++i)
        {
            const auto* p = parameters[i];
            if (p->isDiscrete())
                EXPECT_EQ (p->getValue(), saved[(size_t) i]) << p->getName (64);
            else
                EXPECT_NEAR (p->getValue(), saved[(size_t) i], 1.0e-6f) << p->getName (64);
        }
    }
}

TEST (HostRestore, ASwitchOrChoiceSetBetweenStepsHoldsTheStepItSelects)
{
    ZelvoraAudioProcessor processor;
    auto& tree = processor.getParameterTree();
    struct Case
    {
        const char* id;
        float hostValue;
        float held;
    };
    // Osc Sync: two steps; Osc1 Wave: seven (a step is 1/6); Unison Voices: eight (1/7).
    const Case cases[] { { "oscSync", 0.16f, 0.0f },        { "oscSync", 0.49f, 0.0f },
                         { "oscSync", 0.5f, 1.0f },         { "oscSync", 0.84f, 1.0f },
                         { "osc1Wave", 0.2f, 1.0f / 6.0f }, { "osc1Wave", 0.91f, 5.0f / 6.0f },
                         { "unisonCount", 0.55f, 4.0f / 7.0f } };
    for (const auto& c : cases)
    {
        auto* p = tree.getParameter (c.id);
        ASSERT_NE (p, nullptr) << c.id;
        p->setValueNotifyingHost (c.hostValue);
        EXPECT_NEAR (p->getValue(), c.held, 1.0e-6f) << c.id << " set to " << c.hostValue;

        juce::MemoryBlock state;
        processor.getStateInformation (state);
        p->setValueNotifyingHost (c.hostValue > 0.5f ? 0.0f : 1.0f);
        processor.setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_NEAR (p->getValue(), c.held, 1.0e-6f) << c.id << " after a restore";
    }
}
}
