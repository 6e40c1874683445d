#pragma once

#include <juce_events/juce_events.h>

#include "sequencer/SequencerClock.h"

// The sequencer's clock in the plug-in: the message thread's timer and delayed calls.
class PluginSequencerClock : public SequencerClock, private juce::Timer
{
public:
    ~PluginSequencerClock() override { juce::Timer::stopTimer(); }

    juce::int64 nowMs() const override { return (juce::int64) juce::Time::getMillisecondCounter(); }
    void callAfterDelay (int delayMs, std::function<void()> action) override
    {
        juce::Timer::callAfterDelay (std::max (0, delayMs), std::move (action));
    }
    void startTimer (int intervalMs) override { juce::Timer::startTimer (std::max (1, intervalMs)); }
    void stopTimer() override { juce::Timer::stopTimer(); }
    void setTimerCallback (std::function<void()> callback) override { onTick = std::move (callback); }

private:
    void timerCallback() override
    {
        if (onTick)
            onTick();
    }

    std::function<void()> onTick;
};
