// SequencerModel: the editing side (bank menus, transport controls, key lock and step edits;
// the pattern tools and the knob automation layer are in SequencerModelTools.cpp).
#include "sequencer/HistoryNames.h"
#include "sequencer/SequencerModel.h"

namespace
{
// Typed BPM text is cut to at most five characters after filtering, so "120.505" is kept as
// "120.5".
constexpr int maxBpmTextLength = 5;
// Only digits and the decimal point survive `retainCharacters`, so "12a0.5x" becomes "120.5".
const juce::String bpmTextCharacters { "0123456789." };

// These entries are indexed like `signatureNames`: entry k gives the beats of signature k, so
// index 2 is 6 for "6/8".
constexpr std::array<int, SequencerModel::numTimeSignatures> signatureNumerators { 4, 3, 6, 5, 7, 3 };
// True where the numerator counts eighth notes, which makes `applyTimeSignature` halve the loop
// length it derives.
constexpr std::array<bool, SequencerModel::numTimeSignatures> signatureInEighths { false, false, true, false, true, true };

// The range is 1..numSeqSteps, so a stored loop length is never zero and the `%=` wraps of the
// playhead stay defined.
int clampLoopLength (int length) { return juce::jlimit (1, numSeqSteps, length); }
int clampBank (int bank) { return juce::jlimit (0, numSeqBanks - 1, bank); }

const std::array<const char*, SequencerModel::numTimeSignatures> signatureNames { "4/4", "3/4", "6/8", "5/4", "7/8", "3/8" };
// The step namers index this table and `signatureNames` directly with stored settings, so those
// settings must stay inside the clamped ranges the setters enforce.
const std::array<const char*, StepTiming::numDivisions> divisionNames { "1/4", "1/8", "1/16", "1/32", "1/8T", "1/16T" };
constexpr const char* arrow = " -> ";

// The leading space lets the result append straight onto a name, as in "Key lock on".
juce::String onOff (bool on) { return on ? " on" : " off"; }

// The bank a pad edit lands in: the one the pads show.
const SeqStep& shownStep (const ModelState& s, int bank, int step)
{
    // Both indexes are clamped, so a namer that reads a state with an out-of-range bank or step
    // reads the nearest element instead of running off the arrays.
    return s.banks[(size_t) clampBank (bank)].steps[(size_t) juce::jlimit (0, numSeqSteps - 1, step)];
}
}

juce::String SequencerModel::getLoopKnobTooltip() const
{
    // The tooltip gains a tag for each cut mode that is on, for example "Loop Length [MONO]
    // [CUT@END]".
    return juce::String ("Loop Length") + (noteCutOnStep ? " [MONO]" : "") + (noteCutOnLoopEnd ? " [CUT@END]" : "");
}

bool SequencerModel::anyPadHasStepSound() const
{
    // Returns true at the first pad whose sound is stored; with no such pad the answer is false.
    for (const auto& p : pads)
        if (p.sound.stored)
            return true;
    return false;
}

void SequencerModel::storeScene (int slotIndex, juce::ValueTree parameters, std::unique_ptr<juce::XmlElement> editorState)
{
    // An out-of-range slot is ignored and no edit is opened for it.
    if (slotIndex < 0 || slotIndex >= numSceneSlots)
        return;
    const ScopedEdit edit (*this, "Save Scene " + juce::String (slotIndex + 1));
    // The slot is noted before it is overwritten, so the edit can keep its old contents for undo;
    // this only happens while an edit is pending.
    noteSceneBefore (slotIndex);
    auto& state = host.getSequencerState();
    // The scene slots live in the host's sequencer state, and every scene accessor here holds its
    // lock while reading or writing them.
    const juce::ScopedLock sl (state.lock);
    auto& slot = state.scenes[(size_t) slotIndex];
    slot.parameters = std::move (parameters);
    slot.editorState = std::move (editorState);
    slot.filled = true;
}

void SequencerModel::storeSceneSlot (int slotIndex, const SceneSlot& from)
{
    // No edit is opened here: this is the path undo and redo use to put a slot back, and it stores
    // deep copies so the history step keeps its own.
    if (slotIndex < 0 || slotIndex >= numSceneSlots)
        return;
    auto& state = host.getSequencerState();
    const juce::ScopedLock sl (state.lock);
    auto& slot = state.scenes[(size_t) slotIndex];
    slot.filled = from.filled;
    slot.parameters = from.parameters.createCopy();
    // A source without editor state leaves the slot's editor state null.
    slot.editorState = from.editorState != nullptr ? std::make_unique<juce::XmlElement> (*from.editorState) : nullptr;
}

bool SequencerModel::isSceneFilled (int slotIndex) const
{
    if (slotIndex < 0 || slotIndex >= numSceneSlots)
        return false;
    auto& state = host.getSequencerState();
    const juce::ScopedLock sl (state.lock);
    return state.scenes[(size_t) slotIndex].filled;
}

SceneSlot SequencerModel::copyScene (int slotIndex) const
{
    SceneSlot copy;
    if (slotIndex < 0 || slotIndex >= numSceneSlots)
        return copy;
    auto& state = host.getSequencerState();
    const juce::ScopedLock sl (state.lock);
    const auto& slot = state.scenes[(size_t) slotIndex];
    // A slot counts as filled in the copy only if it also has editor state; a slot that is filled
    // but has none reads back as unfilled.
    copy.filled = slot.filled && slot.editorState != nullptr;
    // `createCopy` makes a deep copy, so later writes to the slot do not alter a copy held by the
    // history.
    copy.parameters = slot.parameters.createCopy();
    if (slot.editorState != nullptr)
        copy.editorState = std::make_unique<juce::XmlElement> (*slot.editorState);
    return copy;
}

void SequencerModel::afterPadEdit (int changes)
{
    notify (changes);
}

//==============================================================================
void SequencerModel::copyBank (int bank)
{
    if (! isValidBank (bank))
        return;
    // The pads hold the shown bank's working copy, so they are written back first; otherwise the
    // clipboard would miss pad edits not yet in the bank.
    if (bank == currentBank)
        commitPadsToBank();
    bankClipboard = banks[(size_t) bank].steps;
    // Clamping on copy and again on paste keeps a loop length outside 1..numSeqSteps from ever
    // reaching a bank.
    bankClipboardLoopLength = clampLoopLength (banks[(size_t) bank].loopLength);
    bankClipboardValid = true;
}

bool SequencerModel::pasteToBank (int bank)
{
    // Returns false and records nothing when the bank is invalid or nothing has been copied yet.
    if (! isValidBank (bank) || ! bankClipboardValid)
        return false;
    const ScopedEdit edit (*this, "Paste to Bank " + HistoryNames::bank (bank));
    banks[(size_t) bank].steps = bankClipboard;
    banks[(size_t) bank].loopLength = clampLoopLength (bankClipboardLoopLength);
    // A bank that is not shown changed too: the session and the player take it.
    if (bank == currentBank)
        loadBankIntoPads (bank);
    else
        notify (padsChanged);
    return true;
}

void SequencerModel::clearBank (int bank)
{
    if (! isValidBank (bank))
        return;
    const ScopedEdit edit (*this, "Clear Bank " + HistoryNames::bank (bank));
    // The whole bank returns to a default-constructed `SeqBank`, steps and loop length alike.
    banks[(size_t) bank] = SeqBank {};
    if (bank == currentBank)
        loadBankIntoPads (bank);
    else
        notify (padsChanged);
}

void SequencerModel::setBankLoopOff()
{
    const ScopedEdit edit (*this, "Loop Banks off");
    bankLoopEnabled = false;
    // The chain position restarts at its first bank, so turning looping on again starts from the
    // beginning.
    bankLoopPosition = 0;
    pushSequencerState();
    notify (settingsChanged);
}

void SequencerModel::setBankLoop (int startBank, int numBanks)
{
    // The name uses the same clamped values that are stored, so asking for one bank reads "Loop
    // Banks 2 from …".
    const ScopedEdit edit (*this, "Loop Banks " + juce::String (juce::jlimit (2, numSeqBanks, numBanks)) + " from "
                                      + HistoryNames::bank (clampBank (startBank)));
    bankLoopEnabled = true;
    bankLoopStartBank = clampBank (startBank);
    bankLoopNumBanks = juce::jlimit (2, numSeqBanks, numBanks);
    bankLoopPosition = 0;
    // While stopped, the pads jump to the chain's first bank so they show where playback will
    // begin; while playing, the player does the switching.
    if (! playing && bankLoopStartBank != currentBank)
        switchToBank (bankLoopStartBank);
    pushSequencerState();
    notify (settingsChanged);
}

void SequencerModel::setAutoAdvanceInterval (int loops)
{
    // A non-positive count is named "off"; the stored interval is clamped to
    // 0..maxAutoAdvanceLoops, and 0 means off.
    const ScopedEdit edit (*this, loops > 0 ? "Auto-Advance every " + juce::String (loops) + " loops" : juce::String ("Auto-Advance off"));
    autoAdvanceInterval = juce::jlimit (0, maxAutoAdvanceLoops, loops);
    // The loop counter restarts so the new interval is counted from now.
    loopsSinceAdvance = 0;
    notify (settingsChanged);
}

void SequencerModel::setTransitionImmediate()
{
    const ScopedEdit edit (*this, "Transition Immediate");
    transitionMode = transitionImmediate;
    notify (settingsChanged);
}

void SequencerModel::setTransitionProbability (float probability)
{
    // The name shows the requested probability rounded to a percent, so 0.375 reads "38%"; the
    // stored value is clamped to 0..1.
    const ScopedEdit edit (*this, "Transition Probability " + juce::String (juce::roundToInt (probability * 100.0f)) + "%");
    transitionMode = transitionProbability;
    transitionProbabilityValue = juce::jlimit (0.0f, 1.0f, probability);
    notify (settingsChanged);
}

void SequencerModel::setLoopLength (int length)
{
    const int bank = currentBank;
    // The bank is captured by value, so the namer reads the same bank in both states, for example
    // "Loop length 16 -> 12".
    const ScopedEdit edit (*this, "Loop length", {}, [bank] (const ModelState& before, const ModelState& after) {
        return "Loop length " + juce::String (before.banks[(size_t) clampBank (bank)].loopLength) + arrow
             + juce::String (after.banks[(size_t) clampBank (bank)].loopLength);
    });
    // The shown bank's working length and the bank itself are updated together; the bank is
    // written only when `currentBank` is valid.
    currentLoopLength = clampLoopLength (length);
    if (isValidBank (currentBank))
        banks[(size_t) currentBank].loopLength = currentLoopLength;
    // A playhead past the new end wraps around: length 12 with current step 14 continues at step
    // 2.
    if (playing && currentStep >= currentLoopLength)
        currentStep %= currentLoopLength;
    notify (padsChanged);
}

void SequencerModel::setNoteCutOnStep (bool on)
{
    const ScopedEdit edit (*this, juce::String ("Cut on Each Step") + onOff (on));
    noteCutOnStep = on;
    notify (settingsChanged);
}

void SequencerModel::setNoteCutOnLoopEnd (bool on)
{
    const ScopedEdit edit (*this, juce::String ("Cut at Loop End") + onOff (on));
    noteCutOnLoopEnd = on;
    notify (settingsChanged);
}

//==============================================================================
void SequencerModel::playButtonClicked()
{
    if (! isPlayEnabled())
        return;

    if (! playing)
    {
        // With automation armed, the count-in begins as playback starts, and the play button shows
        // "COUNT" in the recorder colour.
        if (automation.isArmed())
        {
            automation.beginCountIn();
            startSequencer();
            playLook = { "COUNT", recorderColour };
            notify (transportChanged | automationChanged);
        }
        else
        {
            startSequencer();
        }
        return;
    }

    // Stopping during a take or its count-in cancels the recording and writes the pads back to the
    // bank before the transport stops.
    if (automation.isRecording() || automation.isCountingIn())
    {
        automation.cancelRecording();
        commitPadsToBank();
        notify (automationChanged);
    }
    stopSequencer();
}

void SequencerModel::setBpmText (const juce::String& text)
{
    // The namer shows the text on each side, for example "BPM 120 -> 128".
    const ScopedEdit edit (*this, "BPM", {}, [] (const ModelState& before, const ModelState& after) {
        return "BPM " + before.settings.bpmText + arrow + after.settings.bpmText;
    });
    // The tempo parameter's value is noted before it moves, so the edit records it as one of the
    // parameters it changed.
    noteParameterBefore (SeqParamIds::bpm);
    // The text is filtered first and cut second, so stray characters do not use up the
    // five-character limit.
    bpmText = text.retainCharacters (bpmTextCharacters).substring (0, maxBpmTextLength);
    const double a = bpmText.getDoubleValue();
    // Only a value within minBpm..maxBpm becomes the tempo; the text stays as typed either way, so
    // a half-typed "1" remains in the box.
    if (a >= minBpm && a <= maxBpm)
    {
        bpm = a;
        // A running step timer is restarted so the new interval takes effect at once.
        if (playing)
            restartStepTimer();
    }
    host.setParameterPlain (SeqParamIds::bpm, (float) a);
    notify (transportChanged);
}

void SequencerModel::setNoteDivision (int division)
{
    const ScopedEdit edit (*this, "Division", {}, [] (const ModelState& before, const ModelState& after) {
        return juce::String ("Division ") + divisionNames[(size_t) before.settings.noteDivision] + arrow
             + divisionNames[(size_t) after.settings.noteDivision];
    });
    noteDivision = juce::jlimit (0, StepTiming::numDivisions - 1, division);
    // Signature index 0 (4/4) leaves the loop length alone, while any other signature refits the
    // loop to the new division.
    if (timeSignature != 0)
        applyTimeSignature();
    if (playing)
        restartStepTimer();
    notify (settingsChanged);
}

void SequencerModel::setTimeSignature (int signature)
{
    const ScopedEdit edit (*this, "Time signature", {}, [] (const ModelState& before, const ModelState& after) {
        return juce::String ("Time signature ") + signatureNames[(size_t) before.settings.timeSignature] + arrow
             + signatureNames[(size_t) after.settings.timeSignature];
    });
    timeSignature = juce::jlimit (0, numTimeSignatures - 1, signature);
    // Setting a signature always recomputes the loop length, even when 4/4 is chosen.
    applyTimeSignature();
    notify (settingsChanged);
}

void SequencerModel::applyTimeSignature()
{
    const int s = StepTiming::stepsPerQuarter (noteDivision);
    const auto sig = (size_t) timeSignature;
    // With s = 4 steps per quarter, 6/8 gives 4 * 6 / 2 = 12 steps, 3/4 gives 4 * 3 = 12, and 5/4
    // gives 20; `setLoopLength` then clamps the result to 1..numSeqSteps.
    const int length = signatureInEighths[sig] ? s * signatureNumerators[sig] / 2 : s * signatureNumerators[sig];
    setLoopLength (length);
}

void SequencerModel::setDawSync (bool on)
{
    // This setter opens no edit, so switching DAW sync leaves nothing in the history.
    dawSync = on;
    if (on)
    {
        // DAW sync and MIDI sync exclude each other, so turning DAW sync on clears the MIDI flag
        // through the path that also fixes up the timer.
        setMidiSyncFlag (false);
        const double hostBpm = host.getHostBpm();
        // The host tempo is taken only when it lies in minBpm..maxBpm; otherwise the current tempo
        // stays.
        if (hostBpm >= minBpm && hostBpm <= maxBpm)
        {
            takeOverBpm (hostBpm, true);
            if (playing)
                restartStepTimer();
        }
    }
    notify (settingsChanged);
}

void SequencerModel::setAlignWithHostLatency (bool on)
{
    // Setting the value it already has returns early, so no empty step is recorded.
    if (alignWithHostLatency == on)
        return;
    const ScopedEdit edit (*this, juce::String ("Align with host latency compensation") + onOff (on));
    alignWithHostLatency = on;
    notify (settingsChanged);
}

void SequencerModel::setMidiOutChannel (int channel)
{
    // Any channel outside 1..maxMidiChannel, such as 0, means MIDI out is off.
    const bool on = channel >= 1 && channel <= maxMidiChannel;
    // Nothing changes, and nothing is recorded, when the on/off state matches and either output
    // stays off or the channel is the same.
    if (on == midiOutOn && (! on || channel == midiOutChannel))
        return;
    const ScopedEdit edit (*this, on ? "MIDI Out channel " + juce::String (channel) : juce::String ("MIDI Out off"));
    midiOutOn = on;
    // Turning output off keeps the last channel stored.
    if (on)
        midiOutChannel = channel;
    // The player ends the notes it sent on the old channel when it takes this.
    notify (settingsChanged);
}

void SequencerModel::setMidiSync (bool on)
{
    // Only turning MIDI sync on clears DAW sync; turning it off leaves DAW sync as it was.
    if (on)
        dawSync = false;
    setMidiSyncFlag (on);
    notify (settingsChanged);
}

void SequencerModel::setMidiSyncFlag (bool on)
{
    if (midiSync == on)
        return;
    midiSync = on;
    // Whoever switches SYNC, the timer swaps between the 1 ms poll and the step interval; a
    // poll left running would advance a step every millisecond.
    if (playing)
        restartStepTimer();
}

void SequencerModel::releaseNoteInput()
{
    if (playing)
        stopSequencer();
    ++runGeneration;
    allSequencerNotesOff();
    host.releaseNoteInput();
    notify (transportChanged);
}

void SequencerModel::setInputMode (int mode)
{
    // Any mode other than `seqMode` is treated as free mode.
    if (mode == SequencerHost::seqMode)
    {
        host.setNoteInputMode (SequencerHost::seqMode);
    }
    else
    {
        host.setNoteInputMode (SequencerHost::freeMode);
        // Leaving sequencer mode stops playback; when already stopped, the sequencer's notes are
        // still turned off.
        if (playing)
        {
            stopSequencer();
        }
        else
        {
            ++runGeneration;
            allSequencerNotesOff();
        }
    }
    notify (transportChanged);
}

//==============================================================================
void SequencerModel::setKeyLockEnabled (bool on)
{
    const ScopedEdit edit (*this, juce::String ("Key lock") + onOff (on));
    keyLock.enabled = on;
    // Turning key lock on moves every pad onto the scale; turning it off leaves the notes where
    // they are.
    if (on)
        quantizeAllPads();
    notify (settingsChanged);
}

void SequencerModel::updateKeyScaleText()
{
    keyScaleText = juce::String (Scales::keyName (keyLock.key)) + " " + Scales::get (keyLock.scale).name;
}

void SequencerModel::setKey (int key)
{
    // The key is clamped to 0..numKeys-1 both for the name and for the stored value.
    const ScopedEdit edit (*this, juce::String ("Key ") + Scales::keyName (juce::jlimit (0, Scales::numKeys - 1, key)));
    keyLock.key = juce::jlimit (0, Scales::numKeys - 1, key);
    updateKeyScaleText();
    if (keyLock.enabled)
        quantizeAllPads();
    notify (settingsChanged);
}

void SequencerModel::setScale (int scale)
{
    const ScopedEdit edit (*this, juce::String ("Scale ") + Scales::get (scale).name);
    // After the scale is clamped, the key/scale label is rebuilt and, with key lock on, every pad
    // is re-quantised.
    keyLock.scale = juce::jlimit (0, Scales::numScales - 1, scale);
    updateKeyScaleText();
    if (keyLock.enabled)
        quantizeAllPads();
    notify (settingsChanged);
}

void SequencerModel::quantizeAllPads()
{
    // Each pad's note moves to the nearest note of the current scale, and one `afterPadEdit` then
    // covers all of them.
    for (auto& p : pads)
        p.note = keyLock.nearestScaleNote (p.note);
    afterPadEdit();
}

//==============================================================================
void SequencerModel::toggleStep (int i)
{
    if (auto* p = padAt (i))
    {
        // The name shows the state after the toggle, so toggling an active step reads "… off".
        const ScopedEdit edit (*this, HistoryNames::step (i) + onOff (! p->active));
        p->active = ! p->active;
        afterPadEdit();
    }
}

void SequencerModel::setStepActive (int i, bool active)
{
    if (auto* p = padAt (i))
    {
        const ScopedEdit edit (*this, HistoryNames::step (i) + onOff (active));
        p->active = active;
        afterPadEdit();
    }
}

void SequencerModel::wheelStep (int i, int delta)
{
    auto* p = padAt (i);
    if (p == nullptr || delta == 0)
        return;

    // With key lock on, the wheel moves along the scale; otherwise it moves by semitones, clamped
    // to 0..127, so note 126 plus 3 gives 127.
    const int next = keyLock.enabled ? keyLock.scaleStep (p->note, delta) : juce::jlimit (0, 127, p->note + delta);
    // A wheel turn at an edge that leaves the note unchanged opens no edit.
    if (next == p->note)
        return;
    // Wheel clicks on one pad in a row are one step.
    const int bank = currentBank;
    // The merge key "wheel:" plus the pad index lets rapid clicks on the same pad join one step,
    // and the namer reads the sounding note of the shown bank in each state.
    const ScopedEdit edit (*this, HistoryNames::step (i) + " note", "wheel:" + juce::String (i),
                           [bank, i] (const ModelState& before, const ModelState& after) {
                               return HistoryNames::step (i) + " note " + Scales::noteName (shownStep (before, bank, i).soundingNote())
                                    + arrow + Scales::noteName (shownStep (after, bank, i).soundingNote());
                           });
    p->note = next;
    afterPadEdit();
}

void SequencerModel::setStepNote (int i, int note)
{
    if (auto* p = padAt (i))
    {
        const ScopedEdit edit (*this, HistoryNames::step (i) + " note");
        // The note is clamped to the MIDI range 0..127.
        p->note = juce::jlimit (0, 127, note);
        afterPadEdit();
    }
}

void SequencerModel::setStepBehaviour (int i, int behaviour)
{
    if (auto* p = padAt (i))
    {
        const ScopedEdit edit (*this, HistoryNames::step (i) + " behaviour");
        // Behaviour is clamped to the range `StepBehaviour::normal`..`StepBehaviour::algo`.
        p->behaviour = juce::jlimit (StepBehaviour::normal, StepBehaviour::algo, behaviour);
        afterPadEdit();
    }
}

void SequencerModel::setStepStutter (int i, int count)
{
    if (auto* p = padAt (i))
    {
        const ScopedEdit edit (*this, HistoryNames::step (i) + " stutter");
        // Setting a stutter count also switches the step's behaviour to stutter; the count is
        // clamped to 2..8.
        p->behaviour = StepBehaviour::stutter;
        p->stutterCount = juce::jlimit (2, 8, count);
        afterPadEdit();
    }
}

void SequencerModel::setStepOctave (int i, int octave)
{
    if (auto* p = padAt (i))
    {
        const ScopedEdit edit (*this, HistoryNames::step (i) + " octave");
        // The octave offset is clamped to -4..4.
        p->octave = juce::jlimit (-4, 4, octave);
        afterPadEdit();
    }
}

void SequencerModel::setStepPan (int i, float pan)
{
    if (auto* p = padAt (i))
    {
        const ScopedEdit edit (*this, HistoryNames::step (i) + " pan");
        // Pan is clamped to -1..1.
        p->pan = juce::jlimit (-1.0f, 1.0f, pan);
        afterPadEdit();
    }
}

void SequencerModel::setStepVelocity (int i, int velocity)
{
    if (auto* p = padAt (i))
    {
        const ScopedEdit edit (*this, HistoryNames::step (i) + " velocity");
        // Velocity here is clamped to 0..100, not to the MIDI range.
        p->velocity = juce::jlimit (0, 100, velocity);
        afterPadEdit();
    }
}

void SequencerModel::setStepEnvelope (int i, int envelope, int value)
{
    if (auto* p = padAt (i))
    {
        const ScopedEdit edit (*this, HistoryNames::step (i) + " envelope");
        StepMenu::setEnvelope (*p, envelope, value);
        afterPadEdit();
    }
}

void SequencerModel::setStepRamp (int i, int ramp, const OverTimeRamp& value)
{
    auto* p = padAt (i);
    // An out-of-range ramp index is ignored and no edit is opened.
    if (p == nullptr || ramp < 0 || ramp >= StepRamp::count)
        return;
    const ScopedEdit edit (*this, HistoryNames::step (i) + " ramp");
    auto& r = p->ramps[(size_t) ramp];
    // Start and end are clamped to 0..100, and duration to 0.25..1.
    r.start = juce::jlimit (0, 100, value.start);
    r.end = juce::jlimit (0, 100, value.end);
    r.duration = juce::jlimit (0.25f, 1.0f, value.duration);
    r.enabled = value.enabled;
    // Ramps repaint nothing, but the processor's copy keeps them.
    scheduleSessionPush();
}

void SequencerModel::copyStep (int i)
{
    // Copying changes only the clipboard, so no edit is recorded.
    if (auto* p = padAt (i))
        StepMenu::copyStep (*p, stepClipboard);
}

bool SequencerModel::pasteStep (int i)
{
    auto* p = padAt (i);
    // Returns false without opening an edit when the pad is invalid or the clipboard holds
    // nothing.
    if (p == nullptr || ! stepClipboard.valid)
        return false;
    const ScopedEdit edit (*this, "Paste to " + HistoryNames::step (i));
    // When `StepMenu::pasteStep` declines, the method returns false without notifying.
    if (! StepMenu::pasteStep (*p, stepClipboard))
        return false;
    afterPadEdit();
    return true;
}

void SequencerModel::clearStep (int i)
{
    if (auto* p = padAt (i))
    {
        const ScopedEdit edit (*this, "Clear " + HistoryNames::step (i));
        StepMenu::resetStep (*p);
        afterPadEdit();
    }
}

StepMenu::Result SequencerModel::applyStepMenuResult (int i, int itemId)
{
    auto* p = padAt (i);
    if (p == nullptr)
        return StepMenu::Result::none;
    // Items that `handleSequencerOutputItem` takes are handled before any edit opens, and they
    // report `none`.
    if (handleSequencerOutputItem (itemId))
        return StepMenu::Result::none;
    const ScopedEdit edit (*this, HistoryNames::step (i) + ": " + HistoryNames::menuItem (describeStepMenu (i), itemId));
    const auto result = StepMenu::apply (itemId, *p, stepClipboard);
    // A changed step notifies like other pad edits, while a ramp change only schedules a session
    // push, as `setStepRamp` does.
    if (result == StepMenu::Result::changed)
        afterPadEdit();
    else if (result == StepMenu::Result::rampChanged)
        scheduleSessionPush();
    return result;
}
