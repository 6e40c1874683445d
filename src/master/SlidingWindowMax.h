#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Maximum of the last N pushed values (values are non-negative, and the window starts full of
// zeros), in O(1) amortised per push: a monotonic queue of candidates in a fixed ring.
class SlidingWindowMax
{
public:
    void prepare (int windowLength)
    {
        length = windowLength > 0 ? windowLength : 1;
        values.assign ((std::size_t) length, 0.0f);
        stamps.assign ((std::size_t) length, 0);
        reset();
    }

    void reset() noexcept
    {
        head = 0;
        count = 0;
        pushed = 0;
    }

    // Adds a value and returns the maximum of the window that now ends with it.
    float push (float value) noexcept
    {
        const std::int64_t now = pushed++;

        // Candidates that have slid out of the window go first, so the ring never overflows.
        while (count > 0 && stamps[(std::size_t) head] <= now - length)
            popFront();

        while (count > 0 && values[(std::size_t) backIndex()] <= value)
            --count;

        const int slot = wrap (head + count);
        values[(std::size_t) slot] = value;
        stamps[(std::size_t) slot] = now;
        ++count;

        // Zeros from before the first push are still part of the window.
        const float front = values[(std::size_t) head];
        return front > 0.0f ? front : 0.0f;
    }

private:
    int wrap (int index) const noexcept { return index >= length ? index - length : index; }
    int backIndex() const noexcept { return wrap (head + count - 1); }

    void popFront() noexcept
    {
        head = wrap (head + 1);
        --count;
    }

    std::vector<float> values;
    std::vector<std::int64_t> stamps;
    int length = 1;
    int head = 0;
    int count = 0;
    std::int64_t pushed = 0;
};
