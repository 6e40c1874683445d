#include "SequencerTimelineFixture.h"

#include <cmath>

// A host that counts musical time in ticks (Ardour: 1920 a quarter note) reports its position
// rounded to one, about 12 samples at 128 BPM, beside an exact sample position. With "DAW" on the
// steps still land on their exact samples, also when the grid joined at a rounded pre-roll
// position that came with no usable sample position.
namespace
{
constexpr double ticksPerQuarter = 1920.0;
constexpr juce::int64 quarterAt128 = 22500;

struct TickHost : juce::AudioPlayHead
{
    double sampleRate = 48000.0;
    juce::int64 sample = 0;         // the host's position; negative while it pre-rolls
    bool reportSamples = true;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (128.0);
        info.setIsPlaying (true);
        // Rounded toward zero to whole ticks, as Ardour's musical time is.
        const double exact = (double) sample * 128.0 / 60.0 / sampleRate;
        info.setPpqPosition (std::trunc (exact * ticksPerQuarter) / ticksPerQuarter);
        // While it pre-rolls, Ardour's VST3 host reports the sample position as 0.
        info.setTimeInSamples (reportSamples ? juce::jmax ((juce::int64) 0, sample) : 0);
        return info;
    }
};

class SequencerRoundedHost : public SequencerTimelineFixture
{
protected:
    std::vector<juce::int64> voiceNoteOns (juce::int64 from, juce::int64 numSamples, int block)
    {
        host.sampleRate = sampleRate;
        host.sample = from;
        processor->setPlayHead (&host);
        std::vector<juce::int64> ons;
        std::vector<PlayedNote> notes (256);
        for (juce::int64 done = 0; done < numSamples; done += block)
        {
            juce::AudioBuffer<float> buffer (2, block);
            juce::MidiBuffer midi;
            processor->processBlock (buffer, midi);
            const int got = processor->getStepPlayer().readNotes (notes.data(), (int) notes.size());
            for (int i = 0; i < got; ++i)
                if (notes[(size_t) i].isNoteOn)
                    ons.push_back (notes[(size_t) i].sample + from);
            host.sample += block;
        }
        processor->setPlayHead (&playHead);
        return ons;
    }

    TickHost host;
};

TEST_F (SequencerRoundedHost, StepsLandOnTheirExactSamplesFromARoundedStart)
{
    // From a start at 0 with a pre-roll of 1024 + 144 samples, and from a start at 7.3 quarter
    // notes (a position no tick boundary matches), in blocks that keep the rounding moving.
    const auto latency = (juce::int64) processor->getLatencySamples();
    struct Case
    {
        const char* what;
        juce::int64 from;
        int block;
    };
    for (const Case c : { Case { "pre-roll before 0", -1168, 1024 }, Case { "start at 7.3", (juce::int64) (7.3 * quarterAt128), 333 } })
    {
        SetUp();
        setQuarterPads();
        model().setDawSync (true);
        const auto ons = voiceNoteOns (c.from, 8 * quarterAt128, c.block);
        ASSERT_GE (ons.size(), 6u) << c.what;
        // After the step it joined on, every step enters the voices the latency before its beat.
        const auto firstBeat = (juce::int64) std::ceil ((double) (c.from + latency) / quarterAt128);
        for (size_t k = 1; k < ons.size(); ++k)
            EXPECT_EQ (ons[k], (firstBeat + (juce::int64) k) * quarterAt128 - latency) << c.what << ", step " << k;
    }
}
} // namespace
