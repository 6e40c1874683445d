/*
 * Renders a held note twice through a fresh rig, once stepping control values sample by sample and
 * once with the steady shortcut filling them a chunk at a time, and requires identical samples in
 * both channels. Each case shapes the patch, renders 400 ms, then applies its move and a wheel
 * value of 12000 and renders 400 ms more. The two halves are joined before comparing, and the last
 * 1000 samples must still carry sound.
 */
#include <gtest/gtest.h>

#include <functional>

#include "VoiceTestRig.h"

using namespace voicetest;

// A held note that nothing modulates fills its control values for a whole chunk at once.
// It must render sample for sample what stepping them one by one renders: through the
// attack and decay, while a moved knob's followers settle, and when a modulation starts.
TEST (SteadyNote, RendersExactlyAsStepByStep)
{
    // A case names a patch tweak applied before the note and a second tweak that changes the
    // params mid-note.
    struct Case
    {
        const char* name;
        std::function<void (VoiceParams&)> patch;
        std::function<void (VoiceParams&)> move; // applied half-way
    };
    const Case cases[] = {
        { "held saw", [] (VoiceParams&) {}, [] (VoiceParams&) {} },
        { "cutoff and gain moved", [] (VoiceParams&) {}, [] (VoiceParams& p) { p.cutoff = 600.0f; p.gain = -6.0f; p.oscMix = 0.8f; } },
        { "filter envelope held at its sustain", [] (VoiceParams& p) { p.filtEnvAmt = 24.0f; p.filtSustain = 0.4f; p.filtDecay = 80.0f; },
          [] (VoiceParams& p) { p.filtSustain = 0.7f; } },
        { "glide after a bend, with focus", [] (VoiceParams& p) { p.glideMs = 80.0f; p.harmonicFocus = 0.9f; },
          [] (VoiceParams& p) { p.PitchShift = 3.0f; } },
        { "mod decay running, then off", [] (VoiceParams& p) { p.modDecayMs = 300.0f; }, [] (VoiceParams& p) { p.modDecayMs = 1.0f; } },
        { "vibrato switched on", [] (VoiceParams&) {}, [] (VoiceParams& p) { p.lfoTarget = 1; p.lfoDepth = 0.3f; p.lfoRate = 5.0f; } },
        { "mod on pan switched on", [] (VoiceParams&) {}, [] (VoiceParams& p) { p.modDestination = 1; p.modDepth = 0.8f; p.modSpeed = 3.0f; } },
        { "spread unison", [] (VoiceParams& p) { p.unisonCount = 5; p.unisonDetune = 20.0f; p.unisonSpread = 0.8f; },
          [] (VoiceParams& p) { p.unisonSpread = 0.3f; p.modPan = 0.4f; } },
    };

    for (const auto& c : cases)
    {
        VoiceParams p = cleanPatch();
        p.osc1Wave = p.osc2Wave = 1;
        p.oscMix = 0.5f;
        // Full phase memory means both runs start their oscillators from the same phases.
        p.phaseMemory = 1.0f;
        p.cutoff = 2000.0f;
        p.resonance = 2.0f;
        p.ampAttack = 15.0f;
        p.ampDecay = 60.0f;
        p.ampSustain = 0.7f;
        p.modLevel = 0.5f;
        c.patch (p);

        Stereo out[2];
        // Pass 0 is the step-by-step reference, pass 1 the chunked shortcut.
        for (int shortcut = 0; shortcut < 2; ++shortcut)
        {
            // A fresh rig each pass, so nothing from the reference run leaks into the shortcut
            // run.
            Rig rig;
            rig.voice().setSteadyShortcut (shortcut == 1);
            rig.setParams (p);
            rig.noteOn (45, 100);
            out[shortcut] = rig.render (rig.samples (400.0));
            VoiceParams moved = p;
            c.move (moved);
            rig.setParams (moved);
            // The wheel moves in both passes at the same sample, alongside the parameter move.
            rig.wheel (12000);
            const auto later = rig.render (rig.samples (400.0));
            out[shortcut].left.insert (out[shortcut].left.end(), later.left.begin(), later.left.end());
            out[shortcut].right.insert (out[shortcut].right.end(), later.right.begin(), later.right.end());
        }
        // Vector equality needs every sample equal, not just close.
        EXPECT_EQ (out[0].left, out[1].left) << c.name;
        EXPECT_EQ (out[0].right, out[1].right) << c.name;
        // A peak above 0.01 near the end shows the note still sounds, so the equality is not
        // between silences.
        EXPECT_GT (peakOf (out[1].left, out[1].size() - 1000, out[1].size()), 0.01f) << c.name;
    }
}
