// Counts the allocations made on a thread while it counts: this test program wraps the allocator,
// which the loaded plug-in's own allocations reach too (JUCE's containers use malloc and realloc,
// the standard library operator new).
#include "ClapHost.h"

#include <cerrno>
#include <cstdlib>
#include <new>

namespace
{
thread_local bool counting = false;
thread_local long counted = 0;

inline void noteAllocation() noexcept
{
    if (counting)
        ++counted;
}
}

void claptest::allocations::begin() noexcept
{
    counted = 0;
    counting = true;
}

long claptest::allocations::end() noexcept
{
    counting = false;
    return counted;
}

// ThreadSanitizer needs its own allocator: its build (thread tests only) counts nothing.
#ifndef __SANITIZE_THREAD__
extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);
void __libc_free (void*);

void* malloc (std::size_t size)
{
    noteAllocation();
    return __libc_malloc (size);
}
void* calloc (std::size_t count, std::size_t size)
{
    noteAllocation();
    return __libc_calloc (count, size);
}
void* realloc (void* p, std::size_t size)
{
    noteAllocation();
    return __libc_realloc (p, size);
}
void* memalign (std::size_t alignment, std::size_t size)
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}
void* aligned_alloc (std::size_t alignment, std::size_t size)
{
    return memalign (alignment, size);
}
int posix_memalign (void** out, std::size_t alignment, std::size_t size)
{
    *out = memalign (alignment, size);
    return *out != nullptr ? 0 : ENOMEM;
}
void free (void* p)
{
    __libc_free (p);
}
}

void* operator new (std::size_t size)
{
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void* operator new[] (std::size_t size) { return operator new (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return std::malloc (size == 0 ? 1 : size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return std::malloc (size == 0 ? 1 : size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
#endif
