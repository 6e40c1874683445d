#include "editor/fxweb/FxWebBinding.h"

#include "core/Parameters.h"
#include "core/PluginProcessor.h"
#include "editor/fxweb/FxParamTable.h"

namespace
{
constexpr int replacesMirror = SequencerModel::fxChanged | SequencerModel::bankChanged | SequencerModel::stateReloaded;

bool validIndex (int i)
{
    return WebGeometry::isValidNode (i);
}
}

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

    model.addListener (this);
    view.getState().syncConnections (model.getFxConnections());
    view.repaint();
}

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

void FxWebBinding::setEffectControl (int index, int param, float value)
{
    const auto& range = FxParamTable::param (index, param);
    if (! validIndex (index) || ! range.isVariable())
        return;
    value = juce::jlimit (range.min, range.max, value);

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
