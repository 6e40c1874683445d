#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "VoiceTestRig.h"

using namespace voicetest;

// The drive and the shaper at twice the rate against the same stages run plain: the same
// sound at a note's start, where a resonant filter hears every ring the half-bands would add.
namespace
{
// The energy of the sample-to-sample steps: what a click or a ring adds at the top.
double stepEnergy (const std::vector<float>& x)
{
    double e = 0.0;
    for (size_t i = 1; i < x.size(); ++i)
        e += (double) (x[i] - x[i - 1]) * (x[i] - x[i - 1]);
    return e;
}

// Eight low notes, one after another, each heard for its first 20 ms through a filter that
// rings (resonance 10 at 8 kHz).
double onsetsStepEnergy (bool doubledStages)
{
    VoiceParams p = cleanPatch();
    p.cutoff = 8000.0f;
    p.resonance = 10.0f;
    p.phaseMemory = 1.0f; // the same start phases for both
    Rig rig;
    for (int v = 0; v < rig.synth.getNumVoices(); ++v)
        rig.voice (v).setStagesAtTwiceTheRate (doubledStages);
    rig.setParams (p);
    double total = 0.0;
    for (int k = 0; k < 8; ++k)
    {
        rig.noteOn (28 + k, 100);
        total += stepEnergy (rig.render (rig.samples (20.0)).left);
        rig.noteOff (28 + k);
        rig.render (rig.samples (100.0));
    }
    return total;
}
} // namespace

// A note starts on whatever value the oscillators stand at. The drive's half-bands start as if
// that value had always been there: from silence they would add a ring of their own to the
// step, and the resonant filter would ring on with it, several dB louder at the top.
TEST (DoubledStages, NoteStartsThroughAResonantFilterSoundAsWithThePlainStages)
{
    const double plain = onsetsStepEnergy (false), doubled = onsetsStepEnergy (true);
    ASSERT_GT (plain, 0.0);
    EXPECT_NEAR (10.0 * std::log10 (doubled / plain), 0.0, 0.5);
}
