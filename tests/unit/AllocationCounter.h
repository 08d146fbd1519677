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

/** While one is alive, operator new fails on the calling thread: the throwing
    forms throw std::bad_alloc, the nothrow forms give nullptr. For tests of
    what a component does when an allocation throws. malloc and its kin are
    left alone: the framework's containers take their memory from those and
    assume that they never fail. */
class AllocationFailure
{
public:
    AllocationFailure() noexcept;
    ~AllocationFailure();

    AllocationFailure (const AllocationFailure&) = delete;
    AllocationFailure& operator= (const AllocationFailure&) = delete;

private:
    bool wasFailing;
};
