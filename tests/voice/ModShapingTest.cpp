#include <gtest/gtest.h>

#include <cmath>

#include "VoiceTestRig.h"

using namespace voicetest;

// The mod section's second destination, shape, slew, key follow, start phase, rate curve
// and tempo sync, heard through the voice's output.
namespace
{
constexpr int squareWave = 3;

// A sine carrier with the mod oscillator as a square at 2 Hz, restarted at phase 0 by each
// note, and nothing routed to it yet.
VoiceParams modPatch()
{
    VoiceParams p = cleanPatch();
    p.modWaveform = squareWave;
    p.modSpeed = 2.0f;
    p.modDepth = 0.0f;
    p.modPoly = true;
    p.phaseMemory = 1.0f;
    return p;
}

Stereo play (const VoiceParams& p, int note, double ms)
{
    Rig rig;
    rig.setParams (p);
    rig.noteOn (note, 100);
    return rig.render (rig.samples (ms));
}

int samplesAt (double ms) { return (int) std::lround (ms * 0.001 * sampleRate); }

// A control moved while a note holds: 100 ms at `from`, then 100 ms at `to`. The largest
// sample step of the settled half before the move, and the largest from the move on.
struct MoveSteps
{
    Stereo before, after;
    float steady = 0.0f, change = 0.0f;
};

MoveSteps stepsAcrossAMove (const VoiceParams& from, const VoiceParams& to, int note)
{
    Rig rig;
    rig.setParams (from);
    rig.noteOn (note, 100);
    MoveSteps m;
    m.before = rig.render (rig.samples (100.0));
    rig.setParams (to);
    m.after = rig.render (rig.samples (100.0));
    for (int i = m.before.size() / 2; i < m.before.size(); ++i)
        m.steady = std::max (m.steady, std::abs (m.before.left[(size_t) i] - m.before.left[(size_t) i - 1]));
    m.change = std::abs (m.after.left[0] - m.before.left.back());
    for (int i = 1; i < m.after.size(); ++i)
        m.change = std::max (m.change, std::abs (m.after.left[(size_t) i] - m.after.left[(size_t) i - 1]));
    return m;
}

// Peak level in consecutive windows of `windowMs`.
std::vector<float> envelope (const std::vector<float>& x, double windowMs)
{
    const int w = (int) std::lround (windowMs * 0.001 * sampleRate);
    std::vector<float> e;
    for (int from = 0; from + w <= (int) x.size(); from += w)
        e.push_back (peakOf (x, from, from + w));
    return e;
}

// Rate of an on/off amplitude modulation: crossings of half the envelope's top, two per cycle.
double modulationRate (const std::vector<float>& x, double windowMs = 2.0)
{
    const auto e = envelope (x, windowMs);
    const float top = *std::max_element (e.begin(), e.end());
    std::vector<double> edges;
    for (size_t i = 1; i < e.size(); ++i)
        if ((e[i - 1] < 0.5f * top) != (e[i] < 0.5f * top))
            edges.push_back ((double) i * windowMs * 0.001);
    if (edges.size() < 3)
        return 0.0;
    return (double) (edges.size() - 1) / (2.0 * (edges.back() - edges.front()));
}

double windowRms (const std::vector<float>& x, double fromMs, double toMs)
{
    return rmsOf (x, (int) (fromMs * 0.001 * sampleRate), (int) (toMs * 0.001 * sampleRate));
}

double slopeRms (const std::vector<float>& x, double fromMs, double toMs)
{
    std::vector<float> d;
    for (int i = (int) (fromMs * 0.001 * sampleRate); i < (int) (toMs * 0.001 * sampleRate); ++i)
        d.push_back (x[(size_t) i] - x[(size_t) i - 1]);
    return rmsOf (d, 0, (int) d.size());
}
} // namespace

// Every choice of Dest B, with Amt B at 1 and Dest A at depth 0: the square's high half
// (the first 250 ms) against its low half (the next 250 ms).
TEST (ModDestB, EachDestinationMovesWhatItNames)
{
    VoiceParams p = modPatch();
    const auto plain = play (p, 81, 500.0);

    const double early[] = { 50.0, 200.0 }, late[] = { 300.0, 450.0 };
    for (int dest = 0; dest < 5; ++dest)
    {
        VoiceParams q = p;
        q.modAmtB = 1.0f;
        q.modDestB = dest;
        if (dest == 4)
        {
            q.osc1Wave = q.osc2Wave = 1; // a low saw through a filter that opens and closes
            q.cutoff = 600.0f;
        }
        const auto out = play (q, dest == 4 ? 45 : 81, 500.0);
        switch (dest)
        {
            case 0: // Off
                EXPECT_EQ (out.left, plain.left);
                break;
            case 1: // Amp: full level, then silent
                EXPECT_GT (toDb (windowRms (out.left, early[0], early[1]) / windowRms (out.left, late[0], late[1])), 40.0);
                break;
            case 2: // Pan: hard right, then hard left
                EXPECT_LT (toDb (windowRms (out.left, early[0], early[1]) / windowRms (out.right, early[0], early[1])), -40.0);
                EXPECT_GT (toDb (windowRms (out.left, late[0], late[1]) / windowRms (out.right, late[0], late[1])), 40.0);
                break;
            case 3: // Pitch: 50 cents up, then 50 down
            {
                const int a = samplesAt (early[0]), b = samplesAt (early[1]);
                const int c = samplesAt (late[0]), d = samplesAt (late[1]);
                EXPECT_NEAR (frequencyOf (out.left, a, b), 880.0 * std::exp2 (50.0 / 1200.0), 0.5);
                EXPECT_NEAR (frequencyOf (out.left, c, d), 880.0 * std::exp2 (-50.0 / 1200.0), 0.5);
                break;
            }
            case 4: // Cutoff: two octaves up, then down: a much brighter first half
                EXPECT_GT (toDb (slopeRms (out.left, early[0], early[1]) / windowRms (out.left, early[0], early[1]))
                               - toDb (slopeRms (out.left, late[0], late[1]) / windowRms (out.left, late[0], late[1])),
                           6.0);
                break;
            default: break;
        }
    }
}

TEST (ModShaping, SlewSmoothsTheEdgesOfASquare)
{
    auto fallTimeMs = [] (float slew, float& largestStep) {
        VoiceParams p = modPatch();
        p.modDepth = 1.0f; // Dest A: Amp
        p.modSlew = slew;
        // The square falls at 250 ms, on the carrier's crest. The drive and shaper at twice the
        // rate delay the carrier a few samples against the mod's edge, which would move the
        // hard edge's cut elsewhere on the wave; run plain, the edge stays on the crest.
        Rig rig;
        for (int v = 0; v < rig.synth.getNumVoices(); ++v)
            rig.voice (v).setStagesAtTwiceTheRate (false);
        rig.setParams (p);
        rig.noteOn (92, 100);
        const auto out = rig.render (rig.samples (500.0));
        const auto e = envelope (out.left, 1.0);
        const float top = e[200];
        int at90 = -1, at10 = -1;
        for (int i = 240; i < (int) e.size(); ++i)
        {
            if (at90 < 0 && e[(size_t) i] < 0.9f * top)
                at90 = i;
            if (at10 < 0 && e[(size_t) i] < 0.1f * top)
                at10 = i;
        }
        largestStep = 0.0f;
        for (int i = samplesAt (240.0); i < out.size(); ++i)
            largestStep = std::max (largestStep, std::abs (out.left[(size_t) i] - out.left[(size_t) i - 1]));
        return at10 < 0 ? 1000.0 : (double) (at10 - at90);
    };
    float hardStep = 0.0f, slewedStep = 0.0f;
    EXPECT_LE (fallTimeMs (0.0f, hardStep), 2.0);
    // 50 ms of smoothing: a one-pole falls from 90 % to 10 % in 2.2 time constants.
    EXPECT_NEAR (fallTimeMs (0.25f, slewedStep), 110.0, 10.0);
    EXPECT_LT (slewedStep, 0.5f * hardStep);
}

TEST (ModShaping, ShapeMorphsTowardASquare)
{
    // A sine on Amp: the more shape, the longer the level sits near its extremes.
    auto timeNearExtremes = [] (float shape) {
        VoiceParams p = modPatch();
        p.modWaveform = 0;
        p.modDepth = 1.0f;
        p.modShape = shape;
        const auto e = envelope (play (p, 93, 1000.0).left, 2.0);
        const float top = *std::max_element (e.begin(), e.end());
        int near = 0;
        for (float v : e)
            near += (v > 0.9f * top || v < 0.1f * top) ? 1 : 0;
        return (double) near / (double) e.size();
    };
    const double none = timeNearExtremes (0.0f), half = timeNearExtremes (0.5f), full = timeNearExtremes (1.0f);
    EXPECT_LT (none, 0.5);
    EXPECT_GT (half, none + 0.1);
    EXPECT_GT (full, half + 0.1);
    EXPECT_GT (full, 0.85);
}

TEST (ModShaping, KeyFollowScalesTheRateWithTheNote)
{
    struct Case
    {
        float amount;
        int note;
        double rate;
    };
    const Case cases[] = { { 0.0f, 84, 2.0 }, { 1.0f, 60, 2.0 }, { 1.0f, 72, 4.0 }, { 1.0f, 48, 1.0 }, { 0.5f, 84, 4.0 } };
    for (const auto& c : cases)
    {
        VoiceParams p = modPatch();
        p.modDepth = 1.0f;
        p.modKeyFollow = c.amount;
        const auto out = play (p, c.note, 4000.0);
        EXPECT_NEAR (modulationRate (out.left, 4.0) / c.rate, 1.0, 0.03) << c.amount << " note " << c.note;
    }
}

TEST (ModShaping, PolyRestartsEveryNoteAtThePhaseGlobalRunsOn)
{
    // A 1 Hz square on Amp: loud for the first half cycle from phase 0, silent from 180.
    auto firstLevels = [] (bool poly, float phase) {
        VoiceParams p = modPatch();
        p.modSpeed = 1.0f;
        p.modDepth = 1.0f;
        p.modPoly = poly;
        p.modPhase = phase;
        Rig rig;
        rig.setParams (p);
        std::vector<double> levels;
        for (int n = 0; n < 3; ++n)
        {
            rig.noteOn (81, 100);
            const auto out = rig.render (rig.samples (100.0));
            levels.push_back (windowRms (out.left, 10.0, 100.0));
            rig.noteOff (81);
            rig.render (rig.samples (n == 0 ? 530.0 : 170.0)); // lands each Global note elsewhere
        }
        return levels;
    };
    const auto atZero = firstLevels (true, 0.0f);
    const auto atHalf = firstLevels (true, 180.0f);
    for (int n = 0; n < 3; ++n)
    {
        EXPECT_GT (atZero[(size_t) n], 1e-3) << n;
        EXPECT_LT (atHalf[(size_t) n], 1e-4 * atZero[0]) << n;
        EXPECT_NEAR (atZero[(size_t) n] / atZero[0], 1.0, 0.02) << n;
    }
    // Global ignores the phase and keeps running between notes: the second note starts
    // 0.63 s into the cycle, in its silent half.
    const auto global = firstLevels (false, 180.0f);
    EXPECT_GT (global[0], 0.5 * atZero[0]);
    EXPECT_LT (global[1], 1e-4 * atZero[0]);
}

TEST (ModShaping, SyncLocksThePeriodToTheTempo)
{
    struct Case
    {
        bool sync;
        float bpm, speed;
        double rate;
    };
    const Case cases[] = {
        { false, 120.0f, 3.0f, 3.0 },         // free: Speed itself
        { true, 120.0f, 3.0f, 4.0 },          // nearest division: 1/8 at 120 BPM
        { true, 90.0f, 3.0f, 3.0 },           // 1/8 at 90 BPM
        { true, 140.0f, 1.0f, 140.0 / 120.0 } // 1/2 at 140 BPM
    };
    for (const auto& c : cases)
    {
        VoiceParams p = modPatch();
        p.modDepth = 1.0f;
        p.modSync = c.sync;
        p.bpm = c.bpm;
        p.modSpeed = c.speed;
        const auto out = play (p, 93, 3000.0);
        EXPECT_NEAR (modulationRate (out.left) / c.rate, 1.0, 0.02) << c.sync << " " << c.bpm << " " << c.speed;
    }
}

TEST (ModShaping, RateCurveStartsFastAndSettlesToSpeed)
{
    auto edgeIntervals = [] (float curve) {
        VoiceParams p = modPatch();
        p.modDepth = 1.0f;
        p.modRateCurve = curve;
        const auto e = envelope (play (p, 93, 4000.0).left, 1.0);
        const float top = *std::max_element (e.begin(), e.end());
        std::vector<double> edges;
        for (size_t i = 5; i < e.size(); ++i) // past the note's attack
            if ((e[i - 1] < 0.5f * top) != (e[i] < 0.5f * top))
                edges.push_back ((double) i);
        std::vector<double> intervals;
        for (size_t i = 1; i < edges.size(); ++i)
            intervals.push_back (edges[i] - edges[i - 1]);
        return std::make_pair (edges.front(), intervals);
    };
    const auto [plainFirst, plain] = edgeIntervals (0.0f);
    const auto [curvedFirst, curved] = edgeIntervals (1.0f);
    EXPECT_NEAR (plainFirst, 250.0, 2.0);
    EXPECT_LT (curvedFirst, 0.4 * plainFirst); // about four times Speed at the start
    EXPECT_NEAR (plain.back(), 250.0, 2.0);
    EXPECT_NEAR (curved.back(), 250.0, 5.0); // settled to Speed
}

TEST (ModDestB, MovingAmtBGlidesInsteadOfSteppingAtTheBlock)
{
    // The square held low (Poly from 180 degrees, 0.01 Hz): Amt B on Amp sets the level to 1 - Amt B.
    VoiceParams p = modPatch();
    p.modSpeed = 0.01f;
    p.modPhase = 180.0f;
    p.modDestB = 1;
    p.modAmtB = 0.0f;
    auto moved = p;
    moved.modAmtB = 1.0f;
    const auto m = stepsAcrossAMove (p, moved, 81);
    const auto& before = m.before;
    const auto& after = m.after;
    EXPECT_LT (m.change, 1.05f * m.steady);
    EXPECT_LT (peakOf (after.left, samplesAt (60.0), after.size()), 1e-3f * peakOf (before.left, 0, before.size()));
}

// Values of the new controls that are not engaged leave the sound sample for sample as it
// was: Amt B without a destination, a start phase in Global, a tempo without Sync.
TEST (ModShaping, ControlsThatAreNotEngagedChangeNothing)
{
    VoiceParams base = cleanPatch();
    base.osc1Wave = base.osc2Wave = 1;
    base.unisonCount = 4;
    base.unisonDetune = 12.0f;
    base.unisonSpread = 0.7f;
    base.cutoff = 1500.0f;
    base.modDepth = 0.6f;
    base.modDestination = 3; // cutoff
    base.modWaveform = 1;
    base.modSpeed = 3.0f;
    base.modDecayMs = 800.0f;
    base.lfoTarget = 1;
    base.lfoDepth = 0.3f;
    base.phaseMemory = 1.0f;
    auto render = [] (const VoiceParams& p) {
        Rig rig;
        rig.setParams (p);
        rig.noteOn (45, 100);
        auto out = rig.render (rig.samples (300.0));
        rig.noteOn (52, 90);
        const auto more = rig.render (rig.samples (300.0));
        out.left.insert (out.left.end(), more.left.begin(), more.left.end());
        return out.left;
    };
    const auto reference = render (base);
    auto amtBWithoutDestination = base;
    amtBWithoutDestination.modAmtB = 1.0f;
    auto phaseInGlobal = base;
    phaseInGlobal.modPhase = 270.0f;
    auto tempoWithoutSync = base;
    tempoWithoutSync.bpm = 77.0f;
    for (const auto& p : { amtBWithoutDestination, phaseInGlobal, tempoWithoutSync })
        EXPECT_EQ (render (p), reference);
}

TEST (ModShaping, MovingShapeGlidesInsteadOfSteppingAtTheBlock)
{
    // A slow sine on Amp held near its zero crossing, where Shape moves the level most.
    VoiceParams p = modPatch();
    p.modWaveform = 0;
    p.modSpeed = 0.01f;
    p.modPhase = 4.0f;
    p.modDepth = 1.0f;
    auto moved = p;
    moved.modShape = 1.0f;
    const auto m = stepsAcrossAMove (p, moved, 57);
    const auto& before = m.before;
    const auto& after = m.after;
    const float steadyStep = m.steady, changeStep = m.change;
    EXPECT_LT (changeStep, 1.2f * std::max (steadyStep, peakOf (after.left, samplesAt (50.0), after.size()) / peakOf (before.left, samplesAt (50.0), before.size()) * steadyStep));
    // ...and the level does move: about 0.85 of full against 0.53 before.
    EXPECT_GT (peakOf (after.left, samplesAt (50.0), after.size()), 1.4f * peakOf (before.left, samplesAt (50.0), before.size()));
}
