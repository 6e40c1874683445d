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

// Shared by the two throwing forms of new: it counts only while counting is set, maps a zero-byte
// request to one byte so each new still gets its own non-null block, and turns a failed malloc
// into std::bad_alloc.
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
// The nothrow forms count the same way but return whatever malloc gives, null included, instead of
// throwing.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    if (counting.load (std::memory_order_relaxed))
        allocations.fetch_add (1, std::memory_order_relaxed);
    return std::malloc (size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, const std::nothrow_t& t) noexcept { return operator new (size, t); }
// Every replaced delete hands the pointer to std::free to match the malloc above; the sized forms
// ignore the size, and deletes are never counted.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

namespace
{
// Construction zeroes the tally before counting starts, so each scope begins at 0; destruction
// stops counting, so allocations after the scope, such as those of the assertions, stay out of the
// tally.
struct CountScope
{
    CountScope() { allocations = 0; counting = true; }
    ~CountScope() { counting = false; }
};
}

// Proves the replacement is in effect: one new int inside a scope must give exactly 1, so a 0 in
// the later tests really means nothing was allocated.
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
    // All setup, including prepare at 256 samples, happens before the scope opens, so its
    // allocations are not counted.
    FxWeb web;
    web.prepare (sr, 256);
    for (int e = 0; e < 12; ++e)
    {
        web.setEffectEnabled (e, true);
        web.setEffectMix (e, 1.0f);
        web.setEffectPitch (e, e % 3 == 0 ? 7.0f : 0.0f);
        // Connects effect e to e + 1, with 11 wrapping back to 0, so the web is one ring through
        // all 12 effects.
        web.setConnection (e, (e + 1) % 12, true);
    }
    web.setEffectParam (FxWeb::stutter, 3, 1.0f);
    web.settleSmoothers();

    const auto x = sine (110.0, 256 * 400, 0.8f);
    // The buffers are built outside the scope; big has 1000 samples against the 256 prepared.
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
            // Oversampling switches every 25 blocks: on for blocks 0..24, off for 25..49, and so
            // on.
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
        // Fifty more rounds run a one-channel buffer and the oversized silent stereo buffer
        // through the same web.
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

// The controls of effects 0..5 sweep their whole ranges block by block (grains included,
// which act at once), and mixes, pans and the master mix move: still nothing allocates.
TEST (Allocation, MovingControlsAndMixesAllocateNothing)
{
    using namespace fxtest;
    struct Range { int effect, control; float lo, hi; };
    const Range ranges[] = {
        { 0, 0, 0, 1 }, { 0, 1, 0, 1 }, { 0, 2, 0, 100 }, { 0, 3, 0, 1 },
        { 1, 0, 0, 0.95f }, { 1, 1, 0, 6 }, { 1, 2, 0, 1 }, { 1, 3, 0, 1 },
        { 2, 0, 0, 1 }, { 2, 1, 0, 1 }, { 2, 2, 0, 3 },
        { 3, 0, 0.25f, 1 }, { 3, 1, 0, 1 }, { 3, 2, 0.01f, 0.2f },
        { 4, 0, 0, 2 }, { 4, 1, 0, 1 }, { 4, 2, 0, 1 },
        { 5, 0, 0.5f, 2 }, { 5, 1, 0.01f, 0.1f }, { 5, 2, 0, 1 },
    };
    FxWeb web;
    web.prepare (sr, 256);
    for (int e = 0; e < 6; ++e)
        web.setEffectEnabled (e, true);
    const auto x = sine (110.0, 256 * 300, 0.8f);
    juce::AudioBuffer<float> stereo (2, 256);

    long seen = 0;
    {
        CountScope scope;
        for (int b = 0; b < 300; ++b)
        {
            stereo.copyFrom (0, 0, x.data() + b * 256, 256);
            stereo.copyFrom (1, 0, x.data() + b * 256, 256);
            // t climbs from 0 to 1 over 37 blocks, and odd blocks use 1 - t, so neighbouring
            // blocks sit near opposite ends: block 2 gives about 0.06, block 3 about 0.92.
            const float t = (float) (b % 37) / 36.0f;
            for (const auto& r : ranges)
                web.setEffectParam (r.effect, r.control, r.lo + (r.hi - r.lo) * (b % 2 == 0 ? t : 1.0f - t));
            for (int e = 0; e < 6; ++e)
            {
                web.setEffectMix (e, t);
                web.setEffectPan (e, 2.0f * t - 1.0f);
            }
            web.setMasterMix (1.0f - 0.5f * t);
            // Every 40 blocks, starting at block 20, effect b % 6 changes state: block 20 disables
            // effect 2, block 60 enables effect 0, and block 100 disables effect 4.
            if (b % 40 == 20)
                web.setEffectEnabled (b % 6, b % 80 != 20);
            web.process (stereo, 0.8f);
        }
        seen = allocations.load();
    }
    EXPECT_EQ (seen, 0);
    EXPECT_TRUE (testsupport::allFinite (stereo));
}
