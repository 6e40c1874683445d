// The LV2 run with every parameter port changing, and with the host's transport reports, allocates
// nothing: this test binary replaces the global operator new (which the loaded plug-in's
// allocations reach too) and counts the calls made on the test's thread while the plug-in runs.
#include <gtest/gtest.h>

#include "Lv2Lilv.h"

#include <cstdlib>
#include <new>

namespace
{
thread_local bool counting = false;
thread_local long allocations = 0;

void* countedAlloc (std::size_t size)
{
    if (counting)
        ++allocations;
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

struct CountScope
{
    CountScope() { allocations = 0; counting = true; }
    ~CountScope() { counting = false; }
};
} // namespace

void* operator new (std::size_t size) { return countedAlloc (size); }
void* operator new[] (std::size_t size) { return countedAlloc (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    if (counting)
        ++allocations;
    return std::malloc (size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, const std::nothrow_t& t) noexcept { return operator new (size, t); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

namespace
{
using namespace lv2test;

TEST (Lv2Allocation, RunningWithChangingPortsAllocatesNothing)
{
    ASSERT_NE (lv2().plugin, nullptr);
    Instance instance;
    ASSERT_TRUE (instance.ok());
    instance.port ("masterVolume") = 100.0f;
    instance.port ("modLevel") = 1.0f;
    instance.runBlocks (4);

    // The counter sees the plug-in's own allocations: saving its state builds a document.
    {
        CountScope scope;
        instance.savedParameters();
        EXPECT_GT (allocations, 0);
    }

    long duringRuns = 0;
    TimePosition transport;
    for (int block = 0; block < 8; ++block)
    {
        // Every port moves a little inside its range, each block; every other block brings a
        // transport report.
        for (const auto& port : lv2().parameterPorts)
            instance.port (port.symbol) = port.minimum + (port.maximum - port.minimum) * (float) ((block + port.index) % 4) / 3.0f;
        transport.frame = block * lv2test::block;
        CountScope scope;
        instance.run ({}, block % 2 == 0 ? &transport : nullptr);
        duringRuns += allocations;
    }
    EXPECT_EQ (duringRuns, 0);
}
} // namespace
