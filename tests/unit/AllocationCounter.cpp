/*
 * Replaces the global allocation functions so that each allocation bumps a thread-local counter.
 * AllocationCounter reads that counter against a snapshot taken at construction or restart.
 * AllocationFailure sets a thread-local flag that makes every form of operator new fail until it
 * is destroyed. Outside sanitizer builds, malloc, calloc and realloc are replaced too and forward
 * to the C library's internal entry points. Every operator delete releases memory with std::free,
 * which matches each allocation path here.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
#define RM4812_COUNT_MALLOC 0
#else
#define RM4812_COUNT_MALLOC 1
#endif

namespace
{
// Plain integer with static initialisation: safe to touch from the very first
// allocation of a thread, before any constructor has run.
thread_local long allocationsOnThisThread = 0;
// Read only by the operator new paths; the replaced malloc family ignores it.
thread_local bool failNewOnThisThread = false;

inline void countOne() noexcept
{
    ++allocationsOnThisThread;
}
} // namespace

#if RM4812_COUNT_MALLOC
extern "C"
{
    // The internal entry points let the replacements reach the real allocator without calling back
    // into themselves.
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);

    void* malloc (std::size_t size)
    {
        countOne();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size)
    {
        countOne();
        return __libc_calloc (count, size);
    }

    void* realloc (void* ptr, std::size_t size)
    {
        countOne();
        return __libc_realloc (ptr, size);
    }
}

namespace
{
// Goes straight to the internal allocator so that operator new is counted once, not again by the
// replaced malloc.
inline void* rawAllocate (std::size_t size) noexcept { return __libc_malloc (size); }
} // namespace
#else
namespace
{
inline void* rawAllocate (std::size_t size) noexcept { return std::malloc (size); }
} // namespace
#endif

namespace
{
void* allocate (std::size_t size)
{
    countOne();
    // The attempt is counted even when the flag makes it fail. A zero size asks for one byte so
    // that a distinct non-null pointer comes back. A null result from either cause throws
    // std::bad_alloc.
    if (void* p = failNewOnThisThread ? nullptr : rawAllocate (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateNoThrow (std::size_t size) noexcept
{
    countOne();
    return failNewOnThisThread ? nullptr : rawAllocate (size == 0 ? 1 : size);
}

void* allocateAligned (std::size_t size, std::align_val_t alignment) noexcept
{
    countOne();
    if (failNewOnThisThread)
        return nullptr;
    const auto align = (std::size_t) alignment;
    void* p = nullptr;
    // posix_memalign needs an alignment of at least sizeof (void*): a requested 4 on a 64-bit
    // target becomes 8. Any nonzero return gives nullptr.
    if (::posix_memalign (&p, align < sizeof (void*) ? sizeof (void*) : align, size == 0 ? 1 : size) != 0)
        return nullptr;
    return p;
}
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return allocateNoThrow (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return allocateNoThrow (size); }

void* operator new (std::size_t size, std::align_val_t alignment)
{
    // The throwing aligned forms turn nullptr from allocateAligned into std::bad_alloc.
    if (void* p = allocateAligned (size, alignment))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size, std::align_val_t alignment)
{
    if (void* p = allocateAligned (size, alignment))
        return p;
    throw std::bad_alloc();
}

void* operator new (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept { return allocateAligned (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept { return allocateAligned (size, alignment); }

void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }

//==============================================================================
AllocationCounter::AllocationCounter() noexcept
    : start (allocationsOnThisThread)
{
}

long AllocationCounter::getCount() const noexcept
{
    // Counts only this thread's allocations: a snapshot of 10 and a counter of 13 give 3.
    return allocationsOnThisThread - start;
}

void AllocationCounter::restart() noexcept
{
    start = allocationsOnThisThread;
}

bool AllocationCounter::countsMalloc() noexcept
{
    // Reports the build-time choice, so tests can skip their malloc checks under a sanitizer.
    return RM4812_COUNT_MALLOC != 0;
}

AllocationFailure::AllocationFailure() noexcept
    : wasFailing (failNewOnThisThread)
{
    // The earlier flag is saved first, so nested instances restore it in turn when destroyed.
    failNewOnThisThread = true;
}

AllocationFailure::~AllocationFailure()
{
    failNewOnThisThread = wasFailing;
}
