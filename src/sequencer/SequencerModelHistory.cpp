// SequencerModel: the undo history. An edit is recorded as what it changed (the model's elements
// before and after, the parameters it moved, the scene slots it wrote), a gesture as one
// parameter's before and after, a load as the whole session it replaced; undo and redo put them
// back through the model's own paths and the single load path.
#include "sequencer/HistoryNames.h"
#include "sequencer/SequencerModel.h"

#include <algorithm>
#include <cmath>

namespace
{
// The range is 1..numSeqSteps, matching the editing side's clamp.
int clampLoopLength (int length) { return juce::jlimit (1, numSeqSteps, length); }

// This is the name of a load step whose preset has no name; otherwise " " and the preset's name
// are appended.
constexpr const char* presetLoadName = "Load preset";
// How far (in steps of float precision, each way) a parameter's value is looked for when it does
// not read back as recorded.
constexpr int maxParameterNudges = 4;
// Instant gestures on one parameter share the merge key "param:" plus the id, which keeps them
// apart from other merge keys such as "wheel:".
const juce::String parameterBurstPrefix { "param:" };

// A forward (redo) pass reads the after side, and a backward (undo) pass reads the before side.
template <typename Change>
const auto& valueOf (const Change& c, bool forward)
{
    return forward ? c.after : c.before;
}
}

//==============================================================================
SequencerSettings SequencerModel::currentSettings() const
{
    SequencerSettings s;
    s.bpm = bpm;
    s.bpmText = bpmText;
    s.noteDivision = noteDivision;
    s.timeSignature = timeSignature;
    s.keyLockEnabled = keyLock.enabled;
    s.key = keyLock.key;
    s.scale = keyLock.scale;
    s.noteCutOnStep = noteCutOnStep;
    s.noteCutOnLoopEnd = noteCutOnLoopEnd;
    s.bankLoopEnabled = bankLoopEnabled;
    s.bankLoopStartBank = bankLoopStartBank;
    s.bankLoopNumBanks = bankLoopNumBanks;
    s.autoAdvanceInterval = autoAdvanceInterval;
    s.transitionMode = transitionMode;
    s.transitionProbability = transitionProbabilityValue;
    s.alignWithHostLatency = alignWithHostLatency;
    s.midiOutOn = midiOutOn;
    s.midiOutChannel = midiOutChannel;
    return s;
}

void SequencerModel::takeSettings (const SequencerSettings& s)
{
    // The old settings are kept so the side effects below run only for fields that actually
    // changed.
    const auto old = currentSettings();
    bpm = s.bpm;
    bpmText = s.bpmText;
    noteDivision = s.noteDivision;
    timeSignature = s.timeSignature;
    keyLock.enabled = s.keyLockEnabled;
    keyLock.key = s.key;
    keyLock.scale = s.scale;
    noteCutOnStep = s.noteCutOnStep;
    noteCutOnLoopEnd = s.noteCutOnLoopEnd;
    bankLoopEnabled = s.bankLoopEnabled;
    bankLoopStartBank = s.bankLoopStartBank;
    bankLoopNumBanks = s.bankLoopNumBanks;
    autoAdvanceInterval = s.autoAdvanceInterval;
    transitionMode = s.transitionMode;
    transitionProbabilityValue = s.transitionProbability;
    alignWithHostLatency = s.alignWithHostLatency;
    midiOutOn = s.midiOutOn;
    midiOutChannel = s.midiOutChannel;

    // The key/scale label is rebuilt only when the key or the scale differs.
    if (s.key != old.key || s.scale != old.scale)
        updateKeyScaleText();
    // A chain that changed starts again from its first bank; one left alone runs on.
    if (s.bankLoopEnabled != old.bankLoopEnabled || s.bankLoopStartBank != old.bankLoopStartBank
        || s.bankLoopNumBanks != old.bankLoopNumBanks)
        bankLoopPosition = 0;
    if (s.autoAdvanceInterval != old.autoAdvanceInterval)
        loopsSinceAdvance = 0;
    // A running timer restarts only when the tempo or the division changed.
    if (playing && (s.bpm != old.bpm || s.noteDivision != old.noteDivision))
        restartStepTimer();
}

ModelState SequencerModel::captureModelState() const
{
    ModelState s;
    // Banks are copied first, then the shown bank is overwritten from the pads, because the pads
    // may hold edits not yet committed to it.
    s.banks = banks;
    if (isValidBank (currentBank))
    {
        auto& shown = s.banks[(size_t) currentBank];
        shown.loopLength = clampLoopLength (currentLoopLength);
        for (size_t i = 0; i < pads.size(); ++i)
        {
            shown.steps[i].copyPatternFrom (pads[i]);
            shown.steps[i].recordedValues = pads[i].recordedValues;
        }
    }
    // The automation banks are taken with the pads merged in, so the shown bank's sounds are
    // current.
    s.automationBanks = automation.banksWithPads (pads);
    s.settings = currentSettings();
    s.fxSets = fxSets;
    if (isValidBank (currentBank))
        s.fxSets[(size_t) activeFxSet][(size_t) currentBank] = fxMirror;
    s.activeFxSet = activeFxSet;
    s.connections = getFxConnections();
    // The current bank is clamped to 0..numSeqBanks-1 in the snapshot.
    s.currentBank = juce::jlimit (0, numSeqBanks - 1, currentBank);
    s.stepSoundBase = stepSoundBase;
    return s;
}

SessionReplacement SequencerModel::captureWholeSession()
{
    // The captured session is extended with every host parameter's normalised value and all FX
    // connections, so a load can be put back whole.
    auto r = captureSession();
    const auto ids = host.getParameterIds();
    r.parameters.reserve ((size_t) ids.size());
    for (const auto& id : ids)
        r.parameters.push_back ({ id, host.getParameterNormalised (id) });
    r.replacesConnections = true;
    r.connections = getFxConnections();
    return r;
}

//==============================================================================
juce::String SequencerModel::getUndoName() const
{
    // An empty string is returned when there is nothing to undo.
    const auto* step = history.nextUndo();
    return step != nullptr ? stepName (*step) : juce::String();
}

juce::String SequencerModel::getRedoName() const
{
    const auto* step = history.nextRedo();
    return step != nullptr ? stepName (*step) : juce::String();
}

juce::String SequencerModel::stepName (const HistoryStep& step) const
{
    if (! step.namedByPreset)
        return step.name;
    // The newest load is named after what the preset box shows now: its name is set once the
    // load is done.
    const auto preset = step.nameAfterKnown ? step.nameAfter.name : host.getPresetNameState().name;
    // With no preset name the step reads "Load preset"; otherwise it reads "Load preset " followed
    // by the name.
    return preset.isEmpty() ? juce::String (presetLoadName) : juce::String (presetLoadName) + " " + preset;
}

juce::String SequencerModel::parameterStepName (const juce::String& id, float before, float after) const
{
    // Both values are described through the host, so the name shows them as the parameter displays
    // them.
    return HistoryNames::parameterChange (id, host.describeParameter (id, before), host.describeParameter (id, after));
}

bool SequencerModel::undo()
{
    // An open edit or gesture is committed first, so it lands on the stack before undo takes the
    // top step.
    closeOpenSteps();
    auto step = history.takeUndo();
    if (step == nullptr)
        return false;
    // Clearing the burst means a later edit cannot merge into a step that was undone and then
    // redone.
    burstStep = nullptr;
    // The full before-state is only needed to grow a burst, which an undone step can no longer do.
    step->modelBefore.reset();
    // A load whose resulting name is still unknown takes the preset name as it stands now, before
    // undo changes it.
    if (! step->nameAfterKnown)
    {
        step->nameAfter = host.getPresetNameState();
        step->nameAfterKnown = true;
    }
    applyStep (*step, false);
    history.pushRedo (std::move (step));
    notify (historyChanged);
    return true;
}

bool SequencerModel::redo()
{
    closeOpenSteps();
    auto step = history.takeRedo();
    if (step == nullptr)
        return false;
    burstStep = nullptr;
    applyStep (*step, true);
    history.pushUndo (std::move (step));
    notify (historyChanged);
    return true;
}

void SequencerModel::applyStep (HistoryStep& step, bool forward)
{
    // `applyingHistory` stays true only for this call; `beginSessionStep` checks it, so the
    // `replaceSession` below records no new step.
    const juce::ScopedValueSetter<bool> applying (applyingHistory, true);

    // A load step replaces the whole session in one piece, before any model, parameter or scene
    // changes are applied.
    if (step.sessionBefore != nullptr)
    {
        // The session after the load, as it stands when the load is first undone.
        if (step.sessionAfter == nullptr)
            step.sessionAfter = std::make_unique<SessionReplacement> (captureWholeSession());
        replaceSession (forward ? *step.sessionAfter : *step.sessionBefore);
    }

    if (step.model != nullptr)
        applyModelDelta (*step.model, forward);

    // Parameters through the host, as the window sets them; backwards in reverse order.
    const auto& params = step.parameters;
    for (size_t k = 0; k < params.size(); ++k)
    {
        // The index counts up in both directions, but undo reads from the end.
        const auto& p = params[forward ? k : params.size() - 1 - k];
        putParameterBack (p.id, forward ? p.after : p.before);
    }

    for (const auto& s : step.scenes)
    {
        const auto& slot = forward ? s.after : s.before;
        // Each slot is written back as a deep copy through the unrecorded scene path.
        storeSceneSlot (s.slot, slot);
    }

    const auto& name = forward ? step.nameAfter : step.nameBefore;
    // The preset name is set only when it differs, so an equal name is left untouched.
    if (host.getPresetNameState() != name)
        host.setPresetNameState (name);
}

void SequencerModel::putParameterBack (const juce::String& id, float normalised)
{
    // The session stores a value read back through the parameter's range, and on a skewed range
    // the normalised value read at recording time does not always read back to the same plain
    // value (an undone ring-mod frequency came back a few units in the last place off). The one
    // first set lies a few steps of float precision beside it.
    const float stored = host.describeParameter (id, normalised).plain;
    host.setParameterNormalised (id, normalised);
    // Each round tries one float step up and then one step down from the recorded value, up to
    // four rounds. A match going up returns at once; a match going down ends the loop through its
    // condition.
    float up = normalised, down = normalised;
    for (int k = 0; k < maxParameterNudges && host.getParameterPlain (id) != stored; ++k)
    {
        up = std::nextafter (up, 2.0f);
        host.setParameterNormalised (id, up);
        if (host.getParameterPlain (id) == stored)
            return;
        down = std::nextafter (down, -1.0f);
        host.setParameterNormalised (id, down);
        // On the last round, if the step down did not match either, the exact recorded value is
        // set again.
        if (k == maxParameterNudges - 1 && host.getParameterPlain (id) != stored)
            host.setParameterNormalised (id, normalised);   // none found: the value as recorded
    }
}

void SequencerModel::applyModelDelta (const ModelDelta& d, bool forward)
{
    // An edit that chose a bank chooses it back; while the sequence plays the player chooses.
    if (d.currentBank.has_value() && ! playing)
        switchToBank (valueOf (*d.currentBank, forward));

    // Each entry names a bank (a) and a step (b); entries outside the valid ranges are skipped.
    for (const auto& c : d.steps)
    {
        if (! isValidBank (c.a) || ! isValidStep (c.b))
            continue;
        // The step moves from the state on the other side of the change to the state on this side.
        const auto& from = valueOf (c, ! forward);
        const auto& to = valueOf (c, forward);
        applyChangedFields (banks[(size_t) c.a].steps[(size_t) c.b], from, to);
        // The pads are the current bank's working copy; their sounds belong to the automation bank.
        if (c.a == currentBank)
            applyChangedFields (pads[(size_t) c.b], from, to, false);
    }

    for (const auto& c : d.loopLengths)
    {
        if (! isValidBank (c.a))
            continue;
        // Loop lengths are clamped again, and a playhead past the new end wraps as in
        // `setLoopLength`.
        const int length = clampLoopLength (valueOf (c, forward));
        banks[(size_t) c.a].loopLength = length;
        if (c.a == currentBank)
        {
            currentLoopLength = length;
            if (playing && currentStep >= currentLoopLength)
                currentStep %= currentLoopLength;
        }
    }

    if (! d.automation.empty())
    {
        // The automation is read once with the pads merged in, and each change is applied to that
        // step's sound and recorded values.
        const auto current = automation.banksWithPads (pads);
        for (const auto& c : d.automation)
        {
            // Bank indexes must lie in 0..numAutomationBanks-1 and step indexes must be valid;
            // other entries are skipped.
            if (c.a < 0 || c.a >= numAutomationBanks || ! isValidStep (c.b))
                continue;
            const auto& bank = current[(size_t) c.a];
            AutomationStep step { bank.sounds[(size_t) c.b], bank.recordedValues[(size_t) c.b] };
            applyChangedFields (step, valueOf (c, ! forward), valueOf (c, forward));
            automation.setAutomationStep (c.a, c.b, step.sound, step.recordedValues, pads);
        }
    }

    if (d.settings.has_value())
    {
        // The delta is applied on top of the current settings and then taken through
        // `takeSettings`, so its side effects (timer restart, chain reset, key label) run.
        auto s = currentSettings();
        SequencerSettings::applyChangedFields (s, valueOf (*d.settings, ! forward), valueOf (*d.settings, forward));
        takeSettings (s);
    }

    if (! d.fxSets.empty() || d.activeFxSet.has_value())
    {
        // The mirror goes into its place first, so what others changed in it since stays.
        if (isValidBank (currentBank))
            storeFxBankSnapshot (activeFxSet, currentBank);
        for (const auto& c : d.fxSets)
            if ((c.a == 0 || c.a == 1) && isValidBank (c.b))
                ModelDelta::applyChangedFields (fxSets[(size_t) c.a][(size_t) c.b], valueOf (c, ! forward), valueOf (c, forward));
        if (d.activeFxSet.has_value())
            activeFxSet = juce::jlimit (0, 1, valueOf (*d.activeFxSet, forward));
        if (isValidBank (currentBank))
        {
            // The mirror is reloaded, clamped, from the active set's current bank and sent to the
            // engine.
            fxMirror = fxSets[(size_t) activeFxSet][(size_t) currentBank].clamped();
            pushFxMirrorToEngine();
        }
    }

    for (const auto& c : d.connections)
        host.setFxConnection (c.a, c.b, valueOf (c, forward));

    if (d.stepSoundBase.has_value())
        stepSoundBase = valueOf (*d.stepSoundBase, forward);

    // A delta can touch any part of the model, so every change flag is raised.
    notify (padsChanged | bankChanged | settingsChanged | transportChanged | fxChanged | automationChanged);
}

//==============================================================================
void SequencerModel::recordStep (std::unique_ptr<HistoryStep> step)
{
    if (auto* top = history.newest())
    {
        // The previous top step loses its full before-state, because a step with another one above
        // it can no longer grow.
        top->modelBefore.reset();
        // A load's name is known once the next step begins at the latest.
        if (! top->nameAfterKnown)
        {
            top->nameAfter = step->nameBefore;
            top->nameAfterKnown = true;
        }
    }
    // Only a step with a merge key can grow into a burst; `burstStep` points at it until something
    // else ends the burst.
    const bool mayGrow = step->mergeKey.isNotEmpty();
    history.record (std::move (step));
    burstStep = mayGrow ? history.newest() : nullptr;
    notify (historyChanged);
}

bool SequencerModel::continuesBurst (const juce::String& mergeKey) const
{
    const auto* top = history.nextUndo();
    // A burst continues only while the top undo step is still the burst step, has the same
    // non-empty key, and ended within burstWindowMs.
    return mergeKey.isNotEmpty() && top != nullptr && top == burstStep && top->mergeKey == mergeKey
        && clock.nowMs() - top->endedAtMs <= burstWindowMs;
}

void SequencerModel::burstGrew (bool changesNothing)
{
    auto* top = history.newest();
    // The end time moves on with each addition, so clicks that each come within the window keep
    // merging however long the burst lasts.
    top->endedAtMs = clock.nowMs();
    top->nameAfter = host.getPresetNameState();
    // A burst back where it began is no step at all.
    if (changesNothing)
    {
        keepNameUnedited (top->nameBefore);
        history.dropNewest();
        burstStep = nullptr;
    }
    else
    {
        history.newestChanged();
    }
    notify (historyChanged);
}

void SequencerModel::keepNameUnedited (const PresetNameState& before)
{
    // A hand that changed nothing (a box set to the choice it showed, a burst back to where it
    // began) leaves the preset unedited: the name shows no "*" for it, and undo owes it nothing.
    const auto now = host.getPresetNameState();
    // The name is restored only when the state differs but the name text is the same, so a real
    // rename is kept.
    if (now != before && now.name == before.name)
        host.setPresetNameState (before);
}

void SequencerModel::closeOpenSteps()
{
    // An edit committed here uses the namer of an inner edit, since the outer one has not given
    // its own.
    if (pendingEdit != nullptr)
        commitEdit (pendingEdit->innerNamer);
    // Depth returns to zero, so `endEdit` calls for edits still open return at once.
    editDepth = 0;
    endAllParameterGestures();
}

void SequencerModel::beginEdit (const juce::String& name, const juce::String& mergeKey)
{
    // Only the outermost edit captures state, and the depth still counts while recording is
    // suspended, so begins and ends stay balanced.
    if (++editDepth > 1 || recordingSuspended())
        return;
    pendingEdit = std::make_unique<PendingEdit>();
    pendingEdit->name = name;
    pendingEdit->mergeKey = mergeKey;
    pendingEdit->before = std::make_unique<ModelState> (captureModelState());
    pendingEdit->nameBefore = host.getPresetNameState();
}

void SequencerModel::endEdit (const StepNamer& namer)
{
    if (editDepth == 0)
        return;
    // The first inner namer is kept, and only when the outer edit ends without its own namer is it
    // used.
    if (--editDepth > 0)
    {
        if (pendingEdit != nullptr && namer && ! pendingEdit->innerNamer)
            pendingEdit->innerNamer = namer;
        return;
    }
    if (pendingEdit != nullptr)
        commitEdit (namer ? namer : pendingEdit->innerNamer);
}

void SequencerModel::commitEdit (const StepNamer& givenNamer)
{
    // The pending edit is moved out first, so it is null while the namer runs and while the step
    // is recorded.
    auto p = std::move (pendingEdit);
    const StepNamer namer = givenNamer;
    const auto after = captureModelState();
    // Each noted parameter reads its value now, and parameters that end where they began are
    // dropped.
    for (auto& c : p->parameters)
        c.after = host.getParameterNormalised (c.id);
    p->parameters.erase (std::remove_if (p->parameters.begin(), p->parameters.end(),
                                         [] (const ParameterChange& c) { return c.before == c.after; }),
                         p->parameters.end());
    // Each noted scene slot takes its contents after the edit.
    for (auto& s : p->scenes)
        s.after = copyScene (s.slot);

    const auto now = clock.nowMs();
    if (continuesBurst (p->mergeKey))
    {
        auto* top = history.newest();
        top->model = std::make_unique<ModelDelta> (ModelDelta::between (*top->modelBefore, after));
        for (const auto& c : p->parameters)
        {
            auto it = std::find_if (top->parameters.begin(), top->parameters.end(),
                                    [&c] (const ParameterChange& t) { return t.id == c.id; });
            if (it != top->parameters.end())
                it->after = c.after;
            else
                top->parameters.push_back (c);
        }
        top->parameters.erase (std::remove_if (top->parameters.begin(), top->parameters.end(),
                                               [] (const ParameterChange& c) { return c.before == c.after; }),
                               top->parameters.end());
        top->name = namer ? namer (*top->modelBefore, after) : p->name;
        burstGrew (top->model->isEmpty() && top->parameters.empty() && top->scenes.empty());
        return;
    }

    auto delta = ModelDelta::between (*p->before, after);
    // An edit that changed nothing records no step, and it leaves the preset's name unedited.
    if (delta.isEmpty() && p->parameters.empty() && p->scenes.empty())
    {
        keepNameUnedited (p->nameBefore);
        return;
    }

    auto step = std::make_unique<HistoryStep>();
    step->name = namer ? namer (*p->before, after) : p->name;
    if (! delta.isEmpty())
        step->model = std::make_unique<ModelDelta> (std::move (delta));
    step->parameters = std::move (p->parameters);
    step->scenes = std::move (p->scenes);
    step->nameBefore = p->nameBefore;
    step->nameAfter = host.getPresetNameState();
    step->nameAfterKnown = true;
    step->mergeKey = p->mergeKey;
    step->endedAtMs = now;
    // Only a mergeable step keeps the full before-state that a growing burst is measured from.
    if (p->mergeKey.isNotEmpty())
        step->modelBefore = std::move (p->before);
    recordStep (std::move (step));
}

void SequencerModel::noteParameterBefore (const juce::String& id)
{
    // Outside an edit, or for an id the host does not have, nothing is noted; a repeated id keeps
    // its first before value.
    if (pendingEdit == nullptr || ! host.hasParameter (id))
        return;
    auto& list = pendingEdit->parameters;
    if (std::none_of (list.begin(), list.end(), [&id] (const ParameterChange& c) { return c.id == id; }))
        list.push_back ({ id, host.getParameterNormalised (id), 0.0f });
}

void SequencerModel::setParameterAsEdit (const juce::String& id, float normalised)
{
    noteParameterBefore (id);
    // The value is noted before it is set, so the enclosing edit records the change.
    host.setParameterNormalised (id, normalised);
}

void SequencerModel::noteSceneBefore (int slotIndex)
{
    // Only the first note of a slot within an edit copies its contents.
    if (pendingEdit == nullptr || slotIndex < 0 || slotIndex >= numSceneSlots)
        return;
    auto& list = pendingEdit->scenes;
    if (std::none_of (list.begin(), list.end(), [slotIndex] (const SceneChange& c) { return c.slot == slotIndex; }))
    {
        SceneChange c;
        c.slot = slotIndex;
        c.before = copyScene (slotIndex);
        list.push_back (std::move (c));
    }
}

//==============================================================================
void SequencerModel::beginParameterGesture (const juce::String& id, bool instant)
{
    if (recordingSuspended() || ! host.hasParameter (id))
        return;
    // Inside an edit, a gesture becomes part of that edit and is not recorded as a step of its
    // own.
    if (pendingEdit != nullptr)
    {
        noteParameterBefore (id);
        return;
    }
    // A second begin for an id already open is ignored.
    for (const auto& g : gestures)
        if (g.id == id)
            return;
    gestures.push_back ({ id, host.getParameterNormalised (id), host.getPresetNameState(), instant });
}

void SequencerModel::endParameterGesture (const juce::String& id)
{
    auto it = std::find_if (gestures.begin(), gestures.end(), [&id] (const PendingGesture& g) { return g.id == id; });
    if (it == gestures.end())
        return;
    // The gesture is copied before it is erased, and it is removed even when recording is
    // suspended, so it does not stay open.
    const auto g = *it;
    gestures.erase (it);
    if (recordingSuspended())
        return;

    const float after = host.getParameterNormalised (id);
    // Only instant gestures get a merge key, so dragged gestures never merge.
    const auto key = g.instant ? parameterBurstPrefix + id : juce::String();
    if (continuesBurst (key))
    {
        auto* top = history.newest();
        // A step grown here was created below with exactly one parameter change, so `front()` is
        // that change.
        auto& change = top->parameters.front();
        change.after = after;
        top->name = parameterStepName (id, change.before, after);
        // A burst that returns to its starting value is dropped.
        burstGrew (change.before == change.after);
        return;
    }
    // A gesture that ends where it began records nothing.
    if (after == g.before)
    {
        keepNameUnedited (g.nameBefore);
        return;
    }

    auto step = std::make_unique<HistoryStep>();
    step->parameters.push_back ({ id, g.before, after });
    step->name = parameterStepName (id, g.before, after);
    step->nameBefore = g.nameBefore;
    step->nameAfter = host.getPresetNameState();
    step->nameAfterKnown = true;
    step->mergeKey = key;
    step->endedAtMs = clock.nowMs();
    recordStep (std::move (step));
}

void SequencerModel::endAllParameterGestures()
{
    // The ids are copied first, because `endParameterGesture` erases from `gestures` while the
    // loop runs.
    juce::StringArray open;
    for (const auto& g : gestures)
        open.add (g.id);
    for (const auto& id : open)
        endParameterGesture (id);
}

//==============================================================================
void SequencerModel::beginSessionStep (const juce::String& name, bool namedByPreset)
{
    // Nested loads, history replays and restores record no step, but the depth still counts so
    // `endSessionStep` stays balanced.
    if (sessionDepth++ > 0 || applyingHistory || takingRestore)
        return;
    // A load ends whatever edit was under way; the load itself is the next step.
    if (pendingEdit != nullptr)
        commitEdit (pendingEdit->innerNamer);
    editDepth = 0;
    endAllParameterGestures();

    pendingSession = std::make_unique<PendingSession>();
    pendingSession->name = name;
    pendingSession->namedByPreset = namedByPreset;
    // The whole session before the load is captured, so undo can put it back in one piece.
    pendingSession->before = std::make_unique<SessionReplacement> (captureWholeSession());
    pendingSession->nameBefore = host.getPresetNameState();
}

void SequencerModel::endSessionStep()
{
    // An unmatched end is ignored, and only the outermost end records.
    if (sessionDepth == 0 || --sessionDepth > 0)
        return;
    auto p = std::move (pendingSession);
    if (p == nullptr)
        return;
    // A load that changed nothing (the preset that was there, a file that did not read) is no step.
    if (captureWholeSession().sameAs (*p->before))
        return;

    auto step = std::make_unique<HistoryStep>();
    step->name = p->name;
    // The name after the load is left unknown here; it is filled in when the next step is recorded
    // or when this one is first undone.
    step->namedByPreset = p->namedByPreset;
    step->sessionBefore = std::move (p->before);
    step->nameBefore = p->nameBefore;
    step->endedAtMs = clock.nowMs();
    recordStep (std::move (step));
}
