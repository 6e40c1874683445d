#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "ProcessorFixture.h"
#include "voice/AliasFigure.h"

// A held note at the plug-in's output, as a musician's analyser sees it: the oscillators
// through the drive, the filter and the output shaper of the voice, then the processor's own
// chain. The drive and the shaper bend the wave even with the drive at 0 dB; everything they
// add above half the sample rate must not fold back under the note.
namespace
{
struct Shape
{
    const char* name;
    const char* wave;
    float width;
    bool sub;
};

const Shape shapes[] = { { "saw", "Saw", 0.5f, false },         { "square", "Square", 0.5f, false },
                         { "PWM 0.1", "PWM", 0.1f, false },     { "PWM 0.3", "PWM", 0.3f, false },
                         { "PWM 0.75", "PWM", 0.75f, false },   { "sub", "Sub", 0.5f, true },
                         { "triangle", "Triangle", 0.5f, false } };

struct Note
{
    const char* name;
    int number;
};

const Note notes[] = { { "C2", 36 }, { "C3", 48 }, { "C4", 60 }, { "C5", 72 }, { "C6", 84 }, { "C7", 96 }, { "G7", 103 } };

double noteHz (int note)
{
    return 440.0 * std::pow (2.0, (note - 69) / 12.0);
}

class OutputAliasing : public ProcessorFixture
{
protected:
    void SetUp() override {}

    // The figure's patch: one unison voice, osc 1 heard, the filter's cutoff at the top and a
    // full sustain, everything else at its default (drive 0 dB, gain 0 dB). With hard sync,
    // osc 2 is heard, 25 cents above osc 1 and restarted by it.
    void prepare (const Shape& s, bool sync, bool doubledStages)
    {
        processor = std::make_unique<ZelvoraAudioProcessor>();
        processor->setPlayConfigDetails (0, 2, sampleRate, blockSize);
        setParam (ParamIDs::modLevel, 1.0f);
        setParam (ParamIDs::masterVolume, 100.0f);
        setParam (ParamIDs::cutoff, 20000.0f);
        setParam (ParamIDs::unisonCount, 1.0f);
        setParam (ParamIDs::ampSustain, 1.0f);
        setWave (ParamIDs::osc1Wave, s.wave);
        setWave (ParamIDs::osc2Wave, s.wave);
        setParam (ParamIDs::pulseWidth, s.width);
        setParam (ParamIDs::oscMix, sync ? 1.0f : 0.0f);
        setParam (ParamIDs::oscSync, sync ? 1.0f : 0.0f);
        setParam (ParamIDs::detuneCents, sync ? 25.0f : 0.0f);
        for (int v = 0; v < processor->getSynth().getVoiceCount(); ++v)
            processor->getSynth().getSynthVoice (v)->setStagesAtTwiceTheRate (doubledStages);
        processor->prepareToPlay (sampleRate, blockSize);
    }

    void setWave (const juce::String& id, const char* label)
    {
        auto* p = processor->getParameterTree().getParameter (id);
        ASSERT_NE (p, nullptr);
        p->setValueNotifyingHost (p->getValueForText (label));
    }

    // Channel 0 from the note's start (the limiter's look-ahead taken off), numSamples long.
    std::vector<float> heldNote (int note, int numSamples)
    {
        const int latency = processor->getLatencySamples();
        std::vector<float> out;
        for (int b = 0; (int) out.size() < latency + numSamples; ++b)
        {
            auto block = run (b == 0 ? noteOn (note) : juce::MidiBuffer {});
            out.insert (out.end(), block.getReadPointer (0), block.getReadPointer (0) + blockSize);
        }
        return { out.begin() + latency, out.begin() + latency + numSamples };
    }

    double figure (const Shape& s, int note, bool sync)
    {
        prepare (s, sync, true);
        const int from = (int) (aliasfigure::startSeconds * sampleRate);
        const auto out = heldNote (note, from + aliasfigure::length);
        return aliasfigure::aliasDb (out.data() + from, sampleRate, heardFundamental (s, note, sync));
    }

    // The sub runs on a phase of its own at half speed, which sync does not restart: under sync
    // the note heard is osc 2's sub, 25 cents up.
    static double heardFundamental (const Shape& s, int note, bool sync)
    {
        if (! s.sub)
            return noteHz (note);
        return noteHz (note) * 0.5 * (sync ? std::pow (2.0, 25.0 / 1200.0) : 1.0);
    }

    // Magnitude of one frequency under a Hann window: weak harmonics next to a strong fundamental
    // read true, whether or not their cycles fit the span.
    static double windowedLevel (const std::vector<float>& x, double frequency)
    {
        const double pi = 3.14159265358979323846;
        static std::vector<double> window;
        if (window.size() != x.size())
        {
            window.resize (x.size());
            for (size_t i = 0; i < x.size(); ++i)
                window[i] = 0.5 - 0.5 * std::cos (2.0 * pi * (double) i / (double) x.size());
        }
        const std::complex<double> turn = std::polar (1.0, -2.0 * pi * frequency / sampleRate);
        std::complex<double> phase = 1.0, sum = 0.0;
        for (size_t i = 0; i < x.size(); ++i)
        {
            sum += window[i] * (double) x[i] * phase;
            phase *= turn;
        }
        return 4.0 * std::abs (sum) / (double) x.size();
    }
};
} // namespace

// Folded partials of a held note at the output: at most -80 dB under the fundamental up to C7
// and -70 dB at G7; with hard sync, -60 dB up to C6. (The analysis reads about -91 dB on a
// perfect band-limited saw.)
TEST_F (OutputAliasing, HeldNotesKeepTheirFoldedPartialsUnderTheGoal)
{
    for (bool sync : { false, true })
        for (const auto& s : shapes)
            for (const auto& n : notes)
            {
                if (sync && n.number > 84)
                    continue;
                const double goal = sync ? -60.0 : (n.number <= 96 ? -80.0 : -70.0);
                EXPECT_LE (figure (s, n.number, sync), goal) << s.name << " at " << n.name << (sync ? ", hard sync" : "");
            }
}

// The drive and the shaper at twice the rate take away only what folded back: every harmonic
// below 10 kHz that stands above the old fold-back haze keeps its level within 0.5 dB of the
// same stages run plain (the sound the instrument has always had).
TEST_F (OutputAliasing, HarmonicsBelowTenKilohertzKeepTheirLevels)
{
    struct Case
    {
        int shape;
        int note;
    };
    // Saw, square, PWM 0.3, sub and triangle, from A1 to C6.
    const Case cases[] = { { 0, 33 }, { 0, 48 }, { 0, 69 }, { 0, 84 }, { 1, 33 }, { 1, 60 }, { 1, 81 },
                           { 3, 33 }, { 3, 57 }, { 3, 76 }, { 5, 45 }, { 5, 84 }, { 6, 36 }, { 6, 72 } };
    constexpr int length = (int) sampleRate;     // one second: harmonics 1 Hz apart read apart
    constexpr double hazeBelowFundamentalDb = -70.0; // weaker harmonics sat in the old fold-back
    const int from = (int) (0.1 * sampleRate);
    for (const auto& c : cases)
    {
        const auto& s = shapes[c.shape];
        std::vector<float> doubled, plain;
        for (bool twice : { true, false })
        {
            prepare (s, false, twice);
            // The same start phases for both: the voices draw them from their own generators.
            setParam (ParamIDs::phaseMemory, 1.0f);
            const auto out = heldNote (c.note, from + length);
            (twice ? doubled : plain).assign (out.begin() + from, out.end());
        }
        const double f0 = noteHz (c.note) * (s.sub ? 0.5 : 1.0);
        const double fundamental = windowedLevel (plain, f0);
        ASSERT_GT (fundamental, 0.01) << s.name;
        int compared = 0;
        for (int k = 1; k * f0 < 10000.0; ++k)
        {
            const double before = windowedLevel (plain, k * f0), now = windowedLevel (doubled, k * f0);
            if (20.0 * std::log10 (before / fundamental) < hazeBelowFundamentalDb)
                continue;
            ++compared;
            EXPECT_NEAR (20.0 * std::log10 (now / before), 0.0, 0.5)
                << s.name << " at note " << c.note << ", harmonic " << k << " (" << k * f0 << " Hz)";
        }
        EXPECT_GT (compared, 0) << s.name;
    }
}
