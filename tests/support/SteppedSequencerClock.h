#pragma once

#include <algorithm>
#include <functional>
#include <map>

#include "sequencer/SequencerClock.h"

// A sequencer clock whose time moves only when a test says so.
class SteppedSequencerClock : public SequencerClock
{
public:
    juce::int64 nowMs() const override { return now; }
    void callAfterDelay (int delayMs, std::function<void()> action) override
    {
        pending.emplace (now + std::max (0, delayMs), std::move (action));
    }
    void startTimer (int intervalMs) override { interval = intervalMs; }
    void stopTimer() override { interval = 0; }
    void setTimerCallback (std::function<void()> callback) override { tick = std::move (callback); }

    // Moves time on by `ms` and runs the delayed actions that fall due; the timer does not tick.
    void advance (int ms)
    {
        now += ms;
        runDue();
    }

    // Moves time on by `ms`, ticking the timer at whatever interval it has, with the delayed
    // actions that fall due before each tick.
    void run (int ms)
    {
        const auto end = now + ms;
        while (interval > 0 && now + interval <= end)
        {
            now += interval;
            runDue();
            if (tick)
                tick();
        }
        now = end;
    }

    // The timer's interval, 0 while stopped.
    int interval = 0;

private:
    void runDue()
    {
        while (! pending.empty() && pending.begin()->first <= now)
        {
            auto action = std::move (pending.begin()->second);
            pending.erase (pending.begin());
            action();
        }
    }

    juce::int64 now = 0;
    std::function<void()> tick;
    std::multimap<juce::int64, std::function<void()>> pending;
};
