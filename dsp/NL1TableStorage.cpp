/*
 * Keeps table geometry and two equally sized buffers for the readers. bind() allocates the buffers
 * on first use or installs a zeroed fallback. loadImage() validates an image and writes it into
 * the buffer loadTarget() names. activate() makes that buffer the one lookups read and flips the
 * target, with tableLoaded marking a load awaiting activation.
 */
#include "NL1TableStorage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// tableLength is overwritten before any branch, so a keepCurrent miss leaves it at 0 while the old
// geometry and table stay active.
bool NL1TableStorage::bind (int length, bool keepCurrent, int fallbackLength)
{
    tableLength = length;

    if (length >= 1)
    {
        tableFound = true;

        if (! keepCurrent && needsStorage)
        {
            // Never smaller than the fallback, so a later miss can always
            // install its zeros in place.
            needsStorage = false;
            capacity = std::max (length, fallbackLength);
            bufferA = std::make_unique<float[]> ((size_t) capacity);
            bufferB = std::make_unique<float[]> ((size_t) capacity);
        }

        return true;
    }

    tableFound = false;

    if (keepCurrent)
        return false;

    // Two points spanning -1 to 1, so scale = (2 - 1) / 2 = 0.5 and lastIndex = 1.
    numPoints = 2;
    tableLength = fallbackLength;
    lastIndex = 1;
    minValue = -1.0f;
    maxValue = 1.0f;
    range = 2.0f;
    halfRange = 1.0f;
    scale = 0.5f;

    if (needsStorage)
    {
        needsStorage = false;
        capacity = fallbackLength;
        bufferA = std::make_unique<float[]> ((size_t) capacity);
        bufferB = std::make_unique<float[]> ((size_t) capacity);
    }

    // Both buffers are zeroed so lookups yield 0 whichever one later becomes active.
    std::fill_n (bufferA.get(), (size_t) fallbackLength, 0.0f);
    std::fill_n (bufferB.get(), (size_t) fallbackLength, 0.0f);
    table = bufferA.get();
    return false;
}

float NL1TableStorage::reloadRate (float sampleRate) const noexcept
{
    // 2^oversampling truncated to an integer; negative exponents truncate to 0.
    int factor = oversampling < 0 ? 0 : (1 << std::min (oversampling, 30));

    // Example: exponent 3 at 44100 gives 352800; exponent 2 at 96000 keeps factor 4 (384000), and
    // at 192000 drops to 2 (384000).
    if (sampleRate > 68100.0f)
    {
        factor = std::min (factor, 4);

        if (sampleRate > 136200.0f)
            factor = std::min (factor, 2);
    }

    return sampleRate * (float) factor;
}

void NL1TableStorage::activate() noexcept
{
    if (! tableLoaded)
        return;

    // The target is the buffer just filled; flipping loadIntoA sends the next load to the buffer
    // that was active until now.
    table = loadTarget();
    loadIntoA = ! loadIntoA;
    tableLoaded = false;
}

int NL1TableStorage::imageCount (const void* data, size_t size)
{
    if (data == nullptr || size < (size_t) headerSize)
        return 0;

    juce::MemoryInputStream in (data, size, false);
    // Offset 144 is the count field: the 128-byte name followed by four 4-byte fields, in
    // loadImage()'s read order.
    in.setPosition (144);
    return in.readInt();
}

bool NL1TableStorage::loadImage (const void* data, size_t size, const juce::String& name, float* dest, int dimensions)
{
    // Nothing is written to dest or the geometry until every check and the finiteness scan pass,
    // so a rejected image leaves the storage unchanged.
    if (data == nullptr || dest == nullptr || size < (size_t) headerSize)
        return false;

    juce::MemoryInputStream in (data, size, false);

    // The image name must be NUL-terminated inside its field and equal the
    // requested name plus the suffix, byte for byte.
    char imageName[nameFieldSize];
    in.read (imageName, nameFieldSize);
    const auto* nul = static_cast<const char*> (std::memchr (imageName, 0, nameFieldSize));
    const juce::String expected = name + "Output.dat";
    const auto expectedBytes = expected.getNumBytesAsUTF8();

    if (nul == nullptr
        || (size_t) (nul - imageName) != expectedBytes
        || std::memcmp (imageName, expected.toRawUTF8(), expectedBytes) != 0)
        return false;

    in.readInt(); // 1, not used
    const float marker = in.readFloat();

    if (! (marker == 0.0f))
        return false;

    const int points = in.readInt();
    in.readInt(); // 1, not used
    const int count = in.readInt();
    const float minInput = in.readFloat();
    const float maxInput = in.readFloat();

    // Beyond the format's own checks, refuse anything whose lookups could
    // read outside the storage or produce non-finite values.
    if (points < 2 || count < 1 || count > capacity)
        return false;

    // Widened to 64 bits so points * points cannot overflow; 33 points in two dimensions need
    // count 1089.
    const auto expectedCount = dimensions == 2 ? (juce::int64) points * points : (juce::int64) points;

    if ((juce::int64) count != expectedCount)
        return false;

    if (! std::isfinite (minInput) || ! std::isfinite (maxInput) || ! (maxInput > minInput))
        return false;

    const float newRange = maxInput - minInput;
    const float newScale = (float) (points - 1) / newRange;

    // Two finite bounds can still give an infinite difference, e.g. -3e38 to 3e38. Example: 5
    // points over -2..2 give scale 4 / 4 = 1.
    if (! std::isfinite (newRange) || ! std::isfinite (newScale))
        return false;

    if (size < (size_t) headerSize + (size_t) count * 4)
        return false;

    in.setPosition (headerSize);

    // This pass only checks values; the stream is rewound for the copy.
    for (int i = 0; i < count; ++i)
        if (! std::isfinite (in.readFloat()))
            return false;

    numPoints = points;
    tableLength = count;
    minValue = minInput;
    maxValue = maxInput;
    lastIndex = points - 1;
    range = newRange;
    halfRange = 0.5f * newRange;
    scale = newScale;

    in.setPosition (headerSize);

    for (int i = 0; i < count; ++i)
        dest[i] = in.readFloat();

    return true;
}
