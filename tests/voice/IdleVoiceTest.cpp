/*
 * For each patch case, plays a note, lets the voice fall silent for 333 ms, then plays a second
 * note, once with the idle shortcut off and once with it on. After the silence it records every
 * oscillator, LFO and mod phase, the smoothed cutoff and Q, the pulse width and the frequency. It
 * then compares the two runs. Last, it requires the second note's outputs to differ by under 3% of
 * their RMS level.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "VoiceTestRig.h"

using namespace voicetest;

// A silent voice skips its per-sample work. What a later note can hear of it must be as
// if it had run the whole chain: its oscillator, LFO and mod phases and its followers.
TEST (IdleVoice, CarriesOnAsIfItHadRunTheWholeChain)
{
    struct Case
    {
        const char* name;
        std::function<void (VoiceParams&)> patch;
        // When set, the wheel goes to 0 just before release, so a glide is still running into the
        // silence.
        bool wheelAtRelease;
    };
    const Case cases[] = {
        { "steady", [] (VoiceParams&) {}, false },
        { "vibrato", [] (VoiceParams& p) { p.lfoTarget = 1; p.lfoDepth = 0.5f; p.lfoRate = 3.0f; }, false },
        { "lfo on cutoff", [] (VoiceParams& p) { p.lfoTarget = 2; p.lfoDepth = 1.0f; p.lfoRate = 7.0f; }, false },
        { "lfo on pulse width", [] (VoiceParams& p) { p.osc1Wave = 6; p.lfoTarget = 3; p.lfoDepth = 1.0f; p.lfoRate = 4.0f; }, false },
        { "mod on pitch", [] (VoiceParams& p) { p.modDestination = 2; p.modDepth = 1.0f; p.modSpeed = 6.0f; }, false },
        { "mod on cutoff", [] (VoiceParams& p) { p.modDestination = 3; p.modDepth = 0.7f; p.modSpeed = 9.0f; p.modWaveform = 1; }, false },
        { "filter envelope outlasts the amp", [] (VoiceParams& p) { p.filtEnvAmt = 24.0f; p.filtSustain = 0.6f; p.filtRelease = 400.0f; }, false },
        { "glide under way with focus", [] (VoiceParams& p) { p.glideMs = 150.0f; p.harmonicFocus = 1.0f; }, true },
        { "glide under way", [] (VoiceParams& p) { p.glideMs = 150.0f; }, true },
        { "sync across 5 kHz", [] (VoiceParams& p) { p.oscSync = true; p.unisonCount = 8; p.unisonDetune = 50.0f; p.detuneCents = 25.0f; p.cutoff = 15000.0f; }, false },
    };

    for (const auto& c : cases)
    {
        VoiceParams p = cleanPatch();
        p.osc1Wave = 1;
        p.osc2Wave = 2;
        p.oscMix = 0.4f;
        p.detuneCents = 9.0f;
        // At least three unison lanes, so several lanes have phases to compare.
        p.unisonCount = std::max (p.unisonCount, 3);
        p.unisonDetune = 15.0f;
        p.unisonSpread = 0.0f; // a spread image turns sample-level differences into large ones
        p.phaseMemory = 1.0f; // the next note starts where the oscillators stand
        p.cutoff = 1500.0f;
        p.resonance = 2.0f;
        c.patch (p);
        // The sync case uses high notes: by the 440 Hz formula, note 110 is about 4.7 kHz.
        const int firstNote = p.oscSync ? 110 : 50;
        const int secondNote = p.oscSync ? 109 : 55;

        struct State
        {
            // Two groups of eight lanes, each with a main and a sub phase, plus the LFO and mod
            // phases: 34 values.
            float phases[2 * 2 * 8 + 2];
            float smoothedCutoff, smoothedQ, pulseWidth, frequency;
        };
        Stereo results[2];
        State states[2];
        for (int shortcut = 0; shortcut < 2; ++shortcut)
        {
            Rig rig;
            // Run 0 computes every sample; run 1 takes the idle shortcut. Everything else is
            // identical.
            rig.voice().setIdleShortcut (shortcut == 1);
            rig.setParams (p);
            rig.noteOn (firstNote);
            rig.render (rig.samples (120.0));
            if (c.wheelAtRelease)
                rig.wheel (0); // the glide it starts runs on after the note has gone
            rig.noteOff (firstNote);
            rig.render (rig.samples (30.0));
            // The 30 ms release must already have ended the amp envelope, or the silence that
            // follows would not exercise the idle path.
            ASSERT_TRUE (rig.voice().getAmpEnvelope().isIdle()) << c.name;
            const auto silent = rig.render (rig.samples (333.0));
            EXPECT_EQ (peakOf (silent.left, 0, silent.size()), 0.0f) << c.name;
            EXPECT_EQ (peakOf (silent.right, 0, silent.size()), 0.0f) << c.name;

            const auto& v = rig.voice();
            const auto& osc = v.getOscillators();
            auto& st = states[shortcut];
            int k = 0;
            for (int g = 0; g < 2; ++g)
                for (int lane = 0; lane < 8; ++lane)
                {
                    st.phases[k++] = osc.getPhase (g, lane);
                    st.phases[k++] = osc.getSubPhase (g, lane);
                }
            st.phases[k++] = v.getLfoPhase();
            st.phases[k++] = v.getModPhase();
            st.smoothedCutoff = v.getSmoothedCutoff();
            st.smoothedQ = v.getSmoothedQ();
            st.pulseWidth = v.getPulseWidth();
            st.frequency = v.getCurrentFrequency();

            rig.noteOn (secondNote);
            results[shortcut] = rig.render (rig.samples (60.0));
        }

        // Phases agree up to the rounding a float accumulator gathers over the silent stretch.
        for (size_t k = 0; k < std::size (states[0].phases); ++k)
        {
            const float d = std::abs (states[0].phases[k] - states[1].phases[k]);
            // Phases wrap at 1, so distance is taken the short way round: 0.999 and 0.001 differ
            // by 0.002.
            EXPECT_LT (std::min (d, 1.0f - d), 1e-3f) << c.name << ", phase " << k;
        }
        // Scale-dependent values are compared as ratios, and frequency to a tighter 1e-4.
        EXPECT_NEAR (states[1].smoothedCutoff / states[0].smoothedCutoff, 1.0f, 1e-3f) << c.name;
        EXPECT_NEAR (states[1].smoothedQ / states[0].smoothedQ, 1.0f, 1e-3f) << c.name;
        EXPECT_NEAR (states[1].pulseWidth, states[0].pulseWidth, 1e-3f) << c.name;
        EXPECT_NEAR (states[1].frequency / states[0].frequency, 1.0f, 1e-4f) << c.name;

        // And the next note sounds the same.
        const float level = rmsOf (results[0].left, 0, results[0].size());
        // The second note must be audible, or the relative bound below would mean nothing.
        ASSERT_GT (level, 1e-4f) << c.name;
        std::vector<float> difference (results[0].left.size());
        for (size_t i = 0; i < difference.size(); ++i)
            difference[i] = results[0].left[i] - results[1].left[i];
        EXPECT_LT (rmsOf (difference, 0, (int) difference.size()), 0.03f * level) << c.name;
    }
}
