#pragma once

#include <juce_core/juce_core.h>
#include <functional>

// Time as the sequencer sees it: a millisecond counter, one-shot delayed actions and one
// periodic timer (the editor's timer: 20 ms idle, the step interval, or 1 ms for MIDI clock).
// All calls and callbacks happen on one thread (the message thread in the plug-in).
class SequencerClock
{
public:
    virtual ~SequencerClock() = default;

    virtual juce::int64 nowMs() const = 0;

    // Runs the action once, about `delayMs` milliseconds from now (0 or less: as soon as possible).
    // The caller guards its own actions against stale runs and its own destruction.
    virtual void callAfterDelay (int delayMs, std::function<void()> action) = 0;

    // (Re)starts the periodic timer: the first tick comes `intervalMs` from now.
    virtual void startTimer (int intervalMs) = 0;
    virtual void stopTimer() = 0;

    // What the periodic timer calls; an empty function detaches it.
    virtual void setTimerCallback (std::function<void()> callback) = 0;
};
