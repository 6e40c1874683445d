/*
 * Keeps the sequencer's editable state (pads holding the current bank's live steps, four banks, an
 * FX mirror with two sets of per-bank FX snapshots, and transport and sync settings) and keeps it
 * in step with the host. Edits call notify, which schedules one delayed push of every stored field
 * into the host's SequencerState under its lock and publishes a fresh pattern to the player. A
 * restore runs the other way: refreshFromSequencerState copies the processor's fields in and
 * reloads the current bank. With a StepPlayer the periodic timer only polls and follows the
 * player; without one the timer advances steps itself and schedules their note and parameter
 * events through callAfterDelay. Pads must be committed to their bank before any bank switch or
 * push, because only the pads hold the latest edits.
 */
#include "sequencer/SequencerModel.h"
#include <cmath>

namespace
{
// Host tempo must differ by more than 0.1 BPM before it is taken over; a MIDI clock tempo is
// measured from ticks and wobbles, so it needs a wider 0.5 BPM band.
constexpr double dawBpmTolerance = 0.1;
constexpr double midiBpmTolerance = 0.5;

int clampLoopLength (int length) { return juce::jlimit (1, numSeqSteps, length); }
int clampBank (int bank) { return juce::jlimit (0, numSeqBanks - 1, bank); }
// A bank loop spans at least two banks and at most all of them: 1 becomes 2, 7 becomes 4.
int clampNumLoopBanks (int n) { return juce::jlimit (2, numSeqBanks, n); }

// Changes that the processor's copy (and so a saved session) must follow.
constexpr int sessionChanges = SequencerModel::padsChanged | SequencerModel::bankChanged
                             | SequencerModel::transportChanged | SequencerModel::settingsChanged
                             | SequencerModel::fxChanged | SequencerModel::automationChanged;
}

SequencerModel::SequencerModel (SequencerHost& h, SequencerClock& c) : host (h), clock (c)
{
    // Pad sounds keep these defaults; loading a bank below replaces only the pattern fields and
    // recorded values.
    pads.fill (SeqStep::padDefaults());
    playLook = { "PLAY", playIdleColour };
    player = host.getStepPlayer();

    // The callback is attached before the timer starts, so the first tick already reaches
    // timerTick.
    clock.setTimerCallback ([this] { timerTick(); });
    refreshFromSequencerState();
    // The model has just read the current copy, so a pending "replaced" flag is taken and dropped;
    // otherwise the first push or tick would reload the same state again.
    host.takeStateReplaced();
    quietSinceMs = clock.nowMs();
    clock.startTimer (idleTimerMs);
}

SequencerModel::~SequencerModel()
{
    // Edits of the last moments still reach the session.
    flushSessionPush (false);

    // Bumping the generation and then resetting aliveToken makes every step event, delayed push
    // and recording stop still queued on the clock find itself stale and return without touching
    // this object.
    ++runGeneration;
    playing = false;
    // Hands note input back without changing the mode the session stores, since no editor will
    // clock the sequencer any more.
    host.releaseNoteInput();
    allSequencerNotesOff();
    clock.stopTimer();
    clock.setTimerCallback (nullptr);
    aliveToken.reset();
}

void SequencerModel::seedRandom (std::uint32_t seed)
{
    tools.seed (seed);
    // Both generators follow one seed so runs repeat; the transition generator gets a value
    // derived from it so its draws differ from those of tools.
    transitionRandom.setSeed (seed ^ 0x5eedu);
}

void SequencerModel::notify (int changes)
{
    // The counter lets paceIdlePoll see that something changed since its last poll.
    ++notifications;
    // A reload already equals the store, so its session-type flags must not schedule a push that
    // would only write the same state back.
    if ((changes & sessionChanges) != 0 && (changes & stateReloaded) == 0)
        scheduleSessionPush();
    // Everything but the highlight can change what the player plays. A reload publishes once,
    // when it is whole: a half-loaded pattern would play if the host's audio took it meanwhile.
    if ((changes & ~(highlightChanged | historyChanged)) != 0 && ! takingRestore)
        publishToPlayer();
    listeners.call ([this, changes] (Listener& l) { l.sequencerModelChanged (*this, changes); });
}

//==============================================================================
void SequencerModel::commitPadsToBank()
{
    // currentBank is -1 while reloadBank forces a reload; there are then no pads worth keeping.
    if (! isValidBank (currentBank))
        return;

    currentLoopLength = clampLoopLength (currentLoopLength);
    auto& bank = banks[(size_t) currentBank];
    bank.loopLength = currentLoopLength;
    for (size_t i = 0; i < pads.size(); ++i)
    {
        bank.steps[i].copyPatternFrom (pads[i]);
        // Recorded values go with the pattern; step sounds stay on the pads and are not written
        // into the bank.
        bank.steps[i].recordedValues = pads[i].recordedValues;
    }
}

void SequencerModel::loadBankIntoPads (int bank)
{
    if (! isValidBank (bank))
        return;

    const auto& source = banks[(size_t) bank];
    currentLoopLength = clampLoopLength (source.loopLength);
    // A shorter loop would leave a playing step outside it, so it wraps: step 12 with a new length
    // of 8 becomes step 4.
    if (playing && currentStep >= currentLoopLength)
        currentStep %= currentLoopLength;

    // Step sounds stay on the pads; only the automation banks swap them.
    for (size_t i = 0; i < pads.size(); ++i)
    {
        pads[i].copyPatternFrom (source.steps[i]);
        pads[i].recordedValues = source.steps[i].recordedValues;
    }
    notify (padsChanged);
}

void SequencerModel::switchToBank (int bank)
{
    if (! isValidBank (bank) || bank == currentBank)
        return;
    // Switches made while following the player's own bank change leave the count alone, so it
    // grows only with the choices the model makes.
    if (! followingPlayer)
        ++bankSelection;

    // The outgoing bank keeps its edits and its FX mirror before the incoming bank's pads and FX
    // snapshot replace them.
    if (isValidBank (currentBank))
    {
        commitPadsToBank();
        storeFxBankSnapshot (activeFxSet, currentBank);
    }

    currentBank = bank;
    loadBankIntoPads (bank);
    loadFxBankSnapshot (activeFxSet, bank);
    notify (bankChanged);
}

// Replaces a stored bank; only when it is the current bank do the pads reload and listeners hear
// of it.
void SequencerModel::setBank (int bank, const SeqBank& contents)
{
    if (! isValidBank (bank))
        return;
    banks[(size_t) bank] = contents;
    banks[(size_t) bank].loopLength = clampLoopLength (contents.loopLength);
    if (bank == currentBank)
        loadBankIntoPads (bank);
}

void SequencerModel::applySettings (const SequencerStateFields& s)
{
    // Old values are kept to tell which derived state needs refreshing once the new fields are in.
    const double oldBpm = bpm;
    const int oldDivision = noteDivision;
    const int oldKey = keyLock.key;
    const int oldScale = keyLock.scale;

    for (size_t b = 0; b < banks.size(); ++b)
        banks[b].loopLength = clampLoopLength (s.bankLoopLengths[b]);

    // Damaged saved state must not give a tempo that stalls the clock or an index past a table.
    bpm = juce::jlimit (minBpm, maxBpm, std::isfinite (s.bpm) ? s.bpm : 120.0);
    bpmText = juce::String (bpm, 1);
    noteDivision = juce::jlimit (0, StepTiming::numDivisions - 1, s.noteDivision);
    keyLock.enabled = s.keyLockEnabled;
    keyLock.key = juce::jlimit (0, Scales::numKeys - 1, s.selectedKey);
    keyLock.scale = juce::jlimit (0, Scales::numScales - 1, s.selectedScale);
    noteCutOnStep = s.noteCutOnStep;
    noteCutOnLoopEnd = s.noteCutOnLoopEnd;
    bankLoopEnabled = s.bankLoopEnabled;
    bankLoopStartBank = clampBank (s.bankLoopStartBank);
    bankLoopNumBanks = clampNumLoopBanks (s.bankLoopNumBanks);
    // A loaded bank loop always starts again from its first bank's first step.
    bankLoopPosition = 0;

    if (keyLock.key != oldKey || keyLock.scale != oldScale)
        updateKeyScaleText();
    // A running clock takes a loaded tempo or division at once, like the gates and echoes do.
    if (playing && (bpm != oldBpm || noteDivision != oldDivision))
        restartStepTimer();

    notify (transportChanged | settingsChanged);
}

void SequencerModel::reloadBank (int bank)
{
    if (! isValidBank (bank))
        return;
    // Setting -1 gets past switchToBank's same-bank check and skips its commit, so stale pads
    // cannot overwrite the bank just loaded.
    currentBank = -1;
    switchToBank (bank);
}

SequencerStateFields SequencerModel::storedFields() const
{
    SequencerStateFields f;
    // currentBank may be -1 in the middle of a reload; the store then names bank 0.
    const int bank = clampBank (currentBank);
    f.currentBank = bank;
    for (int b = 0; b < numSeqBanks; ++b)
        f.bankLoopLengths[(size_t) b] = clampLoopLength (banks[(size_t) b].loopLength);
    // The live loop length wins over the bank's entry, which is updated only when pads are
    // committed.
    if (isValidBank (currentBank))
        f.bankLoopLengths[(size_t) bank] = clampLoopLength (currentLoopLength);
    f.loopLength = f.bankLoopLengths[(size_t) bank];

    f.bpm = bpm;
    f.noteDivision = noteDivision;
    f.keyLockEnabled = keyLock.enabled;
    f.selectedKey = keyLock.key;
    f.selectedScale = keyLock.scale;
    f.noteCutOnStep = noteCutOnStep;
    f.noteCutOnLoopEnd = noteCutOnLoopEnd;
    f.bankLoopEnabled = bankLoopEnabled;
    f.bankLoopStartBank = clampBank (bankLoopStartBank);
    f.bankLoopNumBanks = clampNumLoopBanks (bankLoopNumBanks);
    f.noteInputMode = host.getNoteInputMode();
    f.dawSync = dawSync;
    f.alignWithHostLatency = alignWithHostLatency;
    f.midiOut = midiOutOn;
    f.midiOutChannel = midiOutChannel;

    // Banks are copied as they stand, so callers commit the pads first or the current bank's
    // latest edits are missing.
    for (size_t b = 0; b < banks.size(); ++b)
        for (size_t i = 0; i < pads.size(); ++i)
            f.banks[b][i] = banks[b].steps[i];

    f.fxBankSnapshots = fxSets;
    // The active set's slot for the current bank takes the live mirror rather than its last stored
    // snapshot.
    if (isValidBank (currentBank))
        f.fxBankSnapshots[(size_t) activeFxSet][(size_t) currentBank] = fxMirror;
    f.activeFxSet = activeFxSet;

    f.automationBanks = automation.banksWithPads (pads);
    f.currentAutomationBank = automation.getCurrentAutomationBank();

    f.autoAdvanceInterval = autoAdvanceInterval;
    f.transitionByProbability = transitionMode == transitionProbability;
    f.transitionProbability = transitionProbabilityValue;
    f.midiSync = midiSync;
    f.timeSignature = timeSignature;
    return f;
}

void SequencerModel::pushSequencerState()
{
    // Keeps the local FX sets current as well, not only the copy storedFields hands over.
    if (isValidBank (currentBank))
        storeFxBankSnapshot (activeFxSet, currentBank);
    auto fields = storedFields();

    auto& state = host.getSequencerState();
    // Assigning the fields and setting the FX snapshot happen under one lock, as the host
    // requires; a nested lock taken from flushSessionPush is fine because a JUCE CriticalSection
    // is re-entrant.
    const juce::ScopedLock sl (state.lock);
    // The stored input mode changes only through the host (a choice, a restore).
    fields.noteInputMode = state.noteInputMode;
    state.assignFields (fields);
    host.setFxSnapshot (fxMirror);
}

void SequencerModel::refreshFromSequencerState()
{
    SequencerStateFields s;
    FxBankSnapshot processorFx;
    {
        // Fields are copied under the lock and applied after it is released, so none of the
        // notifications below run while the processor's copy is locked.
        auto& state = host.getSequencerState();
        const juce::ScopedLock sl (state.lock);
        s = state.copyFields();
        processorFx = host.getFxSnapshot();
    }

    // The stored input mode takes effect now that an editor clocks the sequencer.
    const int storedMode = s.noteInputMode == SequencerHost::seqMode ? SequencerHost::seqMode : SequencerHost::freeMode;
    if (host.getNoteInputMode() != storedMode)
        host.setNoteInputMode (storedMode);
    if (host.getNoteInputMode() == SequencerHost::freeMode && playing)
        stopSequencer();

    applySettings (s);
    dawSync = s.dawSync;
    // DAW sync and MIDI sync exclude each other; when both are stored, DAW sync wins.
    setMidiSyncFlag (s.midiSync && ! dawSync);
    alignWithHostLatency = s.alignWithHostLatency;
    midiOutOn = s.midiOut;
    midiOutChannel = juce::jlimit (1, maxMidiChannel, s.midiOutChannel);
    autoAdvanceInterval = juce::jlimit (0, maxAutoAdvanceLoops, s.autoAdvanceInterval);
    loopsSinceAdvance = 0;
    transitionMode = s.transitionByProbability ? transitionProbability : transitionImmediate;
    transitionProbabilityValue = std::isfinite (s.transitionProbability) ? juce::jlimit (0.0f, 1.0f, s.transitionProbability) : 0.5f;
    timeSignature = juce::jlimit (0, numTimeSignatures - 1, s.timeSignature);

    // The whole steps come in, sounds included, unlike a pad commit.
    for (size_t b = 0; b < banks.size(); ++b)
        for (size_t i = 0; i < pads.size(); ++i)
            banks[b].steps[i] = s.banks[b][i];

    // Automation banks are restored with the pads first; reloadBank then copies only pattern
    // fields and recorded values, so it leaves the pad sounds as restoreBanks set them.
    automation.restoreBanks (s.automationBanks, s.currentAutomationBank, pads);
    reloadBank (clampBank (s.currentBank));

    // reloadBank loaded an FX snapshot from the old sets; the processor's live snapshot replaces
    // it here, and only then are the restored sets and active set taken.
    fxMirror = processorFx.clamped();
    pushFxMirrorToEngine();
    fxSets = s.fxBankSnapshots;
    activeFxSet = juce::jlimit (0, 1, s.activeFxSet);

    // The store now equals the processor's copy; an edit pushed now would only undo a restore.
    sessionPushPending = false;
    notify (stateReloaded | padsChanged | bankChanged | transportChanged | settingsChanged | fxChanged);
}

void SequencerModel::scheduleSessionPush()
{
    // Only one push is queued at a time, so every edit within the delay goes out in a single push.
    if (sessionPushPending)
        return;
    sessionPushPending = true;

    // A weak reference to the token lets the callback detect that the model was destroyed before
    // it ran.
    std::weak_ptr<int> alive = aliveToken;
    clock.callAfterDelay (sessionPushDelayMs, [this, alive] {
        if (alive.lock() != nullptr)
            flushSessionPush (true);
    });
}

void SequencerModel::flushSessionPush (bool mayReloadState)
{
    // Loads run on this thread from start to end, so a push never sees a half-written store;
    // the bank check only guards the moment a load forces the current bank to reload.
    if (! sessionPushPending || ! isValidBank (currentBank))
        return;
    sessionPushPending = false;

    // The replaced flag is taken under the same lock as the push, so a restore cannot land between
    // the check and the write.
    bool replaced = false;
    {
        auto& state = host.getSequencerState();
        const juce::ScopedLock sl (state.lock);
        // A state the host restored after the edits wins over them.
        replaced = host.takeStateReplaced();
        if (! replaced)
        {
            commitPadsToBank();
            pushSequencerState();
        }
    }

    // The destructor passes false, so a dying model drops its edits in favour of the restore
    // without trying to reload.
    if (replaced && mayReloadState)
    {
        reloadTakenRestore();
        takeRestoredState();
    }
}

//==============================================================================
void SequencerModel::sendNoteOn (int note, float velocity)
{
    host.noteOn (sequencerMidiChannel, note, velocity);
    // Observers get the clock's time with each note, for example to log or test what the sequencer
    // played.
    if (noteObserver)
        noteObserver ({ clock.nowMs(), true, sequencerMidiChannel, note, velocity });
}

void SequencerModel::sendNoteOff (int note)
{
    host.noteOff (sequencerMidiChannel, note);
    if (noteObserver)
        noteObserver ({ clock.nowMs(), false, sequencerMidiChannel, note, 0.0f });
}

void SequencerModel::scheduleGuarded (int delayMs, std::function<void()> action)
{
    // Zero or negative delays run at once, without the generation and playing checks a delayed
    // action gets.
    if (delayMs <= 0)
    {
        action();
        return;
    }

    std::weak_ptr<int> alive = aliveToken;
    const int generation = runGeneration;
    clock.callAfterDelay (delayMs, [this, alive, generation, action = std::move (action)] {
        // Events of a stopped or restarted run are dropped: start, stop and destruction all bump
        // runGeneration.
        if (alive.lock() == nullptr || generation != runGeneration || ! playing)
            return;
        action();
    });
}

void SequencerModel::runStepEvent (const StepEvent& e)
{
    switch (e.type)
    {
        case StepEvent::Type::noteOn: sendNoteOn (e.note, e.velocity); break;
        case StepEvent::Type::noteOff: sendNoteOff (e.note); break;
        case StepEvent::Type::parameter: host.setParameterNormalised (e.parameterId, e.value); break;
    }
}

void SequencerModel::setPlayLook (const char* text, juce::uint32 colour)
{
    playLook = { text, colour };
    // transportChanged is a session change, so even a label change schedules a session push.
    notify (transportChanged);
}

void SequencerModel::clearHighlights()
{
    padIsCurrent.fill (false);
    notify (highlightChanged);
}

void SequencerModel::paceIdlePoll (bool active)
{
    // Fast while the sequencer plays or anything changed since the last poll (an edit, a
    // restore, a controller's mix, the player's reports), so the pads follow the clock; slow
    // once all was quiet for a while. A start from the host then shows at the next look,
    // within an eighth of a second.
    const auto now = clock.nowMs();
    if (active)
        quietSinceMs = now;
    // An edit at time 1000 sets quietSinceMs to 1000; the fast idle rate holds until now reaches
    // 1000 + restAfterQuietMs, then the rest rate takes over.
    const int wanted = now - quietSinceMs >= restAfterQuietMs ? restTimerMs : idleTimerMs;
    // startTimer restarts the countdown, so it is called only when the rate changes, or each poll
    // would push the next tick back.
    if (wanted != pollMs)
    {
        pollMs = wanted;
        clock.startTimer (wanted);
    }
}

void SequencerModel::restartStepTimer()
{
    // The player keeps its own time; the timer only follows it.
    if (player != nullptr)
        return;
    // While following MIDI clock the timer is the 1 ms poll, whatever the tempo.
    if (midiSync && playing)
        clock.startTimer (midiClockPollMs);
    else
        clock.startTimer (StepTiming::stepIntervalMs (bpm, noteDivision));
}

void SequencerModel::startSequencer()
{
    // A restore not taken yet is what the sequence starts from.
    takeRestoredState();
    // Events still queued from a previous run become stale.
    ++runGeneration;

    if (host.getNoteInputMode() != SequencerHost::seqMode)
        host.setNoteInputMode (SequencerHost::seqMode);

    // The pushed state and the player's pattern then hold the pads' latest edits.
    commitPadsToBank();

    if (bankLoopEnabled)
    {
        bankLoopStartBank = clampBank (bankLoopStartBank);
        bankLoopNumBanks = clampNumLoopBanks (bankLoopNumBanks);
        bankLoopPosition = 0;
        if (bankLoopStartBank != currentBank)
            switchToBank (bankLoopStartBank);
    }

    // Pushed at once rather than after the session delay, so the processor's copy matches what
    // starts playing.
    pushSequencerState();

    playing = true;
    currentStep = 0;
    previousStep = -1;
    clockTicks = 0;
    setPlayLook ("STOP", playRunningColour);

    // With a player the model only sends the command; the timer keeps its poll rate and no step is
    // triggered here.
    if (player != nullptr)
    {
        player->send (automation.isCountingIn() ? StepPlayer::Command::startCountIn : StepPlayer::Command::start);
        return;
    }

    // Without a player, step 0 plays now and each later timer tick advances one step.
    restartStepTimer();
    triggerStep (0);
}

void SequencerModel::stopSequencer()
{
    if (player != nullptr)
        player->send (StepPlayer::Command::stop);
    ++runGeneration;
    clock.stopTimer();
    playing = false;
    playLook = { "PLAY", playIdleColour };
    clearHighlights();
    previousStep = -1;
    allSequencerNotesOff();
    // Polling starts again at the fast idle rate, counting quiet from this stop.
    pollMs = idleTimerMs;
    quietSinceMs = clock.nowMs();
    clock.startTimer (idleTimerMs);
    notify (transportChanged);
}

void SequencerModel::allSequencerNotesOff()
{
    // Asks the host about all 128 notes on the sequencer channel, so notes from events that
    // already ran are silenced too.
    for (int n = 0; n < 128; ++n)
        if (host.isNoteOn (sequencerMidiChannel, n))
            sendNoteOff (n);
    lastNote = -1;
}

void SequencerModel::takeOverBpm (double newBpm, bool writeParameter)
{
    bpm = newBpm;
    bpmText = juce::String (bpm, 1);
    // The DAW path writes the tempo parameter; the MIDI clock path only updates the model's tempo.
    if (writeParameter)
        host.setParameterPlain (SeqParamIds::bpm, (float) bpm);
    notify (transportChanged);
}

void SequencerModel::timerTick()
{
    takeRestoredState();
    takeControllerMixes();

    // Bank requests, the host's transport and MIDI clock reach the player directly.
    if (player != nullptr)
    {
        followPlayer();
        // Counts as active when anything notified since the last poll or either side is playing,
        // which keeps the poll fast.
        paceIdlePoll (notifications != notificationsAtLastPoll || playing || player->isPlaying());
        notificationsAtLastPoll = notifications;
        listeners.call ([this] (Listener& l) { l.sequencerModelPolled (*this); });
        return;
    }

    // A start from a bank request already triggered step 0; advancing in the same tick would
    // play step 1 on top of it.
    bool startedHere = false;

    if (host.getNoteInputMode() == SequencerHost::seqMode)
    {
        const int requested = host.takeRequestedBank();
        // Both flags are exchanges, so a stop request is consumed even when a bank request in the
        // same tick takes precedence.
        const bool stopRequested = host.takeSeqStopRequest();

        if (isValidBank (requested))
        {
            if (requested != currentBank)
                switchToBank (requested);
            // Restarting at 0 while playing makes the next advance play index 1.
            if (playing)
            {
                // The next clock step plays index 1 (or 0 with a one-step loop).
                currentStep = 0;
                previousStep = -1;
                clearHighlights();
            }
            else
            {
                startSequencer();
                startedHere = true;
            }
        }
        else if (stopRequested && playing)
        {
            stopSequencer();
        }

        // Under DAW sync the sequencer stops when the host's transport stops.
        if (dawSync && playing && ! host.isHostPlaying())
            stopSequencer();
    }

    if (dawSync)
    {
        const double hostBpm = host.getHostBpm();
        // A host tempo outside the model's range (for example 0 when the host gives none) is
        // ignored.
        if (hostBpm >= minBpm && hostBpm <= maxBpm && std::abs (hostBpm - bpm) > dawBpmTolerance)
        {
            takeOverBpm (hostBpm, true);
            if (playing)
                restartStepTimer();
        }
    }

    if (midiSync)
    {
        // A MIDI Start only arms playback; no step is triggered here, and the first one comes from
        // counted clock ticks.
        if (host.takeMidiStartSeen() && ! playing)
        {
            playing = true;
            currentStep = 0;
            clockTicks = 0;
            setPlayLook ("STOP", playMidiStartColour);
            if (bankLoopEnabled)
            {
                bankLoopStartBank = clampBank (bankLoopStartBank);
                bankLoopNumBanks = clampNumLoopBanks (bankLoopNumBanks);
                bankLoopPosition = 0;
                switchToBank (bankLoopStartBank);
            }
            // Poll at 1 ms from now on, or clock ticks between two idle polls would merge.
            restartStepTimer();
        }

        // A Stop wins over a tick; the tick flag is read only when no stop came.
        if (host.takeMidiStopSeen())
        {
            stopSequencer();
        }
        else if (host.takeMidiClockTick() && playing)
        {
            // Ticks are counted one per poll: with N ticks per step for the division, the Nth tick
            // advances the step and the count restarts.
            if (++clockTicks >= StepTiming::clockTicksPerStep (noteDivision))
            {
                clockTicks = 0;
                advanceStep();
            }
        }

        const double clockBpm = host.getMidiClockBpm();
        // The clock's tempo is taken only while fresh and more than 0.5 BPM away; it is not
        // clamped to the model's range.
        if (host.isMidiClockBpmFresh() && std::abs (clockBpm - bpm) > midiBpmTolerance)
            takeOverBpm (clockBpm, false);
    }
    else if (playing && ! startedHere)
    {
        // On the internal clock each timer tick is one step.
        advanceStep();
    }
}

bool SequencerModel::autoAdvanceDue()
{
    // Example with an interval of 2: the second loop end brings the count to 2 and makes the
    // switch due; in probability mode a failed draw leaves the count growing, so each later loop
    // end draws again.
    if (loopsSinceAdvance < autoAdvanceInterval)
        return false;
    if (transitionMode != transitionProbability)
        return true;
    return transitionProbabilityValue > transitionRandom.uniformFloat();
}

void SequencerModel::switchToNextBankForAutoAdvance()
{
    loopsSinceAdvance = 0;
    // Banks advance in order and wrap: bank 3 goes to bank 0.
    switchToBank ((clampBank (currentBank) + 1) % numSeqBanks);
    currentLoopLength = clampLoopLength (banks[(size_t) clampBank (currentBank)].loopLength);
}

void SequencerModel::advanceStep()
{
    if (bankLoopEnabled)
    {
        bankLoopStartBank = clampBank (bankLoopStartBank);
        const int n = clampNumLoopBanks (bankLoopNumBanks);
        // The position runs across all looped banks, 16 slots each: with start bank 2 and 3 banks
        // it runs 0..47.
        bankLoopPosition = (bankLoopPosition + 1) % (numSeqSteps * n);
        // Position 20 gives bank (1 + 2) % 4 = 3 and slot 4; position 40 gives bank (2 + 2) % 4 =
        // 0, wrapping past the last bank.
        const int bank = (bankLoopPosition / numSeqSteps + bankLoopStartBank) % numSeqBanks;
        const int s = bankLoopPosition % numSeqSteps;
        if (bank != currentBank)
            switchToBank (bank);
        const int length = juce::jmin (numSeqSteps, banks[(size_t) bank].loopLength);
        // A bank with a shorter loop repeats it inside its 16 slots: slot 12 with loop length 8
        // plays step 4.
        currentStep = length > 0 ? s % length : 0;
    }
    else
    {
        const int length = clampLoopLength (currentLoopLength);
        const int next = (currentStep + 1) % length;
        // A wrap to 0 is a loop end, counted only when auto advance is on.
        if (next == 0 && autoAdvanceInterval > 0)
        {
            ++loopsSinceAdvance;
            if (autoAdvanceDue())
                switchToNextBankForAutoAdvance();
        }
        currentStep = next;
    }

    triggerStep (currentStep);
}

void SequencerModel::triggerStep (int a)
{
    // The automation recorder sees each step first and may consume it for count-in, or end a
    // recording here.
    switch (automation.recorderStep (a, pads, host))
    {
        case KnobAutomation::RecorderResult::countIn:
            // Count-in steps neither highlight, play notes nor apply automation.
            previousStep = a;
            notify (automationChanged);
            return;

        case KnobAutomation::RecorderResult::countInFinished:
            currentStep = 0;
            previousStep = a;
            setPlayLook ("REC", recordingColour);
            notify (automationChanged);
            return;

        case KnobAutomation::RecorderResult::recordingFinished:
        {
            // The recorded values go into the bank at once; the stop comes later, and only if the
            // sequencer is still playing then.
            commitPadsToBank();
            std::weak_ptr<int> alive = aliveToken;
            clock.callAfterDelay (recordingStopDelayMs, [this, alive] {
                if (alive.lock() != nullptr && playing)
                    stopSequencer();
            });
            notify (automationChanged | padsChanged);
            // After a finished recording this step still plays normally.
            break;
        }

        case KnobAutomation::RecorderResult::notConsumed:
            break;
    }

    if (isValidStep (previousStep) && previousStep != a)
        padIsCurrent[(size_t) previousStep] = false;
    if (isValidStep (a))
        padIsCurrent[(size_t) a] = true;
    notify (highlightChanged);

    if (isValidStep (a))
    {
        // During sound capture the step records the sound, and capture stops once soundCaptureStep
        // reports it is done; otherwise the step's stored automation is applied, even on an
        // inactive step.
        if (automation.isSoundCaptureOn())
        {
            if (automation.soundCaptureStep (a, pads, host))
                stopSoundCapture();
        }
        else
        {
            KnobAutomation::applyStepAutomation (pads[(size_t) a], host);
        }
    }

    // With a bank loop the "bar" is the whole bank-loop cycle; otherwise it is step 0.
    // previousStep >= 0 skips the first step after a start.
    const bool barStarts = bankLoopEnabled ? bankLoopPosition == 0 : a == 0;
    if (noteCutOnLoopEnd && previousStep >= 0 && barStarts)
        allSequencerNotesOff();
    if (noteCutOnStep && lastNote >= 0)
    {
        sendNoteOff (lastNote);
        lastNote = -1;
    }

    previousStep = a;

    // An inactive step only highlights and applies automation; it sends no notes.
    if (! isValidStep (a) || ! pads[(size_t) a].active)
        return;

    const auto& step = pads[(size_t) a];
    // A skip step leaves lastNote as it was, so the next note cut targets the earlier note.
    if (step.behaviour != StepBehaviour::skip)
        lastNote = step.soundingNote();

    // The MIDI delay counts as 0 when the host has no such parameter.
    const float midiDelayAmount = host.hasParameter (SeqParamIds::midiDelay)
                                      ? host.getParameterPlain (SeqParamIds::midiDelay)
                                      : 0.0f;

    // Each planned event is timed from now; events at 0 ms or less run at once.
    for (const auto& e : StepEventPlanner::planStep (pads, a, bpm, midiDelayAmount))
        scheduleGuarded (e.timeMs, [this, e] { runStepEvent (e); });
}

//==============================================================================
void SequencerModel::setFxMirror (const FxBankSnapshot& settings)
{
    // Changes only the model's mirror; the engine gets it only through pushFxMirrorToEngine.
    fxMirror = settings.clamped();
    notify (fxChanged);
}

void SequencerModel::pushFxMirrorToEngine()
{
    host.pushFxToEngine (fxMirror);
}

FxConnections SequencerModel::getFxConnections() const
{
    FxConnections c {};
    // Reads every ordered pair of effects, numEffects squared queries.
    for (int from = 0; from < FxBankSnapshot::numEffects; ++from)
        for (int to = 0; to < FxBankSnapshot::numEffects; ++to)
            c[(size_t) from][(size_t) to] = host.getFxConnection (from, to);
    return c;
}

void SequencerModel::setFxConnections (const FxConnections& connections)
{
    for (int from = 0; from < FxBankSnapshot::numEffects; ++from)
        for (int to = 0; to < FxBankSnapshot::numEffects; ++to)
            host.setFxConnection (from, to, connections[(size_t) from][(size_t) to]);
    notify (fxChanged);
}

void SequencerModel::takeControllerMixes()
{
    std::array<float, FxBankSnapshot::numEffects> mixes {};
    const auto changed = host.takeControllerMixes (mixes);
    if (changed == 0)
        return;
    // Bit i marks a new value: changed = 0b101 takes mixes[0] and mixes[2] and leaves the other
    // levels as they were.
    for (size_t i = 0; i < mixes.size(); ++i)
        if ((changed & (1u << i)) != 0)
            fxMirror.level[i] = juce::jlimit (0.0f, 1.0f, mixes[i]);
    notify (fxChanged);
}

void SequencerModel::storeFxBankSnapshot (int set, int bank)
{
    // Set indices other than 0 and 1, or an invalid bank, are ignored without effect.
    if ((set == 0 || set == 1) && isValidBank (bank))
        fxSets[(size_t) set][(size_t) bank] = fxMirror;
}

void SequencerModel::loadFxBankSnapshot (int set, int bank)
{
    if ((set != 0 && set != 1) || ! isValidBank (bank))
        return;
    fxMirror = fxSets[(size_t) set][(size_t) bank].clamped();
    pushFxMirrorToEngine();
    notify (fxChanged);
}

const FxBankSnapshot& SequencerModel::getFxBankSnapshot (int set, int bank) const
{
    // Out-of-range indices are clamped instead of failing: set 5 reads set 1, bank -1 reads bank
    // 0.
    return fxSets[(size_t) juce::jlimit (0, 1, set)][(size_t) clampBank (bank)];
}

void SequencerModel::toggleFxSnapshotSet()
{
    const ScopedEdit edit (*this, activeFxSet == 0 ? "Recall FX B" : "Recall FX A");
    const int bank = clampBank (currentBank);
    // Example with set 0 and bank 2: the mirror is saved to set 0's slot 2, then set 1's slot 2 is
    // loaded and pushed to the engine.
    storeFxBankSnapshot (activeFxSet, bank);
    activeFxSet = 1 - activeFxSet;
    loadFxBankSnapshot (activeFxSet, bank);
}
