/*
 * Turns a triggered step into time-stamped pending events and later releases them as output events
 * at their samples. planNotes, planEchoes and planRamp work in milliseconds from the step's start
 * sample and convert with msToSamples. schedule inserts each event into the time-sorted pending
 * array, and emitDue drains every event earlier than a given sample; a ramp puts its next value
 * back into the same array. noteOn and noteOff track held notes, which silence and allNotesOff
 * rely on, and each writes a note slot to noteFifo; report and publishFlags hand state to readers
 * outside the block.
 */
#include "sequencer/StepPlayer.h"
#include "sequencer/StepEventPlanner.h"

#include <cmath>

// What a triggered step schedules (its notes by behaviour, its echoes, its ramps) and how the
// scheduled events come out at their samples.

namespace
{
constexpr double gateFraction = 0.8;
constexpr double shiftFraction = 1.0 / 3.0;
constexpr double stutterGateFraction = 0.7;
constexpr int maxStutterRepeats = 16;
constexpr int maxStepVelocity = 127;
constexpr int snagReleaseLeadMs = 5;
constexpr double echoSpacingFraction = 0.5;
constexpr float echoThreshold = 0.1f;
constexpr int maxEchoes = 6;
constexpr double echoDecay = 0.65;
constexpr double echoMinVelocity = 0.02;
constexpr int echoMinGateMs = 10;
}

// Scans forward from the step, wrapping at numSeqSteps, for the nearest active step whose
// behaviour is not the excluded one. At d equal to numSeqSteps the step itself is checked, and 0
// means no such step exists.
int StepPlayer::distanceToNext (int step, int excludedBehaviour) const noexcept
{
    const auto& steps = pattern.banks[(size_t) currentBank];
    for (int d = 1; d <= numSeqSteps; ++d)
    {
        const auto& s = steps[(size_t) ((step + d) % numSeqSteps)];
        if (s.active && s.behaviour != excludedBehaviour)
            return d;
    }
    return 0;
}

juce::int64 StepPlayer::msToSamples (double ms) const noexcept
{
    // Rounds to the nearest sample: at 48000 Hz, 2.5 ms is 120 samples.
    return (juce::int64) std::llround (ms * sampleRate / 1000.0);
}

void StepPlayer::planNotes (const PlayerStep& s, int step, juce::int64 at, double sixteenth) noexcept
{
    // Velocity is clamped to 0..127 and divided by 100, so 100 gives 1.0 and 127 gives 1.27.
    const float v = (float) juce::jlimit (0, maxStepVelocity, s.velocity) / 100.0f;
    // The gate is 80 percent of a sixteenth in milliseconds, truncated: 125 ms gives 100.
    const int gate = (int) (sixteenth * gateFraction);

    // Times are offsets in milliseconds from the step's sample, and the note off lands at onMs
    // plus lengthMs.
    auto note = [&] (int onMs, int lengthMs) {
        Pending on;
        on.type = Pending::Type::noteOn;
        on.at = at + msToSamples (onMs);
        on.note = s.note;
        on.velocity = v;
        schedule (on);
        Pending off;
        off.type = Pending::Type::noteOff;
        off.at = at + msToSamples (onMs + lengthMs);
        off.note = s.note;
        schedule (off);
    };

    switch (s.behaviour)
    {
        case StepBehaviour::normal:
        case StepBehaviour::algo:
            note (0, gate);
            break;
        case StepBehaviour::shift:
            // A shift note starts a third of a sixteenth late and holds half the gate: a 125 ms
            // sixteenth gives a start at 41 ms and a length of 50 ms.
            note ((int) (sixteenth * shiftFraction), gate / 2);
            break;
        case StepBehaviour::stutter:
        {
            const int k = std::min (s.stutterCount, maxStutterRepeats);
            if (k < 1)
                break;
            // Repeats split the sixteenth evenly, and each sounds for 70 percent of its slot. A
            // 125 ms sixteenth with a count of 4 gives notes at 0, 31, 62 and 93 ms, each 21 ms
            // long; a count below 1 plays nothing.
            const int w = (int) (sixteenth / k);
            for (int i = 0; i < k; ++i)
                note (w * i, (int) (w * stutterGateFraction));
            break;
        }
        case StepBehaviour::snag:
        {
            // A snag note holds until 5 ms before the next active step that is not a snag, j
            // sixteenths away. With no such step it falls back to the normal gate.
            const int j = distanceToNext (step, StepBehaviour::snag);
            note (0, j > 0 ? (int) (j * sixteenth) - snagReleaseLeadMs : gate);
            break;
        }
        default:
            break;
    }
}

void StepPlayer::planEchoes (int note, float velocity, juce::int64 at, double sixteenth) noexcept
{
    const float amount = currentMidiDelay;
    // Echoes sound only when the delay amount is above 0.1.
    if (amount <= echoThreshold)
        return;

    const int spacing = (int) (sixteenth * echoSpacingFraction);
    // The count scales the amount from 0..100 onto 1..6 echoes, spaced half a sixteenth apart: an
    // amount of 50 gives 3.
    const int count = juce::jlimit (1, maxEchoes, (int) (amount / 100.0f * (float) maxEchoes));
    const int echoGate = juce::jmax (echoMinGateMs, (int) (sixteenth * gateFraction) / 2);

    for (int k = 1; k <= count; ++k)
    {
        // Each echo's velocity is 0.65 to the power of its index, times the note's velocity. At
        // velocity 1.0 the second echo is about 0.42, and the run stops at the first echo under
        // 0.02.
        const double vk = std::pow (echoDecay, k) * (double) velocity;
        if (vk < echoMinVelocity)
            break;
        Pending on;
        on.type = Pending::Type::noteOn;
        on.at = at + msToSamples (k * spacing);
        on.note = note;
        on.velocity = (float) vk;
        schedule (on);
        Pending off;
        off.type = Pending::Type::noteOff;
        off.at = at + msToSamples (k * spacing + echoGate);
        off.note = note;
        schedule (off);
    }
}

void StepPlayer::planRamp (const OverTimeRamp& ramp, int field, int note, juce::int64 at, int spanMs) noexcept
{
    // The ramp covers its duration fraction of spanMs. If that is shorter than one rampIntervalMs,
    // nothing is scheduled.
    const int total = (int) ((double) spanMs * (double) ramp.duration);
    if (total < rampIntervalMs)
        return;

    const bool bipolar = field == PlayerEvents::panField;
    Pending p;
    p.type = Pending::Type::rampValue;
    p.at = at;
    p.origin = at;
    p.note = note;
    p.field = field;
    p.index = 0;
    // A count of intervals gives count plus one values, index 0 through count, each timed from
    // origin.
    p.count = total / rampIntervalMs;
    // Pan's 0..100 becomes -1..1, so 50 maps to 0; other fields become 0..1. emitDue maps pan back
    // to 0..1 when it emits.
    p.x0 = bipolar ? ramp.start / 50.0 - 1.0 : ramp.start / 100.0;
    p.x1 = bipolar ? ramp.end / 50.0 - 1.0 : ramp.end / 100.0;
    schedule (p);
}

//==============================================================================
void StepPlayer::schedule (const Pending& p) noexcept
{
    // When the array is full, the event is dropped without notice.
    if (numPending >= maxPending)
        return;
    // Sorted by time; equal times keep the order they were scheduled in.
    int i = numPending;
    while (i > 0 && pending[(size_t) (i - 1)].at > p.at)
    {
        pending[(size_t) i] = pending[(size_t) (i - 1)];
        --i;
    }
    pending[(size_t) i] = p;
    ++numPending;
}

void StepPlayer::emitDue (juce::int64 before) noexcept
{
    // Only events strictly before `before` come out, earliest first. The front is removed by
    // shifting the rest down.
    while (numPending > 0 && pending[0].at < before)
    {
        const Pending p = pending[0];
        for (int i = 1; i < numPending; ++i)
            pending[(size_t) (i - 1)] = pending[(size_t) i];
        --numPending;

        switch (p.type)
        {
            case Pending::Type::noteOn: noteOn (p.at, p.note, p.velocity); break;
            case Pending::Type::noteOff: noteOff (p.at, p.note); break;
            case Pending::Type::stop: stop (p.at); break;
            case Pending::Type::rampValue:
            {
                const double x = p.x0 + ((double) p.index / (double) p.count) * (p.x1 - p.x0);
                PlayerEvents::Event e;
                e.type = PlayerEvents::Type::shapeField;
                e.note = p.note;
                e.field = p.field;
                e.values[0] = (float) (p.field == PlayerEvents::panField ? (x + 1.0) * 0.5 : x);
                emit (e, p.at);
                if (p.index < p.count)
                {
                    Pending nextValue = p;
                    ++nextValue.index;
                    // The next value is timed from origin rather than from this value's sample, so
                    // rounding does not accumulate. If it still falls before `before`, it comes
                    // out in this same call.
                    nextValue.at = p.origin + msToSamples ((double) nextValue.index * rampIntervalMs);
                    schedule (nextValue);
                }
                break;
            }
        }
    }
}

void StepPlayer::noteOn (juce::int64 at, int note, float velocity) noexcept
{
    PlayerEvents::Event e;
    e.type = PlayerEvents::Type::noteOn;
    e.note = note;
    e.velocity = velocity;
    emit (e, at);
    // A repeated note on emits again but counts once, so numHeld counts distinct held notes.
    if (! held[(size_t) note])
    {
        held[(size_t) note] = true;
        ++numHeld;
    }

    const auto scope = noteFifo.write (1);
    // The slot records the latency shift only while the host grid runs. With a full FIFO, no slot
    // is written.
    scope.forEach ([&] (int index) { noteSlots[(size_t) index] = { at, true, note, velocity, hostGrid ? alignShift : 0 }; });
}

void StepPlayer::noteOff (juce::int64 at, int note) noexcept
{
    // Like a keyboard state: a note that is not held has nothing to end.
    if (! held[(size_t) note])
        return;
    PlayerEvents::Event e;
    e.type = PlayerEvents::Type::noteOff;
    e.note = note;
    emit (e, at);
    held[(size_t) note] = false;
    --numHeld;

    const auto scope = noteFifo.write (1);
    scope.forEach ([&] (int index) { noteSlots[(size_t) index] = { at, false, note, 0.0f, hostGrid ? alignShift : 0 }; });
}

void StepPlayer::allNotesOff (juce::int64 at) noexcept
{
    // Covers all 128 MIDI notes; noteOff skips any note not held, so only held notes emit.
    for (int n = 0; n < 128; ++n)
        noteOff (at, n);
    lastNote = -1;
}

void StepPlayer::emit (PlayerEvents::Event e, juce::int64 at) noexcept
{
    if (out == nullptr)
        return;
    // Events whose sample falls before this block come out at offset 0.
    e.offset = (int) juce::jmax ((juce::int64) 0, at - blockStart);
    out->add (e);
}

void StepPlayer::report (StepReport::Kind kind, int step, juce::int64 at) noexcept
{
    const auto scope = reportFifo.write (1);
    // With no room in the FIFO, the report is lost and counted.
    if (scope.blockSize1 + scope.blockSize2 < 1)
        ++reportsDropped;
    scope.forEach ([&] (int index) { reportSlots[(size_t) index] = { kind, step, currentBank, at }; });
}

void StepPlayer::publishFlags() noexcept
{
    playingFlag.store (playing, std::memory_order_relaxed);
    stepFlag.store (currentStep, std::memory_order_relaxed);
    bankFlag.store (currentBank, std::memory_order_relaxed);
    bankLoopFlag.store (bankLoopPosition, std::memory_order_relaxed);
    tempoFlag.store (tempo, std::memory_order_relaxed);
    hostGridFlag.store (hostGrid, std::memory_order_relaxed);

    // Silent only when stopped, with nothing pending and no note held.
    silent.store (! playing && numPending == 0 && numHeld == 0, std::memory_order_relaxed);
    // Last, so a reader that sees these counts sees the flags of the same block.
    reportsDroppedFlag.store (reportsDropped, std::memory_order_release);
    commandsTakenFlag.store (commandsTaken, std::memory_order_release);
}
