// A fresh instance: switching any one FX-web effect on (with a level) changes the sound
// audibly, not just by adding a louder copy of the dry signal.
#include "ProcessorFixture.h"

#include "fxweb/FxWeb.h"

#include <functional>

namespace
{
// A short saw note panned to one side (a stereo image the width can change), and what follows it.
class FxDefaultsAudible : public ProcessorFixture
{
protected:
    // effect -1: none; otherwise that effect switched on at level 0.7, after `setUp` ran.
    std::vector<float> render (int effect, std::function<void()> setUp = {})
    {
        setParam (ParamIDs::osc1Wave, 1.0f);
        setParam (ParamIDs::modPan, 0.6f);
        setParam (ParamIDs::phaseMemory, 1.0f); // the same start phase in every instance
        setParam (ParamIDs::gain, -18.0f);       // well under the limiter
        if (setUp)
            setUp();
        if (effect >= 0)
        {
            auto& web = processor->getFxWeb();
            web.setEffectEnabled (effect, true);
            web.setEffectMix (effect, 0.7f);
            web.settleSmoothers();
        }
        // Silence first, so the effect's switch-on fade is over before the note.
        for (int b = 0; b < (int) (0.2 * sampleRate / blockSize); ++b)
            run();
        const int blocks = (int) (1.6 * sampleRate / blockSize);
        const int offBlock = (int) (1.0 * sampleRate / blockSize);
        std::vector<float> out;
        for (int b = 0; b < blocks; ++b)
        {
            juce::MidiBuffer midi;
            if (b == 0)
                midi = noteOn (57);
            else if (b == offBlock)
                midi = noteOff (57);
            auto buffer = run (midi);
            for (int c = 0; c < 2; ++c)
                out.insert (out.end(), buffer.getReadPointer (c), buffer.getReadPointer (c) + buffer.getNumSamples());
        }
        return out;
    }
};

// Level of what is left of `on` after the best-fitting copy of `off` is taken away,
// relative to `on`, in dB. The copy may be scaled and slightly filtered (two taps, as the
// web's DC blocker does), so a louder or quieter copy of the dry sound leaves next to nothing.
double residualDb (const std::vector<float>& on, const std::vector<float>& off)
{
    // Least squares for on[i] ~ a off[i] + b off[i - 1].
    double s00 = 0.0, s01 = 0.0, s11 = 0.0, t0 = 0.0, t1 = 0.0, onOn = 0.0;
    for (size_t i = 1; i < on.size(); ++i)
    {
        const double x0 = off[i], x1 = off[i - 1], y = on[i];
        s00 += x0 * x0;
        s01 += x0 * x1;
        s11 += x1 * x1;
        t0 += x0 * y;
        t1 += x1 * y;
        onOn += y * y;
    }
    const double det = std::max (s00 * s11 - s01 * s01, 1.0e-30);
    const double a = (t0 * s11 - t1 * s01) / det, b = (s00 * t1 - s01 * t0) / det;
    double residual = 0.0;
    for (size_t i = 1; i < on.size(); ++i)
        residual += std::pow ((double) on[i] - a * off[i] - b * off[i - 1], 2.0);
    return 10.0 * std::log10 (std::max (residual, 1.0e-30) / std::max (onOn, 1.0e-30));
}
}

TEST_F (FxDefaultsAudible, EnablingAnyEffectAtItsDefaultsChangesTheSound)
{
    const auto dry = render (-1);
    ASSERT_GT (testsupport::rms (dry.data(), (int) dry.size()), 0.002f);

    // What a mere copy of the dry sound through the web leaves: the shifter at 0 Hz passes
    // its input unchanged (the web's own DC blocker and fades still act on the copy).
    SetUp();
    const double copy = residualDb (render (9, [this] { setParam ("fx9_p0", 0.0f); }), dry);

    static const char* names[] = { "Reverb", "Delay", "Distortion", "HalfTime", "StereoWidth", "TimeStretch",
                                   "Stutter", "Flanger", "Bitcrush", "FreqShift", "RingMod", "TapeStop" };
    for (int e = 0; e < FxWeb::numEffects; ++e)
    {
        SetUp(); // a fresh instance for every effect
        const double d = residualDb (render (e), dry);
        // At least 5 dB more new sound than a copy of the dry signal leaves.
        EXPECT_GT (d, copy + 5.0) << names[e] << ": residual " << d << " dB, a dry copy " << copy << " dB";
    }
}
