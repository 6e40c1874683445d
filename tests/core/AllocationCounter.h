#pragma once

// Counts the allocations made on threads that are counting: this test program replaces the
// allocator (AllocationTest.cpp). A thread counts between begin() and end().
namespace allocationcounter
{
void reset() noexcept;
void begin() noexcept;
void end() noexcept;
long total() noexcept;
}
