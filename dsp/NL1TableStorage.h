#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

/** Geometry, double buffer and load bookkeeping shared by the one- and
    two-dimensional table readers.

    Loads always go into the buffer that lookups are not reading, and the
    switch happens only in activate(), so a reload never disturbs a table in
    use. Storage is allocated once, by the first bind(), and never resized. */
class NL1TableStorage
{
public:
    /** Binds to a table whose image holds `length` values (0: no such table).
        Without the table (and unless keepCurrent) a zero-filled two-point
        table of `fallbackLength` values becomes active. Returns whether the
        table exists. */
    bool bind (int length, bool keepCurrent, int fallbackLength);

    /** The rate a load at `sampleRate` counts for: the rate times the
        oversampling factor, which is capped at high base rates. */
    float reloadRate (float sampleRate) const noexcept;

    /** The buffer the next load fills (the one not being read). */
    float* loadTarget() noexcept { return loadIntoA ? bufferA.get() : bufferB.get(); }

    /** Makes a freshly loaded buffer the one lookups read. */
    void activate() noexcept;

    /** Validates a table image and, only when every check passes, copies its
        values into dest and its geometry into this storage.
        `dimensions` is 1 (count = N) or 2 (count = N * N). */
    bool loadImage (const void* data, size_t size, const juce::String& name, float* dest, int dimensions);

    /** The value count stored in an image's header; 0 when the image is too
        short to hold a header. */
    static int imageCount (const void* data, size_t size);

    static constexpr int headerSize = 164;
    static constexpr int nameFieldSize = 128;

    int numPoints = 0;
    int tableLength = 0;
    int lastIndex = 0;
    float minValue = 0.0f;
    float maxValue = 0.0f;
    float range = 0.0f;
    float halfRange = 0.0f;
    float scale = 0.0f;
    juce::String tableName;
    bool needsStorage = true;
    std::unique_ptr<float[]> bufferA;
    std::unique_ptr<float[]> bufferB;
    int capacity = 0; // floats allocated in each buffer
    bool loadIntoA = false;
    bool tableFound = false;
    int oversampling = 0;
    float loadedRate = -1.0f;
    bool tableLoaded = false;
    const float* table = nullptr;
};
