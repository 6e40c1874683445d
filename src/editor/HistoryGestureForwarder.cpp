#include "editor/HistoryGestureForwarder.h"

#include <juce_gui_basics/juce_gui_basics.h>

HistoryGestureForwarder::HistoryGestureForwarder (juce::AudioProcessor& p, SequencerModel& m) : processor (p), model (m)
{
    processor.addListener (this);
}

HistoryGestureForwarder::~HistoryGestureForwarder()
{
    processor.removeListener (this);
    model.endAllParameterGestures();
}

juce::String HistoryGestureForwarder::idOf (int index) const
{
    const auto& list = processor.getParameters();
    if (auto* p = dynamic_cast<juce::RangedAudioParameter*> (juce::isPositiveAndBelow (index, list.size()) ? list[index] : nullptr))
        return p->getParameterID();
    return {};
}

void HistoryGestureForwarder::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
{
    if (! juce::MessageManager::existsAndIsCurrentThread())
        return;
    const bool handHeld = juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown();
    if (const auto id = idOf (index); id.isNotEmpty())
        model.beginParameterGesture (id, ! handHeld);
}

void HistoryGestureForwarder::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    if (! juce::MessageManager::existsAndIsCurrentThread())
        return;
    if (const auto id = idOf (index); id.isNotEmpty())
        model.endParameterGesture (id);
}
