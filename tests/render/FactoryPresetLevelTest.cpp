#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include "support/PresetLoudness.h"

#include <cmath>

// Every factory preset rendered as a user would hear it first (the sequences on their own
// pattern, the others on the renderer's riff): level-matched, with headroom, and healthy.
namespace
{
// RMS over the whole render, both channels. The riff is half silence and the sparser presets
// sound for a fraction of it. The presets are matched by loudness on common material (see
// FactoryPresetLoudnessTest), with Twang Bass as the reference, which sets the common level.
constexpr double commonLevelDb = -23.0;
constexpr double windowDb = 3.0;
constexpr int longestFlatRun = 8;      // identical samples in a row at a level where they mean a flat top
constexpr float flatTopLevel = 0.05f;
constexpr int lowestHealth = 90;

struct PresetCase
{
    const char* name;
    bool sequence;
};

const PresetCase presets[] = {
    { "Twang Bass", false },
    { "Super Lead", false },
    { "Zelvora I", false },
    { "ZelvoraSeq I", true },
    { "ZelvoraSeq II", true },
};

PresetLoudness::Render render (const PresetCase& p, const juce::File& wav)
{
    juce::StringArray arguments { "--preset", p.name, "--seconds", "8" };
    if (p.sequence)
        arguments.add ("--sequence");
    return PresetLoudness::runRenderer (ZELVORA_RENDER_PATH, arguments, wav);
}

double rmsDb (const juce::AudioBuffer<float>& audio)
{
    double sum = 0.0;
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            sum += (double) audio.getSample (c, i) * audio.getSample (c, i);
    const double mean = sum / std::max (1, audio.getNumChannels() * audio.getNumSamples());
    return 10.0 * std::log10 (std::max (mean, 1.0e-20));
}

int longestRunOfEqualLoudSamples (const juce::AudioBuffer<float>& audio)
{
    int longest = 0;
    for (int c = 0; c < audio.getNumChannels(); ++c)
    {
        const float* x = audio.getReadPointer (c);
        for (int i = 1, run = 1; i < audio.getNumSamples(); ++i)
        {
            run = (x[i] == x[i - 1] && std::abs (x[i]) >= flatTopLevel) ? run + 1 : 1;
            longest = std::max (longest, run);
        }
    }
    return longest;
}
}

class FactoryPresetLevel : public ::testing::TestWithParam<PresetCase> {};

TEST_P (FactoryPresetLevel, SitsInTheCommonWindowWithHeadroomAndStaysHealthy)
{
    const auto p = GetParam();
    juce::TemporaryFile wav (".wav");
    const auto r = render (p, wav.getFile());
    ASSERT_EQ (r.exitCode, 0) << r.output;
    ASSERT_GT (r.audio.getNumSamples(), 0);

    const double level = rmsDb (r.audio);
    std::cout << p.name << ": RMS " << level << " dB\n";
    EXPECT_GE (level, commonLevelDb - windowDb) << p.name;
    EXPECT_LE (level, commonLevelDb + windowDb) << p.name;

    // The health line reads the pre-limiter peak: a potential clip is a block above 0.99.
    ASSERT_TRUE (r.output.contains ("health=")) << r.output;
    EXPECT_EQ (PresetLoudness::healthFigure (r.output, "clips"), 0) << r.output;
    // The lowest score judges spikes too. A count of zero is not asked for: ZelvoraSeq II's voices
    // start at random phases, and about one render in fifteen has a note that dies fast enough
    // after a quiet stretch to read as one burst (lowest score 97).
    EXPECT_GE (PresetLoudness::healthFigure (r.output, "health_min"), lowestHealth) << r.output;

    EXPECT_LE (longestRunOfEqualLoudSamples (r.audio), longestFlatRun) << p.name;
}

INSTANTIATE_TEST_SUITE_P (Presets, FactoryPresetLevel, ::testing::ValuesIn (presets),
                          [] (const auto& info) { return juce::String (info.param.name).removeCharacters (" ").toStdString(); });
