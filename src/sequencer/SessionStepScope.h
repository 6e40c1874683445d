#pragma once

#include "sequencer/SequencerModel.h"

// Makes a load one undoable step: the session as it is when the scope opens is kept, and undo
// brings it back whole (parameters, sequencer, FX web, recorded values) through the single load
// path. Open it where the load starts; a load that changes nothing leaves no step. Scopes nest:
// the outermost one is the step.
//
//     const SessionStepScope step (model, SessionStepScope::presetLoad);   // "Load preset Acid: Rubber"
//     const SessionStepScope step (model, "Load Scene 2");
class SessionStepScope
{
public:
    // Named "Load preset " + the name the preset box shows once the load is done.
    enum Naming { presetLoad };

    SessionStepScope (SequencerModel& m, Naming) : model (m) { model.beginSessionStep ({}, true); }
    SessionStepScope (SequencerModel& m, const juce::String& name) : model (m) { model.beginSessionStep (name, false); }
    ~SessionStepScope() { model.endSessionStep(); }

private:
    SequencerModel& model;

    JUCE_DECLARE_NON_COPYABLE (SessionStepScope)
};
