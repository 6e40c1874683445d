#pragma once

#include "editor/fxweb/SpiderWebRouter.h"
#include "sequencer/SequencerModel.h"

class ZelvoraAudioProcessor;
class FxWeb;

// Connects the FX web view to the instrument. The view reads the sequencer model's FX mirror;
// its changes are written into that mirror (so A/B sets, bank snapshots, presets and the
// model's hand-over to the processor see them) and into the engine. Random effect controls
// from FxRan and FxShift go through the plug-in parameters, so they last and the host sees them.
// When the model replaces the mirror (bank switch, A/B, reload) a drag in progress ends. Each
// press of the web (a click, a drag, a wiring) and each FxRan or FxShift is one undo step,
// named for what it changed ("FX VERB level 20% -> 55%").
//
// Create it after the model and the view and destroy it before either.
class FxWebBinding : private SequencerModel::Listener
{
public:
    FxWebBinding (SequencerModel& model, ZelvoraAudioProcessor& processor, SpiderWebRouter& view);
    ~FxWebBinding() override;

    FxWebBinding (const FxWebBinding&) = delete;
    FxWebBinding& operator= (const FxWebBinding&) = delete;

private:
    void sequencerModelChanged (SequencerModel& model, int changes) override;

    template <typename Edit>
    void editMirror (Edit&& edit);
    void setConnection (int from, int to, bool added);
    void setEffectControl (int index, int param, float value);
    // The name of a press's step, from the web before and after it.
    static juce::String describeWebChange (const ModelState& before, const ModelState& after);

    SequencerModel& model;
    ZelvoraAudioProcessor& processor;
    SpiderWebRouter& view;
    FxWeb& web;
    bool writingMirror = false;
    juce::String editName;
};
