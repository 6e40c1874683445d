/*
 * Shared checks for the fuzz targets, each walking one reader's output through within and require:
 * a sequencer step, an FX snapshot, the engine behind a processor, or a whole model. checkModel
 * runs checkStep on every step of every bank and checkFx on the model's FX mirror, so one call
 * covers the nested data. checkEngine reads the live FX web and parameters instead of a snapshot.
 * None of the checks change state, so they may run in any order after a load.
 */
#pragma once

#include "core/PluginProcessor.h"
#include "sequencer/SequencerModel.h"
#include <cmath>
#include <cstdio>
#include <cstdlib>

// What must hold after any input: every value a reader stored is finite and within its range.
// A violation aborts, which libFuzzer reports as a finding with the input that caused it.
namespace FuzzInvariants
{
    // The label is printed before the abort so the crash log names which limit failed.
    inline void require (bool condition, const char* what)
    {
        if (! condition)
        {
            std::fprintf (stderr, "invariant broken: %s\n", what);
            std::abort();
        }
    }

    // Bounds are inclusive, and integer fields arrive as doubles: within (2, 2, 8) holds, within
    // (8.5, 2, 8) fails, and NaN or an infinity always fails.
    inline bool within (double v, double lo, double hi) { return std::isfinite (v) && v >= lo && v <= hi; }

    inline void checkStep (const SeqStep& s)
    {
        require (within (s.note, 0, 127) && within (s.octave, -4, 4), "step note or octave");
        require (within (s.behaviour, 0, 5) && within (s.stutterCount, 2, 8), "step behaviour or stutter");
        require (within (s.pan, -1, 1) && within (s.velocity, 0, 100), "step pan or velocity");
        require (within (s.attack, 0, 100) && within (s.decay, 0, 100) && within (s.sustain, 0, 100)
                     && within (s.release, 0, 100),
                 "step envelope");
        // Sound values have no range here, only finiteness.
        for (float v : s.sound.values)
            require (std::isfinite (v), "step sound value");
        // Only the recorded value is bounded to 0..1; the id it is stored under is not checked.
        for (const auto& [id, v] : s.recordedValues)
            require (within (v, 0, 1), "recorded knob value");
    }

    inline void checkFx (const FxBankSnapshot& fx)
    {
        require (within (fx.masterMix, 0, 1) && within (fx.masterPan, -1, 1), "FX master");
        // Every effect slot from 0 to numEffects - 1 is checked, with pitch allowed from -24 to
        // +24.
        for (int i = 0; i < FxBankSnapshot::numEffects; ++i)
            require (within (fx.level[(size_t) i], 0, 1) && within (fx.pan[(size_t) i], -1, 1)
                         && within (fx.pitch[(size_t) i], -24, 24),
                     "FX effect");
    }

    inline void checkEngine (ZelvoraAudioProcessor& p)
    {
        // The same bounds checkFx applies to a snapshot, read back from the running engine.
        auto& web = p.getFxWeb();
        require (within (web.getMasterMix(), 0, 1) && within (web.getMasterPan(), -1, 1), "engine master");
        for (int i = 0; i < FxBankSnapshot::numEffects; ++i)
            require (within (web.getEffectMix (i), 0, 1) && within (web.getEffectPan (i), -1, 1)
                         && within (web.getEffectPitch (i), -24, 24),
                     "engine effect");
        // getValue gives the normalised value, so every parameter must lie in 0..1 whatever its
        // real range.
        for (auto* param : p.getParameters())
            require (within (param->getValue(), 0, 1), "parameter value");
    }

    inline void checkModel (const SequencerModel& m)
    {
        require (within (m.getBpm(), SequencerModel::minBpm, SequencerModel::maxBpm), "model bpm");
        require (within (m.getNoteDivision(), 0, 5) && within (m.getCurrentBank(), 0, 3), "model settings");
        // A bank loop spans 2 to 4 banks and starts at bank 0 to 3.
        require (within (m.getBankLoopNumBanks(), 2, 4) && within (m.getBankLoopStartBank(), 0, 3), "bank loop");
        for (int b = 0; b < numSeqBanks; ++b)
        {
            // Each bank's loop is 1 to 16 steps long.
            require (within (m.getBank (b).loopLength, 1, 16), "loop length");
            for (const auto& s : m.getBank (b).steps)
                checkStep (s);
        }
        // The model's FX mirror must pass the same checks as a snapshot read from an FX preset
        // file.
        checkFx (m.getFxMirror());
    }
}
