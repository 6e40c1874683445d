#pragma once

#include <juce_core/juce_core.h>
#include <vector>

// Single-producer, single-consumer queue of trivially copyable records, sized once.
// push never blocks and never allocates: a full queue refuses the record.
template <typename Record>
class LockFreeQueue
{
public:
    explicit LockFreeQueue (int capacity)
        : fifo (capacity + 1), slots ((size_t) capacity + 1)
    {
    }

    bool push (const Record& record) noexcept
    {
        const auto scope = fifo.write (1);
        if (scope.blockSize1 > 0)
            slots[(size_t) scope.startIndex1] = record;
        else if (scope.blockSize2 > 0)
            slots[(size_t) scope.startIndex2] = record;
        else
            return false;
        return true;
    }

    bool pop (Record& record) noexcept
    {
        const auto scope = fifo.read (1);
        if (scope.blockSize1 > 0)
            record = slots[(size_t) scope.startIndex1];
        else if (scope.blockSize2 > 0)
            record = slots[(size_t) scope.startIndex2];
        else
            return false;
        return true;
    }

    int getNumReady() const noexcept { return fifo.getNumReady(); }
    int getCapacity() const noexcept { return fifo.getTotalSize() - 1; }

private:
    juce::AbstractFifo fifo;
    std::vector<Record> slots;
};
