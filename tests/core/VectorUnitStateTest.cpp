#include "ProcessorFixture.h"

#include "core/VectorUnitState.h"

// Foreign AVX code on the host's audio thread can leave the upper register state in use; the
// processor must hand its voices a clean state, or each maths-library call pays a state switch.
namespace
{
class VectorUnitState : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        // The probe must be able to see the state it clears, or nothing here means anything.
        if (! vectorunit::dirtyUpperState() || ! vectorunit::upperStateInUse())
            GTEST_SKIP() << "this processor cannot report its AVX register state";
    }
};

TEST_F (VectorUnitState, ClearingLeavesTheUpperStateUnused)
{
    vectorunit::dirtyUpperState();
    const bool before = vectorunit::upperStateInUse();
    vectorunit::clearUpperState();
    const bool after = vectorunit::upperStateInUse();
    EXPECT_TRUE (before);
    EXPECT_FALSE (after);
}

TEST_F (VectorUnitState, ABlockStartsFromACleanStateWhateverRanBeforeIt)
{
    juce::MidiBuffer chord;
    for (int note : { 36, 43, 48 })
        chord.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
    juce::AudioBuffer<float> buffer (2, blockSize);
    processor->processBlock (buffer, chord);

    for (int block = 0; block < 4; ++block)
    {
        juce::MidiBuffer none;
        vectorunit::dirtyUpperState();
        const bool dirty = vectorunit::upperStateInUse();
        processor->processBlock (buffer, none);
        const bool after = vectorunit::upperStateInUse();
        EXPECT_TRUE (dirty);
        EXPECT_FALSE (after) << "block " << block;
    }
    EXPECT_GT (buffer.getMagnitude (0, 0, blockSize), 0.01f) << "the chord rendered";
}
} // namespace
