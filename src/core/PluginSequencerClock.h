#pragma once

#include <juce_events/juce_events.h>

#include "sequencer/SequencerClock.h"

#include <vector>

// The sequencer's clock in the plug-in: the message thread's timer and delayed calls.
// Delayed calls are kept here rather than in JUCE's global callAfterDelay, so those still waiting
// when the instance goes are destroyed with it instead of outliving the plug-in.
class PluginSequencerClock : public SequencerClock, private juce::Timer
{
public:
    ~PluginSequencerClock() override
    {
        juce::Timer::stopTimer();
        delayed.stopTimer();
    }

    juce::int64 nowMs() const override { return (juce::int64) juce::Time::getMillisecondCounter(); }
    void callAfterDelay (int delayMs, std::function<void()> action) override
    {
        delayed.add (nowMs() + std::max (0, delayMs), std::move (action));
    }
    void startTimer (int intervalMs) override { juce::Timer::startTimer (std::max (1, intervalMs)); }
    void stopTimer() override { juce::Timer::stopTimer(); }
    void setTimerCallback (std::function<void()> callback) override { onTick = std::move (callback); }

    size_t numPendingActions() const { return delayed.pending.size(); }

private:
    void timerCallback() override
    {
        if (onTick)
            onTick();
    }

    // Runs due actions in the order they were scheduled; polls only while something waits.
    struct DelayedActions : private juce::Timer
    {
        static constexpr int pollMs = 1;

        struct Pending
        {
            juce::int64 due;
            std::function<void()> action;
        };
        std::vector<Pending> pending;

        using juce::Timer::stopTimer;

        void add (juce::int64 due, std::function<void()> action)
        {
            pending.push_back ({ due, std::move (action) });
            if (! isTimerRunning())
                startTimer (pollMs);
        }

        void timerCallback() override
        {
            const auto now = (juce::int64) juce::Time::getMillisecondCounter();
            // An action may schedule more: take the due ones out first.
            std::vector<std::function<void()>> due;
            for (auto it = pending.begin(); it != pending.end();)
            {
                if (it->due <= now)
                {
                    due.push_back (std::move (it->action));
                    it = pending.erase (it);
                }
                else
                {
                    ++it;
                }
            }
            if (pending.empty())
                stopTimer();
            for (auto& action : due)
                if (action)
                    action();
        }
    };

    std::function<void()> onTick;
    DelayedActions delayed;
};
