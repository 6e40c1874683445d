/*
 * Checks that each chunk stage (stereo and mono drive, stereo and mono shaping, and summing)
 * writes the exact bits of the one-sample formulas into its left and right buffers in place. One
 * shared input set and per-sample control curves feed every stage. For each stage the expected
 * buffers are computed in scalar code, the stage runs on fresh copies, and both channels are
 * compared bit by bit.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "voice/VoiceMath.h"
#include "voice/VoiceStages.h"

// The chunk stages run as vector code picked for the processor at load time (AVX2 where
// there is one). They must give the samples the one-sample formulas give, bit for bit:
// a fused multiply-add or an approximate reciprocal would change every render.
namespace
{
using namespace voicestages;

// Edges of the tanh pieces and the shaper's limits, then a spread of random values;
// an odd count leaves a remainder after the vector loop.
std::vector<float> inputs()
{
    // Each value is mirrored by its negation below, giving 32 fixed values before the random fill.
    std::vector<float> v { 0.0f, -0.0f, 1e-20f, 0.2499f, 0.25f, 0.2501f, 0.5f, 1.0f, 1.5f, 1.5001f, 3.0f, 9.49f, 9.5f, 19.0f, 40.0f, 1e6f };
    const auto n = v.size();
    for (size_t i = 0; i < n; ++i)
        v.push_back (-v[i]);
    // A fixed seed keeps the random inputs the same on every run.
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> spread (-6.0f, 6.0f);
    while (v.size() < 301)
        v.push_back (spread (rng));
    return v;
}

float shapedReference (float x, float amplitude, float gain)
{
    const float a = std::clamp (amplitude * x, -shaperInputLimit, shaperInputLimit);
    // The multiply by a precomputed third, in this order, is the rounding the stages must
    // reproduce.
    const float cubic = a - a * a * a * (1.0f / 3.0f);
    return std::clamp (voicemath::tanh (cubic * gain) * shaperOutputScale, -voiceOutputLimit, voiceOutputLimit);
}

void expectSameBits (const std::vector<float>& got, const std::vector<float>& want, const char* stage)
{
    ASSERT_EQ (got.size(), want.size());
    // Compared by memcmp rather than ==, so 0.0 against -0.0 fails and a NaN matching itself
    // passes.
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ (0, std::memcmp (&got[i], &want[i], sizeof (float))) << stage << " at " << i << ": " << got[i] << " vs " << want[i];
}
} // namespace

TEST (VoiceStages, ChunkStagesGiveTheOneSampleFormulasBitForBit)
{
    const auto x = inputs();
    const int n = (int) x.size();
    // The right channel is the input reversed, so the two sides and the mono average meet
    // different values.
    std::vector<float> y (x.rbegin(), x.rend());
    std::vector<float> amplitude (x.size()), gain (x.size()), panL (x.size()), panR (x.size());
    for (int i = 0; i < n; ++i)
    {
        // Amplitude cycles through 17 steps from 0.1 to 1.0 (i % 17 == 16 gives 1.0); gain cycles
        // through 5 from 0.05 to 0.65.
        amplitude[(size_t) i] = 0.1f + 0.9f * (float) (i % 17) / 16.0f;
        gain[(size_t) i] = 0.6f * (float) (i % 5) / 4.0f + 0.05f;
        // At i = 300, panL is 0.6 and panR is 0.7.
        panL[(size_t) i] = 0.3f + 0.001f * (float) i;
        panR[(size_t) i] = 1.0f - 0.001f * (float) i;
    }
    const float drive = 3.7f;

    for (const char* stage : { "driveStereo", "driveMono", "shapeStereo", "shapeMono", "addTo" })
    {
        // Fresh copies each pass, since every stage overwrites its buffers.
        auto left = x, right = y;
        auto wantLeft = x, wantRight = y;
        const std::string s = stage;
        for (int i = 0; i < n; ++i)
        {
            const auto k = (size_t) i;
            if (s == "driveStereo")
            {
                wantLeft[k] = 2.0f * voicemath::tanh (drive * x[k] * 0.5f);
                wantRight[k] = 2.0f * voicemath::tanh (drive * y[k] * 0.5f);
            }
            else if (s == "driveMono")
                wantLeft[k] = 2.0f * voicemath::tanh (drive * ((x[k] + y[k]) * 0.5f) * 0.5f);
            else if (s == "shapeStereo")
            {
                wantLeft[k] = panL[k] * shapedReference (x[k], amplitude[k], gain[k]);
                wantRight[k] = panR[k] * shapedReference (y[k], amplitude[k], gain[k]);
            }
            else if (s == "shapeMono")
            {
                const float v = shapedReference (x[k], amplitude[k], gain[k]);
                wantLeft[k] = panL[k] * v;
                wantRight[k] = panR[k] * v;
            }
            else
                wantLeft[k] = x[k] + y[k];
        }

        if (s == "driveStereo")
            driveStereo (left.data(), right.data(), drive, n);
        else if (s == "driveMono")
            driveMono (left.data(), right.data(), drive, n);
        else if (s == "shapeStereo")
            shapeStereo (left.data(), right.data(), amplitude.data(), gain.data(), panL.data(), panR.data(), n);
        else if (s == "shapeMono")
            shapeMono (left.data(), right.data(), amplitude.data(), gain.data(), panL.data(), panR.data(), n);
        else
            addTo (left.data(), right.data(), n);

        expectSameBits (left, wantLeft, stage);
        expectSameBits (right, wantRight, stage);
    }
}
