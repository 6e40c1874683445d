#pragma once

#include "sequencer/ModelState.h"
#include "sequencer/PresetNameState.h"
#include "sequencer/SceneSlots.h"
#include "sequencer/SessionReplacement.h"

#include <deque>
#include <memory>
#include <vector>

// A parameter the step moved, by its normalised values.
struct ParameterChange
{
    juce::String id;
    float before = 0.0f, after = 0.0f;
};

// A scene slot the step wrote.
struct SceneChange
{
    int slot = 0;
    SceneSlot before, after;
};

// One undoable step: what it changed and how to name it. A gesture holds one parameter; an
// edit of the pattern, the settings or the FX web holds what changed in the model (and the
// parameters it wrote along the way); a load holds the whole session it replaced.
struct HistoryStep
{
    juce::String name;
    // A preset load is named after the preset the box shows once it is loaded.
    bool namedByPreset = false;

    std::vector<ParameterChange> parameters;
    std::unique_ptr<ModelDelta> model;
    std::vector<SceneChange> scenes;
    // Loads: the session before, and the session after (taken when the step is first undone,
    // so it holds whatever came with the load, the preset's name too).
    std::unique_ptr<SessionReplacement> sessionBefore, sessionAfter;

    PresetNameState nameBefore, nameAfter;
    bool nameAfterKnown = false;

    // A burst on one control (wheel clicks, typed values) continues the newest step while it
    // carries the same key and ends within the burst window.
    juce::String mergeKey;
    juce::int64 endedAtMs = 0;
    // The whole model before the burst, kept only while the step may still grow.
    std::unique_ptr<ModelState> modelBefore;

    size_t bytes = 0;

    // What it holds, roughly, in bytes; the burst's model copy is not counted (there is one).
    size_t measure() const;
};

// The undo and redo lists. The newest steps are kept; the oldest go once the whole history
// passes its memory budget (the newest step always stays). A new step clears the redo list.
// Undoing never costs undo depth: a load's step grows when it is first undone (it keeps the
// session after the load for redo), and what the budget then takes comes off the far end of
// the redo list only (the step just undone stays, so the history may pass its budget by that
// one step until the next edit).
class EditHistory
{
public:
    static constexpr size_t defaultBudgetBytes = 16 * 1024 * 1024;

    void setBudget (size_t bytes);
    size_t getBudget() const { return budget; }

    // A new step on top of the undo list.
    void record (std::unique_ptr<HistoryStep> step);
    // The newest undoable step (null when there is none).
    HistoryStep* newest() { return undoSteps.empty() ? nullptr : undoSteps.back().get(); }
    // The newest step after it changed (a burst grew); it goes when it no longer changes anything.
    void newestChanged();
    void dropNewest();

    std::unique_ptr<HistoryStep> takeUndo();
    std::unique_ptr<HistoryStep> takeRedo();
    void pushUndo (std::unique_ptr<HistoryStep> step);   // after a redo: the redo list stays
    void pushRedo (std::unique_ptr<HistoryStep> step);

    bool canUndo() const { return ! undoSteps.empty(); }
    bool canRedo() const { return ! redoSteps.empty(); }
    const HistoryStep* nextUndo() const { return undoSteps.empty() ? nullptr : undoSteps.back().get(); }
    const HistoryStep* nextRedo() const { return redoSteps.empty() ? nullptr : redoSteps.back().get(); }
    int numUndo() const { return (int) undoSteps.size(); }
    int numRedo() const { return (int) redoSteps.size(); }
    size_t getBytes() const { return total; }
    // Steps dropped for the budget since the history began.
    int getNumDropped() const { return dropped; }
    void clear();

private:
    void add (std::deque<std::unique_ptr<HistoryStep>>& list, std::unique_ptr<HistoryStep> step);
    void trim();
    void trimRedo();

    std::deque<std::unique_ptr<HistoryStep>> undoSteps, redoSteps;   // newest at the back
    size_t total = 0;
    size_t budget = defaultBudgetBytes;
    int dropped = 0;
};
