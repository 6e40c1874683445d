#include "core/VectorUnitState.h"

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
 #include <cpuid.h>
 #include <immintrin.h>

namespace
{
const bool hasAvx = __builtin_cpu_supports ("avx");

// XGETBV with ECX = 1 reports which register states are in use (bit 2: the AVX upper halves).
bool canReadStateInUse()
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (! hasAvx || ! __get_cpuid_count (0x0d, 1, &a, &b, &c, &d))
        return false;
    return (a & (1u << 2)) != 0;
}

const bool hasStateInUse = canReadStateInUse();

__attribute__ ((target ("avx"))) void zeroUpper() noexcept { _mm256_zeroupper(); }
} // namespace

namespace vectorunit
{
void clearUpperState() noexcept
{
    if (hasAvx)
        zeroUpper();
}

bool upperStateInUse() noexcept
{
    if (! hasStateInUse)
        return false;
    unsigned lo = 0, hi = 0;
    asm volatile ("xgetbv" : "=a"(lo), "=d"(hi) : "c"(1u));
    return (lo & (1u << 2)) != 0;
}

bool dirtyUpperState() noexcept
{
    if (! hasAvx)
        return false;
    // All ones in ymm15, written with no vzeroupper after it (a compiler would add one).
    asm volatile ("vpcmpeqd %%xmm15, %%xmm15, %%xmm15\n\tvinsertf128 $1, %%xmm15, %%ymm15, %%ymm15" ::: "xmm15");
    return true;
}
} // namespace vectorunit

#else

namespace vectorunit
{
void clearUpperState() noexcept {}
bool upperStateInUse() noexcept { return false; }
bool dirtyUpperState() noexcept { return false; }
} // namespace vectorunit

#endif
