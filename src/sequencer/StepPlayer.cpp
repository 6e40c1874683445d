/*
 * Runs the step sequencer on the audio thread, one block per process() call. Each block takes the
 * newest pattern and the queued commands, picks a tempo from the host, the MIDI clock or the
 * pattern, and then walks the steps on one of three clocks: MIDI clock ticks, the host's grid, or
 * an exact internal grid. Triggering a step reports it, drives the count-in and recording phases,
 * passes recorded knob values on, emits the step's shape and ramps, and plans its notes and
 * echoes. emitDue flushes scheduled events before each new step and at block end. blockStart grows
 * by each block's length, so every time here is an absolute sample, not a block offset.
 */
#include "sequencer/StepPlayer.h"
#include "sequencer/StepEventPlanner.h"

#include <cmath>
#include <limits>

namespace
{
constexpr double minTempo = 20.0;
constexpr double maxTempo = 300.0;
// Count-in clicks fall on steps 0, 4, 8 and 12 of the count-in.
constexpr int countInClickEvery = 4;
// Both the count-in and the recording run for this many steps.
constexpr int recorderPhaseSteps = 16;
// A step this close to a whole sample lands on it rather than on the next one.
constexpr double gridEpsilon = 1.0e-6;

// Rejects NaN and infinity as well as values outside 20..300, so a pattern bpm of 310 falls back
// to 120.
bool validTempo (double bpm) { return std::isfinite (bpm) && bpm >= minTempo && bpm <= maxTempo; }

// Ramp fields are listed pan first; shape fields envelope first.
int shapeFieldOfRamp (int ramp) { return ramp == StepRamp::pan ? PlayerEvents::panField : ramp - 1; }
}

// Seeded from the device so probability transitions differ per run; seedRandom() can make them
// repeatable.
StepPlayer::StepPlayer() : random (std::random_device {}()) {}

void StepPlayer::prepare (double newSampleRate) noexcept
{
    // A rate of zero or below falls back to 44100.
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    // Whatever was scheduled was timed for the old rate; what still sounds is released at the
    // start of the next block (the voices may keep sounding when the rate did not change).
    numPending = 0;
    // The next non-empty block sends all notes off at its first sample.
    releaseHeld = true;
    anchorValid = false;
    lastGridStep = -1;
    gridValid = false;
    // Only playback decides silence here, because nothing is scheduled or held any more.
    silent.store (! playing, std::memory_order_relaxed);
}

bool StepPlayer::send (Command c) noexcept
{
    // A write of one item may land in the second region when the ring wraps, so the slot index is
    // taken from whichever region is non-empty.
    const auto scope = commandFifo.write (1);
    if (scope.blockSize1 + scope.blockSize2 < 1)
        return false;
    commandSlots[(size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)] = c;
    // Compared with commandsTakenFlag by hasCommandsWaiting().
    ++commandsSent;
    return true;
}

int StepPlayer::readNotes (PlayedNote* dest, int maxCount) noexcept
{
    // Reads at most maxCount and fewer when fewer are ready, so dest must hold maxCount entries.
    const auto scope = noteFifo.read (juce::jmin (maxCount, noteFifo.getNumReady()));
    int n = 0;
    scope.forEach ([&] (int index) { dest[n++] = noteSlots[(size_t) index]; });
    return n;
}

int StepPlayer::readReports (StepReport* dest, int maxCount) noexcept
{
    const auto scope = reportFifo.read (juce::jmin (maxCount, reportFifo.getNumReady()));
    int n = 0;
    scope.forEach ([&] (int index) { dest[n++] = reportSlots[(size_t) index]; });
    return n;
}

void StepPlayer::requestBank (int bank, int offset) noexcept
{
    // An out-of-range bank is ignored. The request waits until the next process() reads and clears
    // it.
    if (bank >= 0 && bank < numSeqBanks)
    {
        requestedBank = bank;
        requestedBankAt = juce::jmax (0, offset);
    }
}

void StepPlayer::requestStop (int offset) noexcept
{
    stopRequestAt = juce::jmax (0, offset);
}

//==============================================================================
void StepPlayer::process (const PlayerTiming& timing, PlayerEvents& events) noexcept
{
    // Points at the caller's events only for the length of this call; every return path clears it.
    out = &events;
    const int n = juce::jmax (0, timing.numSamples);
    // A non-positive rate from the host keeps the previous one.
    sampleRate = timing.sampleRate > 0.0 ? timing.sampleRate : sampleRate;

    takePattern();
    events.midiOutChannel = midiOutChannel;
    events.alignedBy = hostGrid ? alignShift : 0;
    // While stopped, a new pattern takes effect at once instead of at the next step.
    if (! playing && hasIncoming)
        applyIncoming();

    // An empty block has no sample to place anything on: commands and steps wait for the next.
    if (n == 0)
    {
        out = nullptr;
        publishFlags();
        return;
    }

    // A non-finite delay counts as 0.
    currentMidiDelay = std::isfinite (timing.midiDelayAmount) ? timing.midiDelayAmount : 0.0f;
    if (releaseHeld)
    {
        releaseHeld = false;
        allNotesOff (blockStart);
    }

    // The DAW tempo comes first when it is synced and valid, then a fresh MIDI clock tempo, then
    // the pattern's own bpm. For example, with both syncs off and a bpm of 0, the tempo is 120.
    if (pattern.dawSync && timing.hasHostTempo && validTempo (timing.hostBpm))
        tempo = timing.hostBpm;
    else if (pattern.midiSync && timing.midiClockBpmFresh && timing.midiClockBpm > 0.0)
        tempo = timing.midiClockBpm;
    else
        tempo = validTempo (pattern.bpm) ? pattern.bpm : 120.0;

    takeCommands (timing);

    if (pattern.seqMode)
    {
        // A bank request wins over a stop in the same block. The offset is clamped into the block,
        // so an offset of 600 in a 512-sample block acts at sample 511.
        if (requestedBank >= 0)
            handleBankRequest (juce::jmin (requestedBankAt, juce::jmax (0, n - 1)));
        else if (stopRequestAt >= 0 && playing)
            stop (blockStart + juce::jmin (stopRequestAt, juce::jmax (0, n - 1)));
    }
    // Cleared on every non-empty block, so requests made outside SEQ mode are dropped.
    requestedBank = -1;
    stopRequestAt = -1;

    followHostTransport (timing);

    if (pattern.midiSync)
        runMidiClock (timing);
    else if (hostGrid)
        runHostGrid (timing);
    else if (playing)
        runInternalGrid (timing);

    emitDue (blockStart + n);
    // Written again after the clocks ran, so that it carries the block's final values.
    events.alignedBy = hostGrid ? alignShift : 0;
    blockStart += n;
    out = nullptr;
    publishFlags();
}

void StepPlayer::takePattern() noexcept
{
    // Only the newest counts; it waits for the next step boundary.
    if (const auto* p = patterns.read())
    {
        incoming = *p;
        // Only the newest published pattern is kept. It waits in incoming until a step boundary,
        // or until the next block while stopped.
        hasIncoming = true;
        // Where the notes go out is not part of the pattern's timing: it changes at once.
        midiOutChannel = juce::isPositiveAndBelow (p->midiOutChannel, 17) ? p->midiOutChannel : 0;
    }
}

void StepPlayer::applyIncoming() noexcept
{
    pattern = incoming;
    hasIncoming = false;
    // The bank moves only when the bank selection counter changed, so other edits leave the
    // playing bank alone.
    if (pattern.bankSelection != appliedBankSelection)
    {
        appliedBankSelection = pattern.bankSelection;
        currentBank = juce::jlimit (0, numSeqBanks - 1, pattern.currentBank);
        if (playing)
            currentStep %= clampedLoopLength();
    }
}

void StepPlayer::takeCommands (const PlayerTiming&) noexcept
{
    // Drains every waiting command in order. The counter feeds commandsTakenFlag.
    const auto scope = commandFifo.read (commandFifo.getNumReady());
    scope.forEach ([this] (int index) {
        ++commandsTaken;
        switch (commandSlots[(size_t) index])
        {
            case Command::start:
                recorder = Recorder::idle;
                if (! playing)
                    start (blockStart, ! hostGrid);
                break;
            case Command::startCountIn:
                recorder = Recorder::countingIn;
                recorderSteps = 0;
                if (! playing)
                    start (blockStart, ! hostGrid);
                break;
            case Command::stop:
                if (playing)
                    stop (blockStart);
                break;
            case Command::cancelRecording:
                recorder = Recorder::idle;
                break;
        }
    });
}

void StepPlayer::handleBankRequest (int offset) noexcept
{
    const juce::int64 at = blockStart + offset;
    if (requestedBank != currentBank)
    {
        currentBank = requestedBank;
        if (playing)
            currentStep %= clampedLoopLength();
    }
    if (playing)
    {
        // The next clock step plays index 1 (or 0 with a one-step loop).
        currentStep = 0;
        previousStep = -1;
        report (StepReport::Kind::step, -1, at);
    }
    else
    {
        // A bank request while stopped starts playback at the note's sample, with no recording.
        recorder = Recorder::idle;
        start (at, ! hostGrid);
    }
}

void StepPlayer::runInternalGrid (const PlayerTiming& timing) noexcept
{
    const juce::int64 end = blockStart + juce::jmax (0, timing.numSamples);
    if (! anchorValid)
    {
        // After a stop or a prepare, the grid restarts at the first sample of the block.
        anchor.reset ((double) blockStart);
        anchorValid = true;
    }

    while (playing)
    {
        // The epsilon keeps rounding noise from pushing a step to the next sample: 1000.0000004
        // lands on 1000, not 1001.
        const auto at = (juce::int64) std::ceil (anchor.next() - gridEpsilon);
        if (at >= end)
            break;
        // Scheduled events before the step go out first. A scheduled stop can end playback here.
        emitDue (at);
        if (! playing)
            break;
        // Step length in samples is 60 / tempo × divisionFactor × sampleRate. A tempo change
        // re-origins the grid at the next step rather than moving steps already passed.
        anchor.advance (60.0 / tempo * StepTiming::divisionFactor (pattern.noteDivision) * sampleRate);
        advance (at);
    }
}

void StepPlayer::runMidiClock (const PlayerTiming& timing) noexcept
{
    const int ticksPerStep = StepTiming::clockTicksPerStep (pattern.noteDivision);
    int t = 0;
    // Ticks beyond the array's capacity are ignored.
    const int numTicks = juce::jmin (timing.numClockTicks, PlayerTiming::maxClockTicks);

    auto handleStartStop = [&] (int before) {
        // Only one Start per block is acted on, and only a Start at or before the current tick's
        // offset counts before that tick.
        if (timing.midiStartAt >= 0 && timing.midiStartAt < before && ! clockStartPending)
        {
            clockStartPending = true;
            if (! playing)
            {
                // A MIDI Start waits for the clock: no step now.
                start (blockStart + timing.midiStartAt, false);
            }
        }
        if (timing.midiStopAt >= 0 && timing.midiStopAt < before && playing)
            stop (blockStart + timing.midiStopAt);
    };

    clockStartPending = false;
    for (; t < numTicks; ++t)
    {
        const int offset = timing.clockTicks[(size_t) t];
        // Passing offset + 1 lets a Start or Stop at the same sample as this tick take effect
        // before the tick is counted.
        handleStartStop (offset + 1);
        if (! playing)
            continue;
        // A step falls on every ticksPerStep-th tick counted while playing.
        if (++clockTicks >= ticksPerStep)
        {
            clockTicks = 0;
            const juce::int64 at = blockStart + offset;
            emitDue (at);
            if (playing)
                advance (at);
        }
    }
    // Handles a Start or Stop that comes after the block's last tick.
    handleStartStop (std::numeric_limits<int>::max());
}

//==============================================================================
void StepPlayer::start (juce::int64 at, bool triggerNow) noexcept
{
    // A waiting pattern is applied first, so the start uses its bank loop and division.
    if (hasIncoming)
        applyIncoming();
    playing = true;
    currentStep = 0;
    previousStep = -1;
    clockTicks = 0;
    lastGridStep = -1;
    joinPending = true;
    if (pattern.bankLoopEnabled)
        resetBankLoopStart();
    report (StepReport::Kind::started, 0, at);

    anchor.reset ((double) at);
    anchorValid = true;
    // Plays step 0 now and moves the grid one step ahead, so the internal grid's next step falls
    // one step length later.
    if (triggerNow)
    {
        anchor.advance (60.0 / tempo * StepTiming::divisionFactor (pattern.noteDivision) * sampleRate);
        trigger (0, at);
    }
}

void StepPlayer::stop (juce::int64 at) noexcept
{
    // Drops everything scheduled, including note-offs; allNotesOff then releases held notes at the
    // stop sample.
    numPending = 0;
    playing = false;
    previousStep = -1;
    recorder = Recorder::idle;
    anchorValid = false;
    allNotesOff (at);
    report (StepReport::Kind::stopped, currentStep, at);
}

void StepPlayer::resetBankLoopStart() noexcept
{
    pattern.bankLoopStartBank = juce::jlimit (0, numSeqBanks - 1, pattern.bankLoopStartBank);
    // A bank loop always spans at least 2 banks.
    pattern.bankLoopNumBanks = juce::jlimit (2, numSeqBanks, pattern.bankLoopNumBanks);
    bankLoopPosition = 0;
    currentBank = pattern.bankLoopStartBank;
}

int StepPlayer::loopLengthOf (int bank) const noexcept
{
    // Both the bank index and the loop length are clamped, so the length is 1..numSeqSteps.
    return juce::jlimit (1, numSeqSteps, pattern.loopLengths[(size_t) juce::jlimit (0, numSeqBanks - 1, bank)]);
}

bool StepPlayer::autoAdvanceDue() noexcept
{
    // A failed probability draw leaves the counter growing, so every later loop end tries again.
    if (loopsSinceAdvance < pattern.autoAdvanceInterval)
        return false;
    if (! pattern.transitionByProbability)
        return true;
    // Scales the top 24 bits of a 32-bit draw into [0, 1). A probability of 0.25 passes about one
    // time in four.
    const float u = (float) (random() >> 8) * (1.0f / 16777216.0f);
    return pattern.transitionProbability > u;
}

void StepPlayer::advance (juce::int64 at) noexcept
{
    // Edits take effect at a step boundary.
    if (hasIncoming)
        applyIncoming();

    if (pattern.bankLoopEnabled)
    {
        const int start = juce::jlimit (0, numSeqBanks - 1, pattern.bankLoopStartBank);
        const int banksInLoop = juce::jlimit (2, numSeqBanks, pattern.bankLoopNumBanks);
        // The position counts through every step slot of every bank in the loop. Each bank gets
        // numSeqSteps slots, and a shorter loop repeats inside its slot.
        bankLoopPosition = (bankLoopPosition + 1) % (numSeqSteps * banksInLoop);
        currentBank = (bankLoopPosition / numSeqSteps + start) % numSeqBanks;
        currentStep = (bankLoopPosition % numSeqSteps) % loopLengthOf (currentBank);
    }
    else
    {
        const int next = (currentStep + 1) % clampedLoopLength();
        // A wrap to 0 counts one loop. With an interval of 2, the second wrap moves on to the next
        // bank.
        if (next == 0 && pattern.autoAdvanceInterval > 0)
        {
            ++loopsSinceAdvance;
            if (autoAdvanceDue())
            {
                loopsSinceAdvance = 0;
                currentBank = (currentBank + 1) % numSeqBanks;
            }
        }
        currentStep = next;
    }

    trigger (currentStep, at);
}

void StepPlayer::jumpTo (juce::int64 gridStep, juce::int64 at) noexcept
{
    if (hasIncoming)
        applyIncoming();

    if (pattern.bankLoopEnabled)
    {
        const int start = juce::jlimit (0, numSeqBanks - 1, pattern.bankLoopStartBank);
        const int banksInLoop = juce::jlimit (2, numSeqBanks, pattern.bankLoopNumBanks);
        // The same mapping as advance(), taken from an absolute grid step: with a loop of 8, grid
        // step 19 plays step 3.
        bankLoopPosition = (int) (gridStep % (numSeqSteps * banksInLoop));
        currentBank = (bankLoopPosition / numSeqSteps + start) % numSeqBanks;
        currentStep = (bankLoopPosition % numSeqSteps) % loopLengthOf (currentBank);
    }
    else
    {
        currentStep = (int) (gridStep % clampedLoopLength());
    }

    trigger (currentStep, at);
}

void StepPlayer::trigger (int a, juce::int64 at) noexcept
{
    lastStepAt = at;
    // During the count-in a step plays no notes and only clicks and reports. After the last
    // count-in step, recording starts from step 0.
    if (recorder == Recorder::countingIn)
    {
        if (recorderSteps % countInClickEvery == 0)
            emit ({ PlayerEvents::Type::click }, at);
        previousStep = a;
        if (++recorderSteps >= recorderPhaseSteps)
        {
            recorder = Recorder::recording;
            recorderSteps = 0;
            currentStep = 0;
            report (StepReport::Kind::countInFinished, a, at);
        }
        else
        {
            report (StepReport::Kind::countIn, a, at);
        }
        return;
    }

    bool recordingEnds = false;
    if (recorder == Recorder::recording)
    {
        report (StepReport::Kind::recorded, a, at);
        // After the last recorded step, a stop is scheduled recordingStopDelayMs later and the
        // recording is reported as finished.
        if (++recorderSteps >= recorderPhaseSteps)
        {
            recorder = Recorder::idle;
            recorderSteps = 0;
            recordingEnds = true;
        }
    }
    else
    {
        report (StepReport::Kind::step, a, at);
    }

    const auto& steps = pattern.banks[(size_t) currentBank];
    // An invalid index is still reported, but nothing else happens for it.
    if (! isValidStep (a))
        return;
    const auto& s = steps[(size_t) a];

    // The automation layer moves the knobs: recorded values, then the step sound.
    if (! pattern.soundCaptureOn && recorder == Recorder::idle && ! recordingEnds)
        for (int w = 0; w < juce::jmin (s.numWrites, PlayerStep::maxWrites); ++w)
            if (out != nullptr && out->numWrites < PlayerEvents::writeCapacity)
                out->writes[(size_t) out->numWrites++] = s.writes[(size_t) w];

    const bool barStarts = pattern.bankLoopEnabled ? bankLoopPosition == 0 : a == 0;
    // The cut happens only when a step played before, so the first step after a start cuts
    // nothing.
    if (pattern.noteCutOnLoopEnd && previousStep >= 0 && barStarts)
        allNotesOff (at);
    if (pattern.noteCutOnStep && lastNote >= 0)
    {
        noteOff (at, lastNote);
        lastNote = -1;
    }
    previousStep = a;

    if (recordingEnds)
    {
        Pending p;
        p.type = Pending::Type::stop;
        p.at = at + msToSamples (recordingStopDelayMs);
        schedule (p);
        report (StepReport::Kind::recordingFinished, a, at);
    }

    // An inactive step ends here, after its reports and note cuts.
    if (! s.active)
        return;

    const double sixteenth = StepTiming::sixteenthMs (tempo);
    const int distance = juce::jmax (1, distanceToNext (a, StepBehaviour::skip));
    // Ramps run over the steps until distanceToNext's next step, at least one, counted in
    // sixteenths. A distance of 2 with a 125 ms sixteenth gives 250 ms.
    const int span = (int) (distance * sixteenth);

    // The step's own shape for its notes: envelope and pan, a ramp's start where one runs.
    PlayerEvents::Event shape;
    shape.type = PlayerEvents::Type::shape;
    shape.note = s.note;
    for (int e = 0; e < 4; ++e)
        shape.values[(size_t) e] = (float) juce::jlimit (0, 100, s.envelope[(size_t) e]) / 100.0f;
    // Pan goes from -1..1 to 0..1, so -0.5 becomes 0.25. Envelope values go from 0..100 to 0..1.
    shape.values[PlayerEvents::panField] = (juce::jlimit (-1.0f, 1.0f, s.pan) + 1.0f) * 0.5f;
    emit (shape, at);

    for (int r = 0; r < StepRamp::count; ++r)
        if (s.ramps[(size_t) r].enabled)
            planRamp (s.ramps[(size_t) r], shapeFieldOfRamp (r), s.note, at, span);

    // A skip step does not become the last note and gets no echoes, but planNotes still sees it.
    if (s.behaviour != StepBehaviour::skip)
        lastNote = s.note;

    planNotes (s, a, at, sixteenth);

    if (s.behaviour != StepBehaviour::skip)
        planEchoes (s.note, (float) s.velocity / 100.0f, at, sixteenth);
}

