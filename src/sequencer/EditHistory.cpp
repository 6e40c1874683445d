/*
 * Keeps undo and redo steps with an estimated size each, and a running total that every add, take
 * and drop adjusts, so it equals the sum of the sizes of the steps in both lists. trim and
 * trimRedo then drop the oldest steps while the total is over the budget.
 */
#include "sequencer/EditHistory.h"

namespace
{
// An estimate rather than a measurement: 96 bytes per node of the parameter tree (its root and
// direct children) plus the editor state's text length. A tree with 150 children counts 14,496
// bytes.
size_t bytesOf (const SceneSlot& s)
{
    // A slot's parameter tree and editor state are a few kilobytes of XML-like nodes.
    constexpr size_t perNode = 96;
    size_t n = sizeof (SceneSlot);
    if (s.parameters.isValid())
        n += perNode * (size_t) (1 + s.parameters.getNumChildren());
    if (s.editorState != nullptr)
        n += s.editorState->toString().getNumBytesAsUTF8();
    return n;
}
}

size_t HistoryStep::measure() const
{
    size_t n = sizeof (HistoryStep) + HistoryBytes::of (name) + HistoryBytes::of (mergeKey)
             + HistoryBytes::of (nameBefore.name) + HistoryBytes::of (nameAfter.name);
    for (const auto& p : parameters)
        n += sizeof (p) + HistoryBytes::of (p.id);
    if (model != nullptr)
        n += model->bytes();
    for (const auto& s : scenes)
        n += bytesOf (s.before) + bytesOf (s.after);
    for (const auto* session : { sessionBefore.get(), sessionAfter.get() })
        if (session != nullptr)
            n += session->bytes();
    return n;
}

void EditHistory::setBudget (size_t bytes)
{
    budget = bytes;
    trim();
}

void EditHistory::add (std::deque<std::unique_ptr<HistoryStep>>& list, std::unique_ptr<HistoryStep> step)
{
    // The size is measured once here and stored, so take and drop subtract exactly what was added.
    step->bytes = step->measure();
    total += step->bytes;
    list.push_back (std::move (step));
}

void EditHistory::record (std::unique_ptr<HistoryStep> step)
{
    if (step == nullptr)
        return;
    // Redo steps leave the total before the list is cleared.
    for (auto& s : redoSteps)
        total -= s->bytes;
    redoSteps.clear();
    add (undoSteps, std::move (step));
    trim();
}

void EditHistory::newestChanged()
{
    if (auto* s = newest())
    {
        total -= s->bytes;
        s->bytes = s->measure();
        total += s->bytes;
        trim();
    }
}

void EditHistory::dropNewest()
{
    // No trim here, because removing a step only lowers the total.
    if (undoSteps.empty())
        return;
    total -= undoSteps.back()->bytes;
    undoSteps.pop_back();
}

std::unique_ptr<HistoryStep> EditHistory::takeUndo()
{
    if (undoSteps.empty())
        return {};
    auto step = std::move (undoSteps.back());
    undoSteps.pop_back();
    total -= step->bytes;
    return step;
}

std::unique_ptr<HistoryStep> EditHistory::takeRedo()
{
    if (redoSteps.empty())
        return {};
    auto step = std::move (redoSteps.back());
    redoSteps.pop_back();
    total -= step->bytes;
    return step;
}

void EditHistory::pushUndo (std::unique_ptr<HistoryStep> step)
{
    if (step == nullptr)
        return;
    add (undoSteps, std::move (step));
    trim();
}

void EditHistory::pushRedo (std::unique_ptr<HistoryStep> step)
{
    if (step == nullptr)
        return;
    add (redoSteps, std::move (step));
    trimRedo();
}

void EditHistory::clear()
{
    undoSteps.clear();
    redoSteps.clear();
    total = 0;
}

void EditHistory::trimRedo()
{
    // The far end of the redo list, never the step just undone.
    while (total > budget && redoSteps.size() > 1)
    {
        total -= redoSteps.front()->bytes;
        redoSteps.pop_front();
        ++dropped;
    }
}

void EditHistory::trim()
{
    // The loop stops with one undo step left even when it is over the budget, for example a single
    // 20 MB load against 16 MB; the redo list is trimmed next.
    while (total > budget && undoSteps.size() > 1)
    {
        total -= undoSteps.front()->bytes;
        undoSteps.pop_front();
        ++dropped;
    }
    trimRedo();
}
