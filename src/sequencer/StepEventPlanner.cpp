/*
 * Turns one triggered sequencer step into a list of timed note and parameter events, in
 * milliseconds after the trigger. StepTiming supplies the clock arithmetic from bpm and division.
 * planStep appends its events in this order: pan and envelope values at time 0, then ramps across
 * the gap to the next non-skip step, then the step's notes by behaviour, then delay echoes. Events
 * are appended group by group and are not sorted by time, so the caller must schedule by timeMs.
 */
#include "sequencer/StepEventPlanner.h"
#include <cmath>

namespace
{
constexpr double gateFraction = 0.8;
constexpr double shiftFraction = 1.0 / 3.0;       // swing delay, in sixteenths
constexpr double stutterGateFraction = 0.7;
constexpr int maxStutterRepeats = 16;
constexpr int maxStepVelocity = 127;
constexpr int snagReleaseLeadMs = 5;              // a held note ends this much before the next step
constexpr double echoSpacingFraction = 0.5;       // of a sixteenth
constexpr float echoThreshold = 0.1f;             // midiDelay at or below this: no echoes
constexpr int maxEchoes = 6;
constexpr double echoDecay = 0.65;
constexpr double echoMinVelocity = 0.02;
constexpr int echoMinGateMs = 10;
constexpr int rampIntervalMs = 15;

// Quarter notes per step for each division. The triplet entries fit three or six steps into one
// quarter.
const std::array<double, StepTiming::numDivisions> factors { 1.0, 0.5, 0.25, 0.125, 1.0 / 3.0, 1.0 / 6.0 };
// MIDI clocks per step at 24 per quarter, which is 24 times the factor: 1/16 gives 6 and 1/8T
// gives 8.
const std::array<int, StepTiming::numDivisions> ticksPerStep { 24, 12, 6, 3, 8, 4 };
const std::array<int, StepTiming::numDivisions> stepsPerQuarterNote { 1, 2, 4, 8, 3, 6 };
const std::array<const char*, StepTiming::numDivisions> divisionNames { "1/4", "1/8", "1/16", "1/32", "1/8T", "1/16T" };

// Out-of-range divisions clamp to the nearest entry, so -1 reads as 1/4 and 9 reads as 1/16T.
size_t divisionSlot (int division) { return (size_t) juce::jlimit (0, StepTiming::numDivisions - 1, division); }

void addNote (std::vector<StepEvent>& out, int onMs, int lengthMs, int note, float velocity)
{
    StepEvent on;
    on.timeMs = onMs;
    on.type = StepEvent::Type::noteOn;
    on.note = note;
    on.velocity = velocity;
    out.push_back (on);

    // The note-off carries no velocity and lands lengthMs after its note-on.
    StepEvent off;
    off.timeMs = onMs + lengthMs;
    off.type = StepEvent::Type::noteOff;
    off.note = note;
    out.push_back (off);
}

void addParameter (std::vector<StepEvent>& out, int timeMs, const juce::String& id, float value)
{
    StepEvent e;
    e.timeMs = timeMs;
    e.type = StepEvent::Type::parameter;
    e.parameterId = id;
    e.value = value;
    out.push_back (e);
}
}

namespace StepTiming
{
double divisionFactor (int division) { return factors[divisionSlot (division)]; }

int stepIntervalMs (double bpm, int division)
{
    // The negated test also catches NaN, which a plain bpm <= 0 check would let through.
    if (! (bpm > 0.0))
        return 1;
    // At 120 bpm and 1/16, 60000 / 120 x 0.25 = 125 ms. The floor of 1 stops a very high bpm from
    // giving a zero interval.
    return juce::jmax (1, (int) (60000.0 / bpm * divisionFactor (division)));
}

int clockTicksPerStep (int division) { return ticksPerStep[divisionSlot (division)]; }
int stepsPerQuarter (int division) { return stepsPerQuarterNote[divisionSlot (division)]; }
// At 120 bpm a sixteenth is 125 ms and the gate is 100 ms; a non-positive bpm gives 0 for both.
double sixteenthMs (double bpm) { return bpm > 0.0 ? 15000.0 / bpm : 0.0; }
int gateMs (double bpm) { return (int) (sixteenthMs (bpm) * gateFraction); }
const char* divisionName (int division) { return divisionNames[divisionSlot (division)]; }
}

namespace StepEventPlanner
{
int distanceToNext (const std::array<SeqStep, numSeqSteps>& pads, int stepIndex, int excludedBehaviour)
{
    // d runs 1..16 and wraps, so d = 16 looks at the step itself.
    for (int d = 1; d <= numSeqSteps; ++d)
    {
        const auto& s = pads[(size_t) ((stepIndex + d) % numSeqSteps)];
        if (s.active && s.behaviour != excludedBehaviour)
            return d;
    }
    return 0;
}

void appendNotes (std::vector<StepEvent>& out, const std::array<SeqStep, numSeqSteps>& pads, int stepIndex,
                  double bpm)
{
    const auto& step = pads[(size_t) stepIndex];
    const int n = step.soundingNote();
    // Steps can come from files: keep a damaged velocity or repeat count from flooding the clock.
    const float v = (float) juce::jlimit (0, maxStepVelocity, step.velocity) / 100.0f;
    const double s = StepTiming::sixteenthMs (bpm);
    const int gate = StepTiming::gateMs (bpm);

    switch (step.behaviour)
    {
        case StepBehaviour::normal:
        case StepBehaviour::algo:
            addNote (out, 0, gate, n, v);
            break;

        case StepBehaviour::shift:
            // Shift delays the note by a third of a sixteenth and gives it half the gate. At 120
            // bpm it starts at 41 ms and lasts 50 ms.
            addNote (out, (int) (s * shiftFraction), gate / 2, n, v);
            break;

        case StepBehaviour::stutter:
        {
            const int k = std::min (step.stutterCount, maxStutterRepeats);
            if (k < 1)
                break;
            // Four repeats at 120 bpm split 125 ms into 31 ms slots, giving notes at 0, 31, 62 and
            // 93 ms that each sound for 21 ms. A count below 1 plays nothing.
            const int w = (int) (s / k);
            for (int i = 0; i < k; ++i)
                addNote (out, w * i, (int) (w * stutterGateFraction), n, v);
            break;
        }

        case StepBehaviour::snag:
        {
            // Snag holds until 5 ms before the next active step that is not itself a snag. With
            // that step three away at 120 bpm, the note lasts 375 - 5 = 370 ms. When there is no
            // such step, j is 0 and the plain gate is used.
            const int j = distanceToNext (pads, stepIndex, StepBehaviour::snag);
            const int hold = j > 0 ? (int) (j * s) - snagReleaseLeadMs : gate;
            addNote (out, 0, hold, n, v);
            break;
        }

        default:   // Skip, or a value only damaged data can hold
            break;
    }
}

void appendEchoes (std::vector<StepEvent>& out, int note, float velocity, double bpm, float midiDelayAmount)
{
    // midiDelayAmount is read on a 0..100 scale. A value of 50 gives (int) (0.5 x 6) = 3 echoes,
    // and the clamp keeps the count between one and six once the amount passes the threshold.
    if (midiDelayAmount <= echoThreshold)
        return;

    const double s = StepTiming::sixteenthMs (bpm);
    const int spacing = (int) (s * echoSpacingFraction);
    const int count = juce::jlimit (1, maxEchoes, (int) (midiDelayAmount / 100.0f * (float) maxEchoes));
    // Echo notes last half the gate but never less than 10 ms, and sit half a sixteenth apart (62
    // ms at 120 bpm).
    const int echoGate = juce::jmax (echoMinGateMs, StepTiming::gateMs (bpm) / 2);

    for (int k = 1; k <= count; ++k)
    {
        // Each echo is 0.65 times the previous one, so velocity 1.0 gives 0.65, 0.42, 0.27 and so
        // on. The loop stops at the first echo below 0.02.
        const double vk = std::pow (echoDecay, k) * (double) velocity;
        if (vk < echoMinVelocity)
            break;
        addNote (out, k * spacing, echoGate, note, (float) vk);
    }
}

void appendRamp (std::vector<StepEvent>& out, const OverTimeRamp& ramp, const juce::String& parameterId,
                 bool bipolar, int spanMs)
{
    // A 250 ms span with duration 0.5 gives 125 ms, so c = 8 and nine values go out at 0, 15 ..
    // 120 ms. Totals under 15 ms write nothing.
    const int total = (int) ((double) spanMs * (double) ramp.duration);
    if (total < rampIntervalMs)
        return;

    const int c = total / rampIntervalMs;
    // Ramp ends are percentages 0..100. Bipolar ones are mapped to -1..1 for interpolation and
    // back to 0..1 when written.
    const double x0 = bipolar ? ramp.start / 50.0 - 1.0 : ramp.start / 100.0;
    const double x1 = bipolar ? ramp.end / 50.0 - 1.0 : ramp.end / 100.0;

    for (int i = 0; i <= c; ++i)
    {
        // Steps linearly from x0 at i = 0 to exactly x1 at i = c.
        const double x = x0 + ((double) i / (double) c) * (x1 - x0);
        addParameter (out, i * rampIntervalMs, parameterId, (float) (bipolar ? (x + 1.0) * 0.5 : x));
    }
}

std::vector<StepEvent> planStep (const std::array<SeqStep, numSeqSteps>& pads, int stepIndex, double bpm,
                                 float midiDelayAmount)
{
    std::vector<StepEvent> out;
    // An invalid index or an inactive pad returns an empty list.
    if (! isValidStep (stepIndex) || ! pads[(size_t) stepIndex].active)
        return out;

    const auto& step = pads[(size_t) stepIndex];
    const double s = StepTiming::sixteenthMs (bpm);

    // Pan in -1..1 is written normalised, so -1 gives 0 and centre gives 0.5.
    addParameter (out, 0, SeqParamIds::modPan, (step.pan + 1.0f) * 0.5f);

    // Ramps span the gap to the next active non-skip step, and the floor keeps that gap at least
    // one step. A lone non-skip step finds itself at d = 16 and ramps over a full bar of steps.
    const int distance = juce::jmax (1, distanceToNext (pads, stepIndex, StepBehaviour::skip));

    const std::array<const juce::String*, 4> envelopeIds { &SeqParamIds::ampAttack, &SeqParamIds::ampDecay,
                                                           &SeqParamIds::ampSustain, &SeqParamIds::ampRelease };
    const std::array<int, 4> envelopeValues { step.attack, step.decay, step.sustain, step.release };
    // Ramp slots after the first belong to attack, decay, sustain and release, in that order. A
    // fixed envelope value is written only when its ramp is off, since an enabled ramp writes that
    // parameter itself.
    for (size_t e = 0; e < 4; ++e)
        if (! step.ramps[e + 1].enabled)
            addParameter (out, 0, *envelopeIds[e], (float) envelopeValues[e] / 100.0f);

    // With the next step two away at 120 bpm, the span is 250 ms before each ramp's duration
    // fraction is applied.
    const int span = (int) (distance * s);
    for (int r = 0; r < StepRamp::count; ++r)
    {
        const auto& ramp = step.ramps[(size_t) r];
        if (! ramp.enabled)
            continue;
        if (r == StepRamp::pan)
            appendRamp (out, ramp, SeqParamIds::modPan, true, span);
        else
            appendRamp (out, ramp, *envelopeIds[(size_t) r - 1], false, span);
    }

    appendNotes (out, pads, stepIndex, bpm);

    // Skip steps send no notes and no echoes, though their pan and envelope values above still go
    // out.
    if (step.behaviour != StepBehaviour::skip)
        appendEchoes (out, step.soundingNote(), (float) step.velocity / 100.0f, bpm, midiDelayAmount);

    return out;
}
}
