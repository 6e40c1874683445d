/*
 * Passes this window's parameter gestures to the model's undo history, by parameter ID, while the
 * window exists.
 */
#include "editor/HistoryGestureForwarder.h"

#include <juce_gui_basics/juce_gui_basics.h>

HistoryGestureForwarder::HistoryGestureForwarder (juce::AudioProcessor& p, SequencerModel& m) : processor (p), model (m)
{
    // Each parameter gets this listener directly; the destructor walks the same list to remove it.
    for (auto* parameter : processor.getParameters())
        parameter->addListener (this);
}

HistoryGestureForwarder::~HistoryGestureForwarder()
{
    for (auto* parameter : processor.getParameters())
        parameter->removeListener (this);
    // Runs after the listeners are gone, so no gesture can begin once all were ended.
    model.endAllParameterGestures();
}

juce::String HistoryGestureForwarder::idOf (int index) const
{
    const auto& list = processor.getParameters();
    // An index outside the list, or a parameter that is not ranged, gives an empty ID.
    if (auto* p = dynamic_cast<juce::RangedAudioParameter*> (juce::isPositiveAndBelow (index, list.size()) ? list[index] : nullptr))
        return p->getParameterID();
    return {};
}

void HistoryGestureForwarder::parameterGestureChanged (int index, bool starting)
{
    // A gesture reported off the message thread is dropped.
    if (! juce::MessageManager::existsAndIsCurrentThread())
        return;
    const auto id = idOf (index);
    if (id.isEmpty())
        return;
    if (starting)
        model.beginParameterGesture (id, ! juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown());
    else
        model.endParameterGesture (id);
}
