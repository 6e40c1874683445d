/*
 * Wires the FX web view's callbacks so that each change is written both into the sequencer model's
 * FX mirror and into the engine's FX web, and names the undo steps those changes make. Mix edits
 * go through `editMirror`, which copies the mirror, changes the copy and sets it back while
 * `writingMirror` is raised, so that `sequencerModelChanged` ignores the model's echo of that
 * write. Any other replacement of the mirror cancels the view's gestures and resyncs its wiring.
 * Effect controls pass through the processor's parameters first, and the view and the engine get
 * whatever value the parameter holds afterwards.
 */
#include "editor/fxweb/FxWebBinding.h"

#include "core/Parameters.h"
#include "core/PluginProcessor.h"
#include "editor/fxweb/FxParamTable.h"

namespace
{
// These are the model changes that swap the mirror out from under the view. Any of them, unless it
// comes from our own write, cancels a gesture.
constexpr int replacesMirror = SequencerModel::fxChanged | SequencerModel::bankChanged | SequencerModel::stateReloaded;

bool validIndex (int i)
{
    return WebGeometry::isValidNode (i);
}

constexpr const char* fxWebStepName = "FX web";
constexpr const char* arrow = " -> ";

// Rounds to a whole percent: 0.555 gives 55.5, which reads "56%".
juce::String percent (float v) { return juce::String (juce::roundToInt (v * 100.0f)) + "%"; }

// Shows pan as a whole percent with a side letter: -0.004 rounds to 0 and reads "C", -0.25 reads
// "L25" and 0.5 reads "R50".
juce::String panText (float pan)
{
    const int amount = juce::roundToInt (std::abs (pan) * 100.0f);
    return amount == 0 ? juce::String ("C") : (pan < 0.0f ? "L" : "R") + juce::String (amount);
}

juce::String label (int node) { return WebGeometry::nodes()[(size_t) node].label; }
}

// Names an unnamed press by the first difference it finds. A wiring change anywhere wins. After
// that, for the active set's banks in order, it checks master mix, then master pan, then each
// node's on/off, level and pan. A bank that differs only in pitch or in other fields falls through
// to the plain step name.
juce::String FxWebBinding::describeWebChange (const ModelState& before, const ModelState& after)
{
    const auto prefix = juce::String ("FX ");
    for (int a = 0; a < WebGeometry::numNodes; ++a)
        for (int b = 0; b < WebGeometry::numNodes; ++b)
        {
            const bool was = before.connections[(size_t) a][(size_t) b], is = after.connections[(size_t) a][(size_t) b];
            if (was != is)
                return prefix + (is ? "wire " : "unwire ") + label (a) + " - " + label (b);
        }

    // The web of the bank and set being edited: the one the mirror stands in for.
    const auto& x = before.fxSets[(size_t) after.activeFxSet];
    // Both snapshots are read at after's set index, so they describe the same slot.
    const auto& y = after.fxSets[(size_t) after.activeFxSet];
    for (size_t bank = 0; bank < x.size(); ++bank)
    {
        const auto& p = x[bank];
        const auto& q = y[bank];
        // One comparison skips an unchanged bank as a whole.
        if (p == q)
            continue;
        if (p.masterMix != q.masterMix)
            return prefix + "mix " + percent (p.masterMix) + arrow + percent (q.masterMix);
        if (p.masterPan != q.masterPan)
            return prefix + "pan " + panText (p.masterPan) + arrow + panText (q.masterPan);
        for (int i = 0; i < WebGeometry::numNodes; ++i)
        {
            const auto k = (size_t) i;
            if (p.enabled[k] != q.enabled[k])
                return prefix + label (i) + (q.enabled[k] ? " on" : " off");
            if (p.level[k] != q.level[k])
                return prefix + label (i) + " level " + percent (p.level[k]) + arrow + percent (q.level[k]);
            if (p.pan[k] != q.pan[k])
                return prefix + label (i) + " pan " + panText (p.pan[k]) + arrow + panText (q.pan[k]);
        }
    }
    return fxWebStepName;
}

// Each mix callback checks the node index, clamps the value to the range the mirror keeps, then
// writes the mirror and after that the engine. The listener is added and the connections synced
// last, so the view starts from the model's wiring.
FxWebBinding::FxWebBinding (SequencerModel& m, ZelvoraAudioProcessor& p, SpiderWebRouter& v)
    : model (m), processor (p), view (v), web (p.getFxWeb())
{
    view.setParameterTree (&processor.getParameterTree());
    view.setMirrorSource (&model.getFxMirror());

    view.onEnabledChanged = [this] (int i, bool on) {
        if (! validIndex (i))
            return;
        editMirror ([&] (FxBankSnapshot& s) { s.enabled[(size_t) i] = on; });
        web.setEffectEnabled (i, on);
    };
    view.onConnectionChanged = [this] (int from, int to, bool added) { setConnection (from, to, added); };
    view.onLevelChanged = [this] (int i, float level) {
        if (! validIndex (i))
            return;
        level = juce::jlimit (0.0f, 1.0f, level);
        editMirror ([&] (FxBankSnapshot& s) { s.level[(size_t) i] = level; });
        web.setEffectMix (i, level);
    };
    view.onPanChanged = [this] (int i, float pan) {
        if (! validIndex (i))
            return;
        pan = juce::jlimit (-1.0f, 1.0f, pan);
        editMirror ([&] (FxBankSnapshot& s) { s.pan[(size_t) i] = pan; });
        web.setEffectPan (i, pan);
    };
    view.onPitchChanged = [this] (int i, float semitones) {
        if (! validIndex (i))
            return;
        semitones = juce::jlimit (-FxBankSnapshot::maxPitch, FxBankSnapshot::maxPitch, semitones);
        editMirror ([&] (FxBankSnapshot& s) { s.pitch[(size_t) i] = semitones; });
        web.setEffectPitch (i, semitones);
    };
    view.onMasterMixChanged = [this] (float mix) {
        mix = juce::jlimit (0.0f, 1.0f, mix);
        editMirror ([&] (FxBankSnapshot& s) { s.masterMix = mix; });
        web.setMasterMix (mix);
    };
    view.onMasterPanChanged = [this] (float pan) {
        pan = juce::jlimit (-1.0f, 1.0f, pan);
        editMirror ([&] (FxBankSnapshot& s) { s.masterPan = pan; });
        web.setMasterPan (pan);
    };
    view.onParamChanged = [this] (int i, int param, float value) { setEffectControl (i, param, value); };
    view.onSettle = [this] { web.settleSmoothers(); };
    // Remembers the name so that onEditEnd can tell a named edit from a plain press. An empty name
    // is begun under the generic step name.
    view.onEditBegin = [this] (const juce::String& name) {
        editName = name;
        model.beginEdit (name.isNotEmpty() ? name : juce::String (fxWebStepName));
    };
    // A named edit (FxRan, FxShift) keeps its name; a plain press gets its name from
    // describeWebChange, using the model's states before and after.
    view.onEditEnd = [this] {
        if (editName.isNotEmpty())
            model.endEdit();
        else
            model.endEdit (&FxWebBinding::describeWebChange);
    };

    model.addListener (this);
    view.getState().syncConnections (model.getFxConnections());
    view.repaint();
}

// The callbacks are cleared before the popup is closed and the view detached, so the view cannot
// call into this binding once it is gone.
FxWebBinding::~FxWebBinding()
{
    model.removeListener (this);

    view.onEnabledChanged = nullptr;
    view.onConnectionChanged = nullptr;
    view.onLevelChanged = nullptr;
    view.onPanChanged = nullptr;
    view.onPitchChanged = nullptr;
    view.onMasterMixChanged = nullptr;
    view.onMasterPanChanged = nullptr;
    view.onParamChanged = nullptr;
    view.onSettle = nullptr;
    view.onEditBegin = nullptr;
    view.onEditEnd = nullptr;

    view.closePopup();
    view.setParameterTree (nullptr);
    view.setMirrorSource (nullptr);
}

void FxWebBinding::sequencerModelChanged (SequencerModel&, int changes)
{
    // Our own writes come back as fxChanged too; anything else replaced the settings under
    // the mouse, and a drag must not carry on into them.
    if (writingMirror || (changes & replacesMirror) == 0)
        return;
    view.cancelGestures();
    // A restore or a load may have rewired the engine.
    view.getState().syncConnections (model.getFxConnections());
    view.repaint();
}

// Read-modify-write of the whole snapshot. The flag is raised only around setFxMirror, so the
// listener call that the write triggers returns early. ScopedValueSetter restores the flag when
// its scope ends.
template <typename Edit>
void FxWebBinding::editMirror (Edit&& edit)
{
    FxBankSnapshot s = model.getFxMirror();
    edit (s);
    {
        const juce::ScopedValueSetter<bool> writing (writingMirror, true);
        model.setFxMirror (s);
    }
    view.repaint();
}

void FxWebBinding::setConnection (int from, int to, bool added)
{
    if (! validIndex (from) || ! validIndex (to))
        return;
    web.setConnection (from, to, added);
    // The view counts a pair once in either direction, so an unwiring may name the wire's ends
    // the other way round: clear both.
    if (! added)
        web.setConnection (to, from, false);
}

// Ignores missing or fixed controls (min == max, such as slot 3 of DISTORTION) and clamps to the
// table's range. It then sends the value through the host-visible parameter as one gesture.
void FxWebBinding::setEffectControl (int index, int param, float value)
{
    const auto& range = FxParamTable::param (index, param);
    if (! validIndex (index) || ! range.isVariable())
        return;
    value = juce::jlimit (range.min, range.max, value);

    // If the tree has no parameter with this ID, the view's stored value is left alone and the
    // engine gets the clamped value as it is.
    if (auto* p = processor.getParameterTree().getParameter (ParamIDs::effectControl (index, param)))
    {
        p->beginChangeGesture();
        p->setValueNotifyingHost (p->convertTo0to1 (value));
        p->endChangeGesture();
        // The parameter may snap (whole divisions, modes): keep what it holds.
        value = p->convertFrom0to1 (p->getValue());
        view.getState().setParamValue (index, param, value);
    }
    web.setEffectParam (index, param, value);
}
