#pragma once

#include "sequencer/SequencerClock.h"
#include <vector>

// A deterministic clock for tests and offline rendering: time moves only when advanced, and
// due actions and timer ticks run in time order (at equal times: actions in the order they were
// scheduled, then the timer tick).
class VirtualClock : public SequencerClock
{
public:
    explicit VirtualClock (juce::int64 startMs = 0) : now (startMs) {}

    juce::int64 nowMs() const override { return now; }
    void callAfterDelay (int delayMs, std::function<void()> action) override;
    void startTimer (int intervalMs) override;
    void stopTimer() override;
    void setTimerCallback (std::function<void()> callback) override { timerCallback = std::move (callback); }

    // Runs everything due up to and including `timeMs`, then sets the time to it.
    void advanceTo (juce::int64 timeMs);
    void advanceBy (juce::int64 deltaMs) { advanceTo (now + deltaMs); }

    bool isTimerRunning() const { return timerInterval > 0; }
    int getTimerInterval() const { return timerInterval; }
    size_t numPendingActions() const { return pending.size(); }

private:
    struct Pending
    {
        juce::int64 due;
        juce::uint64 order;
        std::function<void()> action;
    };

    juce::int64 now;
    juce::uint64 nextOrder = 0;
    std::vector<Pending> pending;   // unsorted; small
    int timerInterval = 0;          // 0 = stopped
    juce::int64 nextTick = 0;
    std::function<void()> timerCallback;

    int indexOfEarliestDue (juce::int64 limit) const;
};
