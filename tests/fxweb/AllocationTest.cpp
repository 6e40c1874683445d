// process() allocates nothing: this test binary replaces the global operator new and counts
// the calls made while the web processes.
#include "FxTestHelpers.h"

#include "fxweb/FxWeb.h"
#include "fxweb/StutterEffect.h"

#include <gtest/gtest.h>
#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<bool> counting { false };
std::atomic<long> allocations { 0 };

void* countedAlloc (std::size_t size)
{
    if (counting.load (std::memory_order_relaxed))
        allocations.fetch_add (1, std::memory_order_relaxed);
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
}

void* operator new (std::size_t size) { return countedAlloc (size); }
void* operator new[] (std::size_t size) { return countedAlloc (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    if (counting.load (std::memory_order_relaxed))
        allocations.fetch_add (1, std::memory_order_relaxed);
    return std::malloc (size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, const std::nothrow_t& t) noexcept { return operator new (size, t); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

namespace
{
struct CountScope
{
    CountScope() { allocations = 0; counting = true; }
    ~CountScope() { counting = false; }
};
}

TEST (Allocation, TheCounterSeesAllocations)
{
    long seen;
    {
        CountScope scope;
        auto* p = new int (3);
        delete p;
        seen = allocations.load();
    }
    EXPECT_EQ (seen, 1);
}

TEST (Allocation, ProcessAllocatesNothing)
{
    using namespace fxtest;
    FxWeb web;
    web.prepare (sr, 256);
    for (int e = 0; e < 12; ++e)
    {
        web.setEffectEnabled (e, true);
        web.setEffectMix (e, 1.0f);
        web.setEffectPitch (e, e % 3 == 0 ? 7.0f : 0.0f);
        web.setConnection (e, (e + 1) % 12, true);
    }
    web.setEffectParam (FxWeb::stutter, 3, 1.0f);
    web.settleSmoothers();

    const auto x = sine (110.0, 256 * 400, 0.8f);
    juce::AudioBuffer<float> stereo (2, 256), mono (1, 256), big (2, 1000);
    big.clear();

    long seen = 0;
    {
        CountScope scope;
        for (int b = 0; b < 400; ++b)
        {
            stereo.copyFrom (0, 0, x.data() + b * 256, 256);
            stereo.copyFrom (1, 0, x.data() + b * 256, 256);
            // The processor's per-block calls.
            web.setTempo (128.0f);
            for (int e = 0; e < 12; ++e)
                for (int c = 0; c < 4; ++c)
                    web.setEffectParam (e, c, parameterDefault (e, c));
            web.setEffectParam (FxWeb::stutter, 3, 1.0f);
            web.setDistortionOversample4x (b % 50 < 25);
            if (b == 200)
            {
                web.setEffectEnabled (FxWeb::delay, false); // fade out ...
                web.settleSmoothers();
            }
            if (b == 300)
                web.setEffectEnabled (FxWeb::delay, true); // ... and back from silence (reset)
            web.process (stereo, 0.8f);
        }
        for (int b = 0; b < 50; ++b)
        {
            mono.copyFrom (0, 0, x.data() + b * 256, 256);
            web.process (mono, 0.8f);
            web.process (big, 0.8f); // larger than prepared: chunked
        }
        seen = allocations.load();
    }
    EXPECT_EQ (seen, 0);
    EXPECT_TRUE (testsupport::allFinite (stereo));
}
