#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "AliasFigure.h"
#include "VoiceTestRig.h"
#include "voice/OscillatorBank.h"

using namespace voicetest;

namespace
{
struct Shape
{
    const char* name;
    int wave;
    float width;
};

const Shape shapes[] = { { "saw", oscshape::saw, 0.5f },       { "square", oscshape::square, 0.5f },
                         { "PWM 0.1", oscshape::pwm, 0.1f },   { "PWM 0.3", oscshape::pwm, 0.3f },
                         { "PWM 0.75", oscshape::pwm, 0.75f }, { "sub", oscshape::sub, 0.5f },
                         { "triangle", oscshape::triangle, 0.5f } };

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

// A held note of the oscillators of one voice, one unison voice; with sync, osc 2 (25 cents
// above osc 1) is the one heard.
double heldNoteFigure (const Shape& s, int note, bool sync)
{
    OscillatorBank bank;
    bank.setSampleRate (sampleRate);
    OscillatorBank::Settings settings;
    settings.wave1 = settings.wave2 = s.wave;
    settings.sync = sync;
    settings.detuneCents = sync ? 25.0f : 0.0f;
    bank.configure (settings);
    bank.setPhase (0, 0, 0.37f); // anywhere: the figure must not depend on it
    bank.setPhase (1, 0, 0.81f);

    const int from = (int) (aliasfigure::startSeconds * sampleRate);
    std::vector<float> out ((size_t) (from + aliasfigure::length));
    const float hz = (float) noteHz (note);
    for (auto& x : out)
    {
        float l = 0.0f, r = 0.0f;
        bank.process (hz, s.width, sync ? 1.0f : 0.0f, l, r);
        x = l;
    }
    const double f0 = hz * (s.wave == oscshape::sub ? 0.5 : 1.0);
    return aliasfigure::aliasDb (out.data() + from, sampleRate, f0);
}

// The two-sample polynomial residuals the oscillators used before: the reference for the
// harmonic levels a musician knows.
float polynomialStep (float t, float d)
{
    if (t < d)
    {
        const float u = t / d;
        return 2.0f * u - u * u - 1.0f;
    }
    if (t > 1.0f - d)
    {
        const float u = (t - 1.0f) / d;
        return u * u + 2.0f * u + 1.0f;
    }
    return 0.0f;
}

float polynomialCorner (float t, float d)
{
    if (t < d)
    {
        const float v = 1.0f - t / d;
        return v * v * v / 3.0f;
    }
    if (t > 1.0f - d)
    {
        const float v = 1.0f + (t - 1.0f) / d;
        return v * v * v / 3.0f;
    }
    return 0.0f;
}

float polynomialShape (int shape, float t, float d, float width)
{
    const auto wrap = [] (float x) { return x >= 1.0f ? x - 1.0f : x; };
    switch (shape)
    {
        case oscshape::saw: return 2.0f * t - 1.0f - polynomialStep (t, d);
        case oscshape::triangle:
        {
            const float naive = t < 0.5f ? 4.0f * t - 1.0f : 3.0f - 4.0f * t;
            return naive + 4.0f * d * (polynomialCorner (t, d) - polynomialCorner (wrap (t + 0.5f), d));
        }
        default:
        {
            const float w = shape == oscshape::square ? 0.5f : width;
            return polynomialStep (t, d) + (t < w ? 1.0f : -1.0f) - polynomialStep (wrap (t - w + 1.0f), d);
        }
    }
}
} // namespace

// The folded partials of a held note, by the figure a musician's analyser gives: at most
// -80 dB up to C7 and -70 dB at G7; with hard sync, -60 dB up to C6. (The analysis itself
// reads about -91 dB on a perfect band-limited saw.)
TEST (Aliasing, HeldNotesKeepTheirFoldedPartialsUnderTheGoal)
{
    for (bool sync : { false, true })
        for (const auto& s : shapes)
            for (const auto& n : notes)
            {
                if (sync && n.number > 84)
                    continue;
                const double goal = sync ? -60.0 : (n.number <= 96 ? -80.0 : -70.0);
                EXPECT_LE (heldNoteFigure (s, n.number, sync), goal) << s.name << " at " << n.name << (sync ? ", hard sync" : "");
            }
}

// Below 10 kHz every harmonic stays within 0.5 dB of what the polynomial residuals gave, so
// sounds keep their brightness; only what folded back goes.
TEST (Aliasing, HarmonicsBelowTenKilohertzKeepTheirLevels)
{
    struct Case
    {
        int shape;
        int f0;
        float width;
    };
    // Whole-Hz fundamentals over one second: every harmonic falls on an analysis bin.
    const Case cases[] = { { oscshape::saw, 110, 0.5f },     { oscshape::saw, 1000, 0.5f },    { oscshape::saw, 3001, 0.5f },
                           { oscshape::square, 523, 0.5f },  { oscshape::square, 2093, 0.5f }, { oscshape::pwm, 440, 0.2f },
                           { oscshape::pwm, 1760, 0.7f },    { oscshape::triangle, 262, 0.5f }, { oscshape::triangle, 2500, 0.5f } };
    constexpr int length = (int) sampleRate;
    for (const auto& c : cases)
    {
        OscillatorBank bank;
        bank.setSampleRate (sampleRate);
        OscillatorBank::Settings settings;
        settings.wave1 = settings.wave2 = c.shape;
        bank.configure (settings);
        std::vector<float> now ((size_t) length), before ((size_t) length);
        const float d = (float) (c.f0 / sampleRate);
        float t = bank.getPhase (0, 0);
        for (int i = 0; i < length; ++i)
        {
            float l = 0.0f, r = 0.0f;
            bank.process ((float) c.f0, c.width, 0.0f, l, r);
            now[(size_t) i] = l / std::sqrt (0.5f);
            before[(size_t) i] = polynomialShape (c.shape, t, d, c.width);
            t += d;
            if (t >= 1.0f)
                t -= 1.0f;
        }
        for (int k = 1; k * c.f0 < 10000; ++k)
        {
            const double a = testsupport::toneMagnitude (now.data(), length, sampleRate, k * c.f0);
            const double b = testsupport::toneMagnitude (before.data(), length, sampleRate, k * c.f0);
            if (b < 1e-4) // the harmonics a shape does not have (even ones of a square, a triangle's)
            {
                EXPECT_LT (a, 2e-4) << "shape " << c.shape << " at " << c.f0 << " Hz, harmonic " << k;
                continue;
            }
            EXPECT_NEAR (toDb (a / b), 0.0, 0.5) << "shape " << c.shape << " at " << c.f0 << " Hz, harmonic " << k;
        }
    }
}

// A voice's pitch bend or glide moves the break points smoothly: a slow sweep of a saw over two
// octaves stays free of clicks (a step would show as a lone sample far off the wave's slope).
TEST (Aliasing, SweepingSawHasNoLoneSpikes)
{
    OscillatorBank bank;
    bank.setSampleRate (sampleRate);
    OscillatorBank::Settings settings;
    settings.wave1 = settings.wave2 = oscshape::saw;
    bank.configure (settings);
    constexpr int length = 96000;
    std::vector<float> out ((size_t) length);
    for (int i = 0; i < length; ++i)
    {
        const float hz = (float) (440.0 * std::pow (4.0, (double) i / length));
        float l = 0.0f, r = 0.0f;
        bank.process (hz, 0.5f, 0.0f, l, r);
        out[(size_t) i] = l / std::sqrt (0.5f);
    }
    // Second differences of a band-limited saw stay bounded by its steepest band-limited edge.
    float worst = 0.0f;
    for (int i = 2; i < length; ++i)
        worst = std::max (worst, std::abs (out[(size_t) i] - 2.0f * out[(size_t) i - 1] + out[(size_t) i - 2]));
    EXPECT_LT (worst, 2.5f);
}
