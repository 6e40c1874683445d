/*
 * Keeps simulated time in milliseconds and runs scheduled actions and the repeating timer callback
 * only inside advanceTo, in time order. Actions sit in an unsorted vector, tagged with a sequence
 * number that breaks ties, and each pass picks the earliest due action or the timer tick.
 */
#include "sequencer/VirtualClock.h"

void VirtualClock::callAfterDelay (int delayMs, std::function<void()> action)
{
    // A negative delay counts as zero.
    pending.push_back ({ now + juce::jmax (0, delayMs), nextOrder++, std::move (action) });
}

void VirtualClock::startTimer (int intervalMs)
{
    // Intervals below 1 ms become 1, and the first tick comes one interval after now.
    timerInterval = juce::jmax (1, intervalMs);
    nextTick = now + timerInterval;
}

void VirtualClock::stopTimer()
{
    timerInterval = 0;
}

int VirtualClock::indexOfEarliestDue (juce::int64 limit) const
{
    // Stays -1 when nothing is due by limit.
    int best = -1;
    for (int i = 0; i < (int) pending.size(); ++i)
    {
        const auto& p = pending[(size_t) i];
        if (p.due > limit)
            continue;
        if (best < 0 || p.due < pending[(size_t) best].due
            || (p.due == pending[(size_t) best].due && p.order < pending[(size_t) best].order))
            best = i;
    }
    return best;
}

void VirtualClock::advanceTo (juce::int64 timeMs)
{
    for (;;)
    {
        const int actionIndex = indexOfEarliestDue (timeMs);
        const bool tickDue = timerInterval > 0 && nextTick <= timeMs;

        if (actionIndex < 0 && ! tickDue)
            break;

        // An action due at or before the tick runs first. The pick is redone after each run, so
        // work a callback adds up to timeMs still runs in this call.
        if (actionIndex >= 0 && (! tickDue || pending[(size_t) actionIndex].due <= nextTick))
        {
            auto item = std::move (pending[(size_t) actionIndex]);
            pending.erase (pending.begin() + actionIndex);
            // Time never moves backwards.
            now = juce::jmax (now, item.due);
            if (item.action)
                item.action();
            continue;
        }

        now = juce::jmax (now, nextTick);
        nextTick = now + timerInterval;   // a restart inside the callback overrides this
        if (timerCallback)
            timerCallback();
    }

    now = juce::jmax (now, timeMs);
}
