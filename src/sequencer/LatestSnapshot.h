#pragma once

#include <array>
#include <atomic>
#include <cstddef>

// Hands the newest value from one writer thread to one reader thread without locks: three
// slots, one being written, one being read and one in between. A write never waits and never
// fails, and the reader always gets the latest complete value (older unread ones are skipped),
// which is what a pattern snapshot needs and a bounded queue cannot give.
template <typename T>
class LatestSnapshot
{
public:
    // Writer: copies the value in and makes it the newest.
    void write (const T& value)
    {
        slots[(std::size_t) writeIndex] = value;
        writeIndex = middle.exchange (writeIndex | freshBit, std::memory_order_acq_rel) & indexMask;
    }

    // Reader: the newest value written since the last read, or null.
    const T* read() noexcept
    {
        if ((middle.load (std::memory_order_acquire) & freshBit) == 0)
            return nullptr;
        readIndex = middle.exchange (readIndex, std::memory_order_acq_rel) & indexMask;
        return &slots[(std::size_t) readIndex];
    }

private:
    static constexpr int freshBit = 4;
    static constexpr int indexMask = 3;

    std::array<T, 3> slots {};
    int writeIndex = 0;
    int readIndex = 1;
    std::atomic<int> middle { 2 };
};
