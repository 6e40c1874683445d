/*
 * Writes the model's sequencer settings, every bank's steps and the FX web view into an
 * "EditorState" element, and wraps that element with a version, a description and the parameter
 * tree to form a preset root. It also reads these documents back by two paths: straight into a
 * live SequencerModel, or into a SessionReplacement that is applied elsewhere. Both paths use
 * readSettings to read attributes within their ranges and readStep to read step children. An
 * absent attribute falls back to its default, and an absent element leaves its target as it was.
 * The session path first clears automation, then reads the parameters, the sequencer and the FX,
 * and last copies the resulting FX snapshot into every bank slot.
 */
#include "presets/PresetDocument.h"

#include "core/SessionState.h"
#include "core/StepXml.h"

#include <cmath>

namespace
{
// Indexed by bank. The writer and readSettings both walk this array, so its order decides which
// bank each attribute belongs to.
constexpr std::array<const char*, numSeqBanks> bankLoopLengthNames { "loopLengthA", "loopLengthB", "loopLengthC",
                                                                     "loopLengthD" };
constexpr float defaultMasterMix = 1.0f;

// Flags are stored as integer attributes, 1 or 0.
int flag (bool on) { return on ? 1 : 0; }

// The step fields are always written. Automation and ramp children are added only when
// withAutomation is true, so a scene carries the bare step data.
void writeStep (juce::XmlElement& step, const SeqStep& s, int index, bool withAutomation)
{
    StoredXml::writeStepFields (step, s, index);
    if (! withAutomation)
        return;
    StepXml::writeAutomation (step, s.sound, s.recordedValues);
    StepXml::writeRamps (step, s.ramps);
}

// Reads automation and ramps without checking a flag, so preset steps and scene steps go through
// the same calls.
void readStep (const juce::XmlElement& e, SeqStep& s)
{
    StoredXml::readStepFields (e, s);
    StepXml::readAutomation (e, s.sound, s.recordedValues);
    StepXml::readRamps (e, s.ramps);
}

// Builds a fresh struct whose banks are untouched. readInt takes a default, then a lower and an
// upper bound. The single "loopLength" value is the default for every per-bank length, so a
// document holding only loopLength="8" gives each bank 8.
SequencerStateFields readSettings (const juce::XmlElement& seq)
{
    using StoredXml::readFlag;
    using StoredXml::readInt;

    SequencerStateFields f;
    const int loopLength = readInt (seq, "loopLength", 16, 1, numSeqSteps);
    for (size_t b = 0; b < bankLoopLengthNames.size(); ++b)
        f.bankLoopLengths[b] = readInt (seq, bankLoopLengthNames[b], loopLength, 1, numSeqSteps);
    // The bpm is read as a double and then limited to the model's range, so an out-of-range tempo
    // is pulled to the nearest limit.
    f.bpm = juce::jlimit (SequencerModel::minBpm, SequencerModel::maxBpm, StoredXml::readDouble (seq, "bpm", 120.0));
    f.noteDivision = readInt (seq, "noteDivision", 2, 0, StepTiming::numDivisions - 1);
    f.keyLockEnabled = readFlag (seq, "keyLockEnabled", false);
    f.selectedKey = readInt (seq, "selectedKey", 0, 0, Scales::numKeys - 1);
    f.selectedScale = readInt (seq, "selectedScale", 0, 0, Scales::numScales - 1);
    f.noteCutOnStep = readFlag (seq, "noteCutOnStep", false);
    f.noteCutOnLoopEnd = readFlag (seq, "noteCutOnLoopEnd", false);
    f.bankLoopEnabled = readFlag (seq, "bankLoopEnabled", false);
    f.bankLoopStartBank = readInt (seq, "bankLoopStartBank", 0, 0, numSeqBanks - 1);
    // The lower bound is 2, so a bank loop can never cover just one bank.
    f.bankLoopNumBanks = readInt (seq, "bankLoopNumBanks", 2, 2, numSeqBanks);
    return f;
}

// The settings are applied first. Then each bank is copied, its steps are patched and it is
// written back, so steps the document leaves out keep the model's current values.
void readSequencer (const juce::XmlElement& seq, SequencerModel& model)
{
    model.applySettings (readSettings (seq));

    // Slots with no child of a matching index are null and are skipped.
    const auto banks = StoredXml::childrenByIndex<numSeqBanks> (seq);
    for (size_t b = 0; b < banks.size(); ++b)
    {
        if (banks[b] == nullptr)
            continue;
        SeqBank bank = model.getBank ((int) b);
        const auto steps = StoredXml::childrenByIndex<numSeqSteps> (*banks[b]);
        for (size_t i = 0; i < steps.size(); ++i)
            if (steps[i] != nullptr)
                readStep (*steps[i], bank.steps[i]);
        model.setBank ((int) b, bank);
    }

    // Called only after every bank is stored, so the bank made current loads the steps just read.
    model.reloadBank (StoredXml::readInt (seq, "currentBank", 0, 0, numSeqBanks - 1));
}

// `fx` is taken by value as the base. The master mix and pan are always overwritten, using
// defaults when they are absent. An effect changes only when its child exists, and an effect child
// without "enabled" reads as off.
FxBankSnapshot readFxSettings (const juce::XmlElement& web, FxBankSnapshot fx)
{
    fx.masterMix = StoredXml::readFloat (web, "masterMix", defaultMasterMix, 0.0f, 1.0f);
    fx.masterPan = StoredXml::readFloat (web, "masterPan", 0.0f, -1.0f, 1.0f);

    const auto effects = StoredXml::childrenByIndex<FxBankSnapshot::numEffects> (web);
    for (size_t i = 0; i < effects.size(); ++i)
    {
        if (effects[i] == nullptr)
            continue;
        const auto& e = *effects[i];
        fx.enabled[i] = StoredXml::readFlag (e, "enabled", false);
        fx.level[i] = StoredXml::readFloat (e, "mix", 0.0f, 0.0f, 1.0f);
        fx.pan[i] = StoredXml::readFloat (e, "pan", 0.0f, -1.0f, 1.0f);
        fx.pitch[i] = StoredXml::readFloat (e, "pitch", 0.0f, -FxBankSnapshot::maxPitch, FxBankSnapshot::maxPitch);
    }
    return fx;
}

void readFxWeb (const juce::XmlElement& web, SequencerModel& model, bool replaceWiring)
{
    // The mirror is sent to the engine before the wiring is touched, so the levels apply even when
    // the wiring is kept.
    model.setFxMirror (readFxSettings (web, model.getFxMirror()));
    model.pushFxMirrorToEngine();

    // Scenes and files written before connections were stored leave the wiring as it is.
    if (! replaceWiring)
        return;
    model.setFxConnections (StoredXml::readConnections (web));
}

// Copies only what readSettings fills. Assigning the whole struct would also wipe the session's
// banks, current bank, automation banks and FX snapshots.
void copySettings (const SequencerStateFields& from, SequencerStateFields& to)
{
    to.bankLoopLengths = from.bankLoopLengths;
    to.bpm = from.bpm;
    to.noteDivision = from.noteDivision;
    to.keyLockEnabled = from.keyLockEnabled;
    to.selectedKey = from.selectedKey;
    to.selectedScale = from.selectedScale;
    to.noteCutOnStep = from.noteCutOnStep;
    to.noteCutOnLoopEnd = from.noteCutOnLoopEnd;
    to.bankLoopEnabled = from.bankLoopEnabled;
    to.bankLoopStartBank = from.bankLoopStartBank;
    to.bankLoopNumBanks = from.bankLoopNumBanks;
}

// Step sounds and recorded knob values belong to the sound they were made with.
void clearAutomation (SequencerStateFields& fields)
{
    // Runs before anything is read, so steps the document does not mention still lose their stored
    // sound and recorded values.
    for (auto& bank : fields.banks)
        for (auto& s : bank)
        {
            s.sound.stored = false;
            s.recordedValues.clear();
        }
    for (auto& bank : fields.automationBanks)
        bank = AutomationBank {};
    // The automation banks are now empty, so the selection goes back to the first one.
    fields.currentAutomationBank = 0;
}

// Steps are written into the session's banks in place. Banks and steps missing from the document
// keep their values, which clearAutomation has already stripped.
void readSequencerIntoSession (const juce::XmlElement& seq, SequencerStateFields& fields)
{
    copySettings (readSettings (seq), fields);

    const auto banks = StoredXml::childrenByIndex<numSeqBanks> (seq);
    for (size_t b = 0; b < banks.size(); ++b)
    {
        if (banks[b] == nullptr)
            continue;
        const auto steps = StoredXml::childrenByIndex<numSeqSteps> (*banks[b]);
        for (size_t i = 0; i < steps.size(); ++i)
            if (steps[i] != nullptr)
                readStep (*steps[i], fields.banks[b][i]);
    }

    fields.currentBank = StoredXml::readInt (seq, "currentBank", 0, 0, numSeqBanks - 1);
    // loopLength follows the current bank. For example, currentBank="2" with loopLengthC="12"
    // gives a loopLength of 12.
    fields.loopLength = fields.bankLoopLengths[(size_t) fields.currentBank];

    // How the pattern moves on is part of it: no bank advance and 4/4 unless the musician says so.
    const SequencerStateFields defaults;
    fields.autoAdvanceInterval = defaults.autoAdvanceInterval;
    fields.transitionByProbability = defaults.transitionByProbability;
    fields.timeSignature = defaults.timeSignature;
}

// Each stored value that survives sanitising is passed to the session by parameter ID.
void readParametersIntoSession (const juce::XmlElement& params, SessionReplacement& session,
                                const juce::AudioProcessorValueTreeState& tree)
{
    StoredXml::forEachStoredValue (StoredXml::sanitisedParameterState (params, tree), tree,
                                   [&session] (juce::RangedAudioParameter& p, float value) {
                                       session.setParameter (p.getParameterID(), value);
                                   });
}
}

//==============================================================================
bool PresetDocument::readIntoSession (const juce::XmlElement& preset, SessionReplacement& session,
                                      const juce::AudioProcessorValueTreeState& parameters)
{
    // A wrong root tag returns before the session is touched.
    if (! preset.hasTagName (rootType))
        return false;

    auto& fields = session.sequencer;
    // Clearing comes first, so automation from the previous session never survives into the
    // preset's.
    clearAutomation (fields);

    if (auto* params = StoredXml::findParameterElement (preset, parameters))
        readParametersIntoSession (*params, session, parameters);

    const auto* editorState = preset.getChildByName (editorStateType);
    // Both stay null when there is no editor state, and then only the parameters and the final FX
    // fill are applied.
    const auto* seq = editorState != nullptr ? editorState->getChildByName ("Sequencer") : nullptr;
    const auto* web = editorState != nullptr ? editorState->getChildByName ("FXWeb") : nullptr;

    // Limited to 0 or 1 so that it can index fxBankSnapshots. copySettings never changes
    // activeFxSet, so reading it here is enough.
    const int set = juce::jlimit (0, 1, fields.activeFxSet);
    if (seq != nullptr)
    {
        readSequencerIntoSession (*seq, fields);
        // Made current as a bank switch does: the FX web takes that bank's snapshot.
        session.fx = fields.fxBankSnapshots[(size_t) set][(size_t) fields.currentBank].clamped();
    }

    if (web != nullptr)
    {
        // The base is the current bank's snapshot when a Sequencer element was read. Effects
        // missing from FXWeb therefore keep that snapshot's values.
        session.fx = readFxSettings (*web, session.fx);
        // Files written before connections were stored leave the wiring as it is.
        session.replacesConnections = StoredXml::readInt (preset, "version", SessionState::oldestVersion)
                                      >= firstVersionWithConnections;
        // Connections are read only for version 4 and later. Otherwise session.connections is left
        // as it was. For example, version="3" leaves the wiring alone.
        if (session.replacesConnections)
            session.connections = StoredXml::readConnections (*web);
    }

    // Clamped again even when no FX was read, so every snapshot filled below is within range.
    session.fx = session.fx.clamped();
    // Both sets get the same snapshot in every bank.
    for (auto& sets : fields.fxBankSnapshots)
        sets.fill (session.fx);

    // The empty fallback name does not matter here, because only the category is compared.
    if (PresetInfo::read (preset, {}).category == sequenceCategory)
        fields.noteInputMode = SequencerHost::seqMode;
    return true;
}

// Builds the per-bank lengths from the stored banks, then replaces the current bank's length with
// the model's live loop length. The current bank is clamped for indexing, but when isValidBank
// rejects it the stored length stays. For example, a current bank of -1 reads bank 0 and keeps
// bank 0's stored length.
SequencerStateFields PresetDocument::currentSettings (const SequencerModel& model)
{
    SequencerStateFields f;
    f.currentBank = juce::jlimit (0, numSeqBanks - 1, model.getCurrentBank());
    for (int b = 0; b < numSeqBanks; ++b)
        f.bankLoopLengths[(size_t) b] = model.getBank (b).loopLength;
    if (isValidBank (model.getCurrentBank()))
        f.bankLoopLengths[(size_t) f.currentBank] = model.getCurrentLoopLength();
    f.loopLength = f.bankLoopLengths[(size_t) f.currentBank];
    f.bpm = model.getBpm();
    f.noteDivision = model.getNoteDivision();
    f.keyLockEnabled = model.getKeyLock().enabled;
    f.selectedKey = model.getKeyLock().key;
    f.selectedScale = model.getKeyLock().scale;
    f.noteCutOnStep = model.isNoteCutOnStep();
    f.noteCutOnLoopEnd = model.isNoteCutOnLoopEnd();
    f.bankLoopEnabled = model.isBankLoopEnabled();
    f.bankLoopStartBank = model.getBankLoopStartBank();
    f.bankLoopNumBanks = model.getBankLoopNumBanks();
    return f;
}

// The "loopLength" attribute is written next to the per-bank lengths so that readSettings has its
// fallback.
std::unique_ptr<juce::XmlElement> PresetDocument::createEditorState (const SequencerModel& model, bool withAutomation)
{
    auto editor = std::make_unique<juce::XmlElement> (editorStateType);
    const auto s = currentSettings (model);

    auto* seq = editor->createNewChildElement ("Sequencer");
    seq->setAttribute ("currentBank", s.currentBank);
    seq->setAttribute ("loopLength", s.loopLength);
    for (size_t b = 0; b < bankLoopLengthNames.size(); ++b)
        seq->setAttribute (bankLoopLengthNames[b], s.bankLoopLengths[b]);
    seq->setAttribute ("bpm", s.bpm);
    seq->setAttribute ("noteDivision", s.noteDivision);
    seq->setAttribute ("keyLockEnabled", flag (s.keyLockEnabled));
    seq->setAttribute ("selectedKey", s.selectedKey);
    seq->setAttribute ("selectedScale", s.selectedScale);
    seq->setAttribute ("noteCutOnStep", flag (s.noteCutOnStep));
    seq->setAttribute ("noteCutOnLoopEnd", flag (s.noteCutOnLoopEnd));
    seq->setAttribute ("bankLoopEnabled", flag (s.bankLoopEnabled));
    seq->setAttribute ("bankLoopStartBank", s.bankLoopStartBank);
    seq->setAttribute ("bankLoopNumBanks", s.bankLoopNumBanks);

    // Every bank and every step is written with its index, which is what childrenByIndex uses to
    // find them again.
    for (int b = 0; b < numSeqBanks; ++b)
    {
        auto* bank = seq->createNewChildElement ("Bank");
        bank->setAttribute ("index", b);
        for (int i = 0; i < numSeqSteps; ++i)
            writeStep (*bank->createNewChildElement ("Step"), model.getBank (b).steps[(size_t) i], i, withAutomation);
    }

    // The FX values come from the model's mirror.
    const auto& fx = model.getFxMirror();
    auto* web = editor->createNewChildElement ("FXWeb");
    web->setAttribute ("masterMix", (double) fx.masterMix);
    web->setAttribute ("masterPan", (double) fx.masterPan);
    for (int i = 0; i < FxBankSnapshot::numEffects; ++i)
    {
        auto* effect = web->createNewChildElement ("Effect");
        effect->setAttribute ("index", i);
        effect->setAttribute ("enabled", flag (fx.enabled[(size_t) i]));
        effect->setAttribute ("mix", (double) fx.level[(size_t) i]);
        effect->setAttribute ("pan", (double) fx.pan[(size_t) i]);
        effect->setAttribute ("pitch", (double) fx.pitch[(size_t) i]);
    }
    // Scenes store no wiring, which matches readEditorState leaving the wiring alone when
    // replaceWiring is false.
    if (withAutomation)
        StoredXml::writeConnections (*web, model.getFxConnections());
    return editor;
}

// The children are released into the root, which then owns them. If createXml returns null, the
// parameter element is left out and the preset is still written.
std::unique_ptr<juce::XmlElement> PresetDocument::createPreset (const SequencerModel& model,
                                                                juce::AudioProcessorValueTreeState& parameters,
                                                                const PresetInfo& info)
{
    auto root = std::make_unique<juce::XmlElement> (rootType);
    root->setAttribute ("version", version);
    root->addChildElement (info.createElement().release());
    if (auto params = parameters.copyState().createXml())
        root->addChildElement (params.release());
    root->addChildElement (createEditorState (model, true).release());
    return root;
}

// Each part is read only when present. Settings and banks go in before the FX web.
void PresetDocument::readEditorState (const juce::XmlElement& editorState, SequencerModel& model, bool replaceWiring)
{
    if (auto* seq = editorState.getChildByName ("Sequencer"))
        readSequencer (*seq, model);
    if (auto* web = editorState.getChildByName ("FXWeb"))
        readFxWeb (*web, model, replaceWiring);
}
