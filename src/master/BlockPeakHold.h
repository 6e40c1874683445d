#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

// Peak hold over a span of time for levels that arrive a block at a time: the loudest block that
// overlapped the last `holdMs` before a moment. Time is kept in coarse bins, so the cost per block
// is the same whatever the block size, and a block is never forgotten before the one after it.
class BlockPeakHold
{
public:
    static constexpr double binMs = 5.0;
    static constexpr double maxHoldMs = 70.0;
    static constexpr int numBins = (int) (maxHoldMs / binMs) + 2;

    explicit BlockPeakHold (double holdMilliseconds, float floorLevel)
        : holdMs (std::clamp (holdMilliseconds, binMs, maxHoldMs)), floor (floorLevel)
    {
        reset();
    }

    void reset() noexcept
    {
        index.fill (-1);
        level.fill (floor);
    }

    // A block's level over the time it covered, (startMs, endMs]. Blocks may arrive late (a block
    // held back and admitted afterwards), as long as they are not older than the hold.
    void add (double startMs, double endMs, float levelDb) noexcept
    {
        const auto last = binOf (std::max (startMs, endMs));
        const auto first = std::max (binOf (startMs), last - numBins + 1);
        for (auto b = first; b <= last; ++b)
        {
            const auto slot = slotOf (b);
            if (index[slot] == b)
                level[slot] = std::max (level[slot], levelDb);
            else if (index[slot] < b)
            {
                index[slot] = b;
                level[slot] = levelDb;
            }
            // else: the slot already holds a newer bin; this one is older than the hold.
        }
    }

    // The loudest level added over the hold before the moment, at least the floor.
    float maxBefore (double momentMs) const noexcept
    {
        float loudest = floor;
        const auto last = binOf (momentMs);
        for (auto b = std::max (binOf (momentMs - holdMs), last - numBins + 1); b <= last; ++b)
            if (const auto slot = slotOf (b); index[slot] == b)
                loudest = std::max (loudest, level[slot]);
        return loudest;
    }

private:
    static std::int64_t binOf (double ms) noexcept { return (std::int64_t) std::floor (ms / binMs); }
    static size_t slotOf (std::int64_t bin) noexcept { return (size_t) (((bin % numBins) + numBins) % numBins); }

    const double holdMs;
    const float floor;
    std::array<std::int64_t, numBins> index {};
    std::array<float, numBins> level {};
};
