#pragma once

#include <atomic>
#include <cstddef>
#include <vector>

// Single-producer, single-consumer ring of trivially copyable records, sized once.
// push never blocks and never allocates: a full queue refuses the record.
// (Several consumer threads are fine when they take turns under a lock of their own.)
template <typename Record>
class LockFreeQueue
{
public:
    explicit LockFreeQueue (int capacity)
        : slots ((std::size_t) (capacity > 0 ? capacity : 1) + 1)
    {
    }

    bool push (const Record& record) noexcept
    {
        const auto t = tail.load (std::memory_order_relaxed);
        const auto next = advance (t);
        if (next == head.load (std::memory_order_acquire))
            return false;
        slots[t] = record;
        tail.store (next, std::memory_order_release);
        return true;
    }

    bool pop (Record& record) noexcept
    {
        const auto h = head.load (std::memory_order_relaxed);
        if (h == tail.load (std::memory_order_acquire))
            return false;
        record = slots[h];
        head.store (advance (h), std::memory_order_release);
        return true;
    }

    int getNumReady() const noexcept
    {
        const auto h = head.load (std::memory_order_acquire);
        const auto t = tail.load (std::memory_order_acquire);
        return (int) (t >= h ? t - h : t + slots.size() - h);
    }

    int getCapacity() const noexcept { return (int) slots.size() - 1; }

private:
    std::size_t advance (std::size_t index) const noexcept { return index + 1 == slots.size() ? 0 : index + 1; }

    std::vector<Record> slots;
    std::atomic<std::size_t> head { 0 }, tail { 0 };
};
