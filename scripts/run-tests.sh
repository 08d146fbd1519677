#!/usr/bin/env bash
# Builds and runs every test (unit, processor, editor and real-host tests).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build}"
# The tests are switched on even where the tree was configured without them.
bash scripts/build.sh -DBUILD_TESTING=ON

# The tests that open windows, move the pointer or type do so on virtual
# displays of their own (each test program and each X-input script starts
# one), whatever DISPLAY says: a developer's desktop is never touched.

# The audio thread against the control threads (parameters, programs, A/B
# switches, state calls, refresh flags), in a thread-sanitizer build of the
# unit tests (only that program is built there, and only those tests run).
TSAN_BUILD_DIR="${TSAN_BUILD_DIR:-build-tsan}"
cmake -S . -B "$TSAN_BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRM4812_TSAN=ON -DRM4812_BUILD_BENCH=OFF -DBUILD_TESTING=ON
cmake --build "$TSAN_BUILD_DIR" -j "$(nproc)" --target rm4812_tests
TSAN_OPTIONS="halt_on_error=1 ${TSAN_OPTIONS:-}" "$TSAN_BUILD_DIR/tests/rm4812_tests" --gtest_filter='AudioPathConcurrency.*:ProcessorThreads.*'

# Memory faults and undefined behaviour (the XML reader, the UTF-8 repair, the
# chunk unwrapping, the patched wrapper readers: the fuzz tests alone notice
# only crashes), in an address- and undefined-behaviour-sanitizer build of the
# unit and host tests; the bundles the host tests load are built with the same
# flags. Leaks are checked too, except the framework host's own (see the file).
ASAN_BUILD_DIR="${ASAN_BUILD_DIR:-build-asan}"
cmake -S . -B "$ASAN_BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRM4812_ASAN_UBSAN=ON -DRM4812_BUILD_BENCH=OFF -DBUILD_TESTING=ON
cmake --build "$ASAN_BUILD_DIR" -j "$(nproc)" --target rm4812_tests rm4812_host_tests
export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1 ${ASAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/leaks.supp ${LSAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1 ${UBSAN_OPTIONS:-}"
"$ASAN_BUILD_DIR/tests/rm4812_tests"
"$ASAN_BUILD_DIR/tests/rm4812_host_tests_artefacts/RelWithDebInfo/rm4812_host_tests"
unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS

ctest --test-dir "$BUILD_DIR" -j "$(nproc)" --output-on-failure
