#pragma once

/** Counts the heap allocations made on the calling thread while it is alive:
    every form of operator new, and malloc, calloc and realloc too where the
    test program can take them over (not under a sanitizer, which owns them).
    The test program replaces the global allocation functions for this, so the
    counter sees allocations from the framework and the models as well.

    @code
        AllocationCounter counter;
        processor.processBlock (buffer, midi);
        EXPECT_EQ (counter.getCount(), 0);
    @endcode
*/
class AllocationCounter
{
public:
    AllocationCounter() noexcept;

    /** Allocations made on this thread since construction (or the last restart). */
    long getCount() const noexcept;

    /** Starts counting from zero again. */
    void restart() noexcept;

    /** True when malloc, calloc and realloc are counted as well as operator new. */
    static bool countsMalloc() noexcept;

private:
    long start = 0;
};
