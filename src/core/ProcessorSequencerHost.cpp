/*
 * Adapts the processor to the sequencer model's host interface. Notes go into the processor's
 * keyboard state, parameters are looked up by ID in the parameter tree, and tempo, position and
 * MIDI clock readings come from the processor's atomics. The take methods consume one-shot flags
 * by exchanging them with false. FX settings are converted between the bank form and the engine
 * form, and the FX snapshot is read and pushed to the engine under the sequencer state's lock.
 * `drivesPlayer` decides whether patterns are really published, whether count-in clicks go through
 * the link, and whether the step player is exposed. `takenRestore` follows the restore generation,
 * so a restore is reported once and publishing carries the generation this model last saw.
 */
#include "core/ProcessorSequencerHost.h"

#include "core/PluginProcessor.h"

// Starting from the current restore generation means takeStateReplaced reports only restores made
// after this host exists.
ProcessorSequencerHost::ProcessorSequencerHost (ZelvoraAudioProcessor& p, bool player)
    : processor (p), drivesPlayer (player), takenRestore (p.getSequencerState().restoreGeneration.load())
{
}

// An unknown ID yields nullptr, and every caller turns that into a neutral answer: false, 0, -1,
// no write, or the base description.
juce::RangedAudioParameter* ProcessorSequencerHost::find (const juce::String& id) const
{
    return processor.getParameterTree().getParameter (id);
}

void ProcessorSequencerHost::noteOn (int channel, int note, float velocity)
{
    processor.getKeyboardState().noteOn (channel, note, velocity);
}

void ProcessorSequencerHost::noteOff (int channel, int note)
{
    processor.getKeyboardState().noteOff (channel, note, 0.0f);
}

bool ProcessorSequencerHost::isNoteOn (int channel, int note) const
{
    return processor.getKeyboardState().isNoteOn (channel, note);
}

bool ProcessorSequencerHost::hasParameter (const juce::String& id) const
{
    return find (id) != nullptr;
}

float ProcessorSequencerHost::getParameterNormalised (const juce::String& id) const
{
    auto* p = find (id);
    return p != nullptr ? p->getValue() : 0.0f;
}

float ProcessorSequencerHost::getParameterPlain (const juce::String& id) const
{
    auto* p = find (id);
    // The stored value is clamped to 0..1 before conversion, so the plain value stays within the
    // parameter's range.
    return p != nullptr ? p->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, p->getValue())) : 0.0f;
}

void ProcessorSequencerHost::setParameterNormalised (const juce::String& id, float normalised)
{
    // A non-finite value is dropped instead of written. A finite one is clamped to 0..1 before the
    // host is notified.
    if (auto* p = find (id); p != nullptr && std::isfinite (normalised))
        p->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, normalised));
}

void ProcessorSequencerHost::setParameterPlain (const juce::String& id, float plainValue)
{
    // The plain value is first snapped to a legal value of the range, so a stepped parameter gets
    // a value it can hold, and is then converted to normalised.
    if (auto* p = find (id); p != nullptr && std::isfinite (plainValue))
        p->setValueNotifyingHost (p->convertTo0to1 (p->getNormalisableRange().snapToLegalValue (plainValue)));
}

int ProcessorSequencerHost::getNoteInputMode() const { return processor.sequencerLink.noteInputMode.load(); }
void ProcessorSequencerHost::setNoteInputMode (int mode)
{
    // Any mode other than 0 or 1 is clamped to one of them. The stored choice is set under the
    // state lock, and the atomic the audio thread reads once per block is set alongside it.
    mode = juce::jlimit (0, 1, mode);
    auto& state = processor.getSequencerState();
    const juce::ScopedLock sl (state.lock);
    state.noteInputMode = mode;
    processor.sequencerLink.noteInputMode.store (mode);
}

// Only the atomic the audio thread reads changes here; the choice stored in the sequencer state
// stays as it was.
void ProcessorSequencerHost::releaseNoteInput() { processor.sequencerLink.noteInputMode.store (freeMode); }
// The step player takes host bank requests and stops inside the block.
int ProcessorSequencerHost::takeRequestedBank() { return -1; }
bool ProcessorSequencerHost::takeSeqStopRequest() { return false; }
// With the player, it places count-in clicks on their steps itself.
void ProcessorSequencerHost::requestClick()
{
    // Without the player, the click goes through the link's atomic, and the audio thread takes it
    // from there.
    if (! drivesPlayer)
        processor.sequencerLink.clickRequest.store (true);
}
double ProcessorSequencerHost::getHostBpm() const { return processor.transport.hostBpm.load(); }
bool ProcessorSequencerHost::isHostPlaying() const { return processor.transport.hostPlaying.load(); }
double ProcessorSequencerHost::getHostPpq() const { return processor.transport.hostPpq.load(); }
double ProcessorSequencerHost::getMidiClockBpm() const { return processor.transport.midiClockBpm.load(); }
bool ProcessorSequencerHost::isMidiClockBpmFresh() const { return processor.transport.midiClockBpmFresh.load(); }
// exchange(false) reads and clears in one step, so several ticks between two calls come back as a
// single true.
bool ProcessorSequencerHost::takeMidiClockTick() { return processor.transport.midiClockTick.exchange (false); }
bool ProcessorSequencerHost::takeMidiStartSeen() { return processor.transport.midiStartSeen.exchange (false); }
bool ProcessorSequencerHost::takeMidiStopSeen() { return processor.transport.midiStopSeen.exchange (false); }
bool ProcessorSequencerHost::takeStateReplaced()
{
    const auto restore = processor.getSequencerState().restoreGeneration.load();
    // Example: the generation was 3 when last taken and a restore made it 4; this returns true
    // once and records 4, and the next call returns false.
    if (restore == takenRestore)
        return false;
    takenRestore = restore;
    return true;
}

bool ProcessorSequencerHost::publishPattern (const PlayerPattern& pattern)
{
    // A host that does not drive the player reports success without publishing anything.
    return ! drivesPlayer || processor.publishModelPattern (pattern, takenRestore);
}

void ProcessorSequencerHost::replaceSession (const SessionReplacement& replacement)
{
    processor.replaceSession (replacement);
}

SequencerState& ProcessorSequencerHost::getSequencerState()
{
    return processor.getSequencerState();
}

// The engine's distortionOversample4x has no bank field, which is why toEngineSnapshot takes it as
// an argument.
FxBankSnapshot ProcessorSequencerHost::toBankSnapshot (const FxSnapshot& s)
{
    FxBankSnapshot b;
    b.masterMix = s.masterMix;
    b.masterPan = s.masterPan;
    for (size_t i = 0; i < (size_t) FxBankSnapshot::numEffects; ++i)
    {
        b.enabled[i] = s.effects[i].enabled;
        b.level[i] = s.effects[i].mix;
        b.pan[i] = s.effects[i].pan;
        b.pitch[i] = s.effects[i].pitch;
    }
    return b;
}

FxSnapshot ProcessorSequencerHost::toEngineSnapshot (const FxBankSnapshot& b, bool distortionOversample4x)
{
    FxSnapshot s;
    s.masterMix = b.masterMix;
    s.masterPan = b.masterPan;
    s.distortionOversample4x = distortionOversample4x;
    for (size_t i = 0; i < (size_t) FxBankSnapshot::numEffects; ++i)
        s.effects[i] = { b.enabled[i], b.level[i], b.pan[i], b.pitch[i] };
    return s;
}

FxBankSnapshot ProcessorSequencerHost::getFxSnapshot() const
{
    const juce::ScopedLock sl (processor.getSequencerState().lock);
    // Controller mixes are absorbed before the snapshot is read, and both happen under the same
    // lock.
    processor.absorbControllerMixes();
    return toBankSnapshot (processor.getFxSnapshot());
}

// The oversampling flag is carried over from the stored snapshot, because the bank form does not
// hold it.
void ProcessorSequencerHost::setFxSnapshot (const FxBankSnapshot& snapshot)
{
    // Only the stored copy: the engine hears it through pushFxToEngine.
    processor.storeFxSnapshot (toEngineSnapshot (snapshot, processor.getFxSnapshot().distortionOversample4x));
}

void ProcessorSequencerHost::pushFxToEngine (const FxBankSnapshot& settings)
{
    const juce::ScopedLock sl (processor.getSequencerState().lock);
    processor.getFxWeb().applySnapshot (toEngineSnapshot (settings, processor.getFxSnapshot().distortionOversample4x));
}

bool ProcessorSequencerHost::getFxConnection (int source, int target) const
{
    return processor.getFxWeb().getConnection (source, target);
}

void ProcessorSequencerHost::setFxConnection (int source, int target, bool connected)
{
    processor.getFxWeb().setConnection (source, target, connected);
}

std::uint32_t ProcessorSequencerHost::takeControllerMixes (std::array<float, FxBankSnapshot::numEffects>& mixes)
{
    const juce::ScopedLock sl (processor.getSequencerState().lock);
    return processor.takeControllerMixesForEditor (mixes);
}

StepPlayer* ProcessorSequencerHost::getStepPlayer()
{
    // This is null unless this host drives the player, so other models cannot reach the audio
    // thread's player.
    return drivesPlayer ? &processor.getStepPlayer() : nullptr;
}

int ProcessorSequencerHost::getParameterIndex (const juce::String& id) const
{
    auto* p = find (id);
    return p != nullptr ? p->getParameterIndex() : -1;
}

float ProcessorSequencerHost::plainToNormalised (const juce::String& id, float plainValue) const
{
    auto* p = find (id);
    if (p == nullptr || ! std::isfinite (plainValue))
        return 0.0f;
    return p->convertTo0to1 (p->getNormalisableRange().snapToLegalValue (plainValue));
}

juce::StringArray ProcessorSequencerHost::getParameterIds() const
{
    juce::StringArray ids;
    // Only parameters that are RangedAudioParameter have an ID, so any other parameter is left
    // out.
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            ids.add (ranged->getParameterID());
    return ids;
}

SequencerHost::ParameterDisplay ProcessorSequencerHost::describeParameter (const juce::String& id, float normalised) const
{
    auto* p = find (id);
    if (p == nullptr)
        return SequencerHost::describeParameter (id, normalised);
    // The normalised value is clamped before both the value and the label are derived from it.
    const float v = juce::jlimit (0.0f, 1.0f, normalised);
    // Choices, switches and named steps are named by their label; the rest by their value.
    return { p->getName (maxNameLength), p->convertFrom0to1 (v),
             p->isDiscrete() || p->isBoolean() ? p->getText (v, maxNameLength) : juce::String() };
}

PresetNameState ProcessorSequencerHost::getPresetNameState() const
{
    return { processor.loadedPreset.getName(), processor.loadedPreset.isEdited() };
}

void ProcessorSequencerHost::setPresetNameState (const PresetNameState& state)
{
    processor.loadedPreset.set (state.name);
    // The edited mark applies only to a non-empty name, so an unnamed preset is never shown as
    // edited.
    if (state.edited && state.name.isNotEmpty())
        processor.loadedPreset.markEdited();
}
