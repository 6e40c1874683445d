/*
 * Implements the pattern tools on the sixteen pads of a bank. Each tool draws from its own
 * generator through random(Tool), so using one tool never shifts another tool's random sequence.
 * The note tools pick from a severity-dependent range around note 60, and with the key lock on
 * they are limited to or snapped onto its scale. The apply*Menu functions translate menu ids into
 * tool calls with fixed strengths, returning false for ids they do not handle.
 */
#include "sequencer/PatternTools.h"

namespace
{
constexpr int rangeCentreNote = 60;
constexpr double severityToSemitones = 6.4;
constexpr int minStutterCount = 2;
constexpr int maxStutterCount = 8;
constexpr int evolveAttempts = 3;

constexpr float narrowPan = 0.4f;

constexpr std::array<float, 3> pitchAmounts { 0.17f, 0.42f, 1.0f };
constexpr std::array<float, 3> rhythmAmounts { 0.15f, 0.4f, 1.0f };
constexpr std::array<float, 3> velocityAmounts { 0.25f, 0.5f, 1.0f };
constexpr int pitchSpanSemitones = 12;
constexpr int rhythmMaxFlips = 8;
constexpr int velocitySpan = 40;

// Accented and ramped velocities.
constexpr int accentLow = 20, accentLowSpread = 20;
constexpr int accentHigh = 90, accentHighSpread = 11;
constexpr int rampStart = 10, rampEnd = 100, rampSlope = 6, rampJitter = 11, rampJitterOffset = 5;

void setNoteInRange (SeqStep& s, int note) { s.note = juce::jlimit (0, 127, note); }
}

bool PatternTools::MutateMenu::isCrossbreed (int id, int& bankA, int& bankB)
{
    for (const auto& c : crossbreeds)
    {
        if (c.id == id)
        {
            bankA = c.bankA;
            bankB = c.bankB;
            return true;
        }
    }
    return false;
}

void PatternTools::seed (std::uint32_t s)
{
    for (size_t i = 0; i < generators.size(); ++i)
        generators[i].setSeed (s + (std::uint32_t) i * 7919u);
}

void PatternTools::noteRange (int severityValue, int& lo, int& hi)
{
    // The half-width is severity times 6.4, truncated. Severity 1 gives 6 (notes 54..66), severity
    // 5 gives 32 (28..92), and severity 10 gives 64, which clamps to 0..124.
    const int x = (int) (juce::jlimit (minSeverity, maxSeverity, severityValue) * severityToSemitones);
    lo = juce::jmax (0, rangeCentreNote - x);
    hi = juce::jmin (127, rangeCentreNote + x);
}

const std::vector<int>& PatternTools::allBehaviours()
{
    // Built once on first call, in the order normal, shift, stutter, snag, skip; this is the "all"
    // set of the behaviour menu.
    static const std::vector<int> all { StepBehaviour::normal, StepBehaviour::shift, StepBehaviour::stutter,
                                        StepBehaviour::snag, StepBehaviour::skip };
    return all;
}

bool PatternTools::randomiseNotes (StepPads& pads, const KeyLock& keyLock)
{
    int lo, hi;
    noteRange (severity, lo, hi);
    auto& rng = random (Tool::notes);

    // Without the key lock, every note in the range is equally likely.
    if (! keyLock.enabled)
    {
        for (auto& p : pads)
            p.note = rng.uniformInt (lo, hi);
        return true;
    }

    // With the key lock on, the in-scale notes of the range are collected and picked uniformly. If
    // none is in scale, the function returns false before any pad is touched.
    std::vector<int> candidates;
    for (int n = lo; n <= hi; ++n)
        if (keyLock.isNoteInScale (n))
            candidates.push_back (n);

    if (candidates.empty())
        return false;

    for (auto& p : pads)
        p.note = candidates[(size_t) rng.uniformInt (0, (int) candidates.size() - 1)];
    return true;
}

void PatternTools::randomiseRhythm (StepPads& pads)
{
    // This shares the notes generator with the pitch randomisers, so calling it moves their
    // sequence too.
    auto& rng = random (Tool::notes);
    for (auto& p : pads)
        p.active = rng.coin();
}

void PatternTools::randomiseInactiveNotes (StepPads& pads, const KeyLock& keyLock)
{
    int lo, hi;
    noteRange (severity, lo, hi);
    auto& rng = random (Tool::notes);

    for (auto& p : pads)
    {
        // Active pads keep their notes; only inactive pads are re-pitched.
        if (p.active)
            continue;
        int n = rng.uniformInt (lo, hi);
        if (keyLock.enabled)
            n = keyLock.nearestScaleNote (n);
        // The drawn or snapped note is clamped to 0..127 before it is stored.
        setNoteInRange (p, n);
    }
}

void PatternTools::randomisePans (StepPads& pads, float lo, float hi)
{
    auto& rng = random (Tool::pans);
    for (auto& p : pads)
        p.pan = juce::jlimit (-1.0f, 1.0f, lo + rng.uniformFloat() * (hi - lo));
}

void PatternTools::shufflePans (StepPads& pads)
{
    auto& rng = random (Tool::pans);
    std::array<float, numSeqSteps> pans {};
    for (size_t i = 0; i < pads.size(); ++i)
        pans[i] = pads[i].pan;

    // A Fisher–Yates pass over all sixteen positions, so with uniformInt unbiased every ordering
    // of the pans is equally likely.
    for (int i = numSeqSteps - 1; i > 0; --i)
        std::swap (pans[(size_t) i], pans[(size_t) rng.uniformInt (0, i)]);

    for (size_t i = 0; i < pads.size(); ++i)
        pads[i].pan = pans[i];
}

void PatternTools::shuffleSteps (StepPads& pads)
{
    auto& rng = random (Tool::shuffle);
    // The top three bits give 0..7, so there are 1..8 swaps.
    const int swaps = 1 + (int) (rng.next() >> 29);

    for (int k = 0; k < swaps; ++k)
    {
        const int i = rng.stepIndex();
        int j = rng.stepIndex();
        // Redraws until the two indices differ, so every swap actually moves two pads.
        while (j == i)
            j = rng.stepIndex();

        auto& a = pads[(size_t) i];
        auto& b = pads[(size_t) j];
        // Only these fields travel with a swap; any other SeqStep field stays at its pad position.
        std::swap (a.note, b.note);
        std::swap (a.octave, b.octave);
        std::swap (a.behaviour, b.behaviour);
        std::swap (a.stutterCount, b.stutterCount);
        std::swap (a.pan, b.pan);
        std::swap (a.velocity, b.velocity);
        std::swap (a.active, b.active);
    }
}

void PatternTools::randomiseVelocities (StepPads& pads, int velocityMenuId)
{
    auto& rng = random (Tool::velocities);

    // The loop runs by index because the accented and ramp modes depend on the step position.
    for (int i = 0; i < numSeqSteps; ++i)
    {
        auto& p = pads[(size_t) i];
        switch (velocityMenuId)
        {
            case VelocityMenu::soft: p.velocity = rng.uniformInt (20, 60); break;
            case VelocityMenu::hard: p.velocity = rng.uniformInt (60, 100); break;
            case VelocityMenu::accented:
            {
                const auto r = rng.next();
                // Odd steps get 20..39 (20 + r % 20) and even steps get 90..100 (90 + r % 11).
                p.velocity = (i % 2 == 1) ? accentLow + (int) (r % accentLowSpread)
                                          : accentHigh + (int) (r % accentHighSpread);
                break;
            }
            case VelocityMenu::rampUp:
            {
                // The jitter is -5..+5. The ramp runs from 10 at step 0 to 100 at step 15 (10 + 6
                // × 15), with results clamped to 0..100.
                const int jitter = (int) (rng.next() % rampJitter) - rampJitterOffset;
                p.velocity = juce::jlimit (0, 100, rampStart + rampSlope * i + jitter);
                break;
            }
            case VelocityMenu::rampDown:
            {
                const int jitter = (int) (rng.next() % rampJitter) - rampJitterOffset;
                // This mirrors the ramp up: 100 at step 0 down to 10 at step 15, plus jitter,
                // clamped.
                p.velocity = juce::jlimit (0, 100, rampEnd - rampSlope * i + jitter);
                break;
            }
            // Full and any unlisted id draw uniformly from 0..100.
            default: p.velocity = rng.uniformInt (0, 100); break;
        }
    }
}

void PatternTools::randomiseBehaviours (StepPads& pads, const std::vector<int>& choices)
{
    // An empty set changes nothing, which also avoids uniformInt(0, -1) producing an index into an
    // empty vector.
    if (choices.empty())
        return;

    auto& rng = random (Tool::behaviours);
    for (auto& p : pads)
    {
        p.behaviour = choices[(size_t) rng.uniformInt (0, (int) choices.size() - 1)];
        if (p.behaviour == StepBehaviour::stutter)
            p.stutterCount = rng.uniformInt (minStutterCount, maxStutterCount);
    }
}

void PatternTools::invert (StepPads& pads)
{
    for (auto& p : pads)
    {
        // Velocity is mirrored around 50 (80 becomes 20), while octave and pan are negated.
        p.velocity = juce::jlimit (0, 100, 100 - p.velocity);
        p.octave = -p.octave;
        p.pan = -p.pan;
    }
}

void PatternTools::mutatePitch (StepPads& pads, float amount, const KeyLock& keyLock)
{
    auto& rng = random (Tool::mutate);
    // The span is amount × 12 truncated, with a minimum of 1. The three strengths give 2, 5 and 12
    // semitones.
    const int c = juce::jmax (1, (int) (amount * (float) pitchSpanSemitones));

    for (auto& p : pads)
    {
        if (! p.active)
            continue;
        // The note is clamped before the scale snap, and clamped again afterwards by
        // setNoteInRange.
        int n = juce::jlimit (0, 127, p.note + rng.uniformInt (-c, c));
        if (keyLock.enabled)
            n = keyLock.nearestScaleNote (n);
        setNoteInRange (p, n);
    }
}

void PatternTools::mutateRhythm (StepPads& pads, float amount)
{
    auto& rng = random (Tool::mutate);
    // Flip counts for the three strengths are 1, 3 and 8. Pads are drawn with replacement, so
    // hitting the same pad twice toggles it back.
    const int flips = juce::jmax (1, (int) (amount * (float) rhythmMaxFlips));
    for (int k = 0; k < flips; ++k)
    {
        auto& p = pads[(size_t) rng.stepIndex()];
        p.active = ! p.active;
    }
}

void PatternTools::mutateVelocity (StepPads& pads, float amount)
{
    auto& rng = random (Tool::mutate);
    // The span for the three strengths is ±10, ±20 and ±40, applied only to active pads and
    // clamped to 0..100.
    const int c = juce::jmax (1, (int) (amount * (float) velocitySpan));
    for (auto& p : pads)
        if (p.active)
            p.velocity = juce::jlimit (0, 100, p.velocity + rng.uniformInt (-c, c));
}

void PatternTools::evolveDenser (StepPads& pads, const KeyLock& keyLock)
{
    auto& rng = random (Tool::mutate);
    // Each of the three attempts picks a random pad, and an attempt that lands on an active pad is
    // spent. That means between 0 and 3 pads are switched on.
    for (int k = 0; k < evolveAttempts; ++k)
    {
        auto& p = pads[(size_t) rng.stepIndex()];
        if (p.active)
            continue;
        p.active = true;
        if (keyLock.enabled)
            setNoteInRange (p, keyLock.nearestScaleNote (p.note));
    }
}

void PatternTools::evolveSparser (StepPads& pads)
{
    auto& rng = random (Tool::mutate);
    // Up to three pads are switched off; landing on an inactive pad does nothing.
    for (int k = 0; k < evolveAttempts; ++k)
    {
        auto& p = pads[(size_t) rng.stepIndex()];
        if (p.active)
            p.active = false;
    }
}

void PatternTools::crossbreed (StepPads& pads, const SeqBank& a, const SeqBank& b)
{
    auto& rng = random (Tool::crossbreed);
    for (size_t i = 0; i < pads.size(); ++i)
    {
        auto& p = pads[i];
        // One coin picks the parent for note, octave, velocity, pan and active together. Behaviour
        // and stutter count each get their own coin, so a pad can mix both parents.
        const auto& main = rng.coin() ? a.steps[i] : b.steps[i];
        p.note = main.note;
        p.octave = main.octave;
        p.velocity = main.velocity;
        p.pan = main.pan;
        p.active = main.active;
        p.behaviour = (rng.coin() ? a.steps[i] : b.steps[i]).behaviour;
        p.stutterCount = (rng.coin() ? a.steps[i] : b.steps[i]).stutterCount;
    }
}

void PatternTools::shiftOctave (StepPads& pads, int direction)
{
    for (auto& p : pads)
    {
        // Octave stays within -4..+4, and a direction of 0 changes nothing.
        if (direction > 0 && p.octave < 4)
            ++p.octave;
        else if (direction < 0 && p.octave > -4)
            --p.octave;
    }
}

bool PatternTools::applyNoteMenu (int id, StepPads& pads, const KeyLock& keyLock)
{
    if (id >= NoteMenu::severityFirst && id <= NoteMenu::severityLast)
    {
        // A severity id only stores the severity and returns false because the pads are untouched.
        setSeverity (id);
        return false;
    }

    switch (id)
    {
        case NoteMenu::pitchOnly: randomiseNotes (pads, keyLock); return true;
        case NoteMenu::rhythmOnly: randomiseRhythm (pads); return true;
        case NoteMenu::preserveRoots: randomiseInactiveNotes (pads, keyLock); return true;
        default: return false;
    }
}

bool PatternTools::applyPanMenu (int id, StepPads& pads)
{
    float lo = -1.0f, hi = 1.0f;
    switch (id)
    {
        case PanMenu::full: break;
        case PanMenu::narrow: lo = -narrowPan; hi = narrowPan; break;
        case PanMenu::leftHalf: hi = 0.0f; break;
        case PanMenu::rightHalf: lo = 0.0f; break;
        case PanMenu::keepSpread: shufflePans (pads); return true;
        default: return false;
    }
    randomisePans (pads, lo, hi);
    return true;
}

bool PatternTools::applyVelocityMenu (int id, StepPads& pads)
{
    // Relies on the velocity ids being contiguous from full (1) to rampDown (6).
    if (id < VelocityMenu::full || id > VelocityMenu::rampDown)
        return false;
    randomiseVelocities (pads, id);
    return true;
}

bool PatternTools::applyBehaviourMenu (int id, StepPads& pads)
{
    using B = std::vector<int>;
    // The sets are ordered to match BehaviourMenu ids 1..5, so id minus `all` indexes them.
    static const std::array<B, 5> sets { allBehaviours(),
                                         B { StepBehaviour::normal, StepBehaviour::skip },
                                         B { StepBehaviour::stutter, StepBehaviour::skip },
                                         B { StepBehaviour::normal, StepBehaviour::snag },
                                         B { StepBehaviour::normal, StepBehaviour::shift, StepBehaviour::stutter,
                                             StepBehaviour::snag } };
    if (id < BehaviourMenu::all || id > BehaviourMenu::noSkips)
        return false;
    randomiseBehaviours (pads, sets[(size_t) (id - BehaviourMenu::all)]);
    return true;
}

bool PatternTools::applyMutateMenu (int id, StepPads& pads, const KeyLock& keyLock)
{
    if (id >= MutateMenu::pitchSubtle && id <= MutateMenu::pitchWild)
    {
            // The id's offset from the subtle id picks the strength. For example, id 11 gives
            // index 1, an amount of 0.42 and ±5 semitones.
            mutatePitch (pads, pitchAmounts[(size_t) (id - MutateMenu::pitchSubtle)], keyLock);
        return true;
    }
    if (id >= MutateMenu::rhythmSubtle && id <= MutateMenu::rhythmWild)
    {
            mutateRhythm (pads, rhythmAmounts[(size_t) (id - MutateMenu::rhythmSubtle)]);
        return true;
    }
    if (id >= MutateMenu::velocitySubtle && id <= MutateMenu::velocityWild)
    {
            mutateVelocity (pads, velocityAmounts[(size_t) (id - MutateMenu::velocitySubtle)]);
        return true;
    }
    if (id == MutateMenu::evolveDenser || id == MutateMenu::evolveSparser)
    {
            if (id == MutateMenu::evolveDenser)
            evolveDenser (pads, keyLock);
        else
            evolveSparser (pads);
        return true;
    }
    // Crossbreed and other ids fall through to false, leaving the pads unchanged.
    return false;
}
