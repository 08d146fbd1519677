/*
 * Exercises the one-dimensional NL1TableReader, the two-dimensional NL1TableReaderB and the
 * compiled readers built on them. ProbeReader serves a single table, "Probe", from an in-memory
 * image made by tablegen::makeTableImage; tests swap or damage that image between steps, and the
 * reader counts load attempts. prepare runs the sequence owners run when their rate is set: set
 * the rate, choose the table, set oversampling, calc to load and fillTableData to activate. The
 * tests cover linear interpolation with clamping at the grid ends, per-channel stereo lookups,
 * double-buffered reloads only on a rate change, the oversampling cap, zero output for unknown
 * tables, rejection of malformed images and agreement with the committed table files.
 */
#include "dsp/NL1TableReader.h"
#include "dsp/BossTransistorBTableReader.h"
#include "dsp/BossTransistorCTableReader.h"
#include "dsp/DODTABBDTableReader.h"
#include "dsp/NL1TableReaderB.h"
#include "tools/tablegen/TableImageWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace
{
using Image = std::vector<unsigned char>;

// Readers serving one table, "Probe", from an image the test can swap, and
// counting how often a load is attempted.
template <typename Base, int Dimensions>
struct ProbeReader : public Base
{
    // Read by both overrides at call time, so assigning a new image before the next calc changes
    // what the next load sees.
    Image image;
    // Incremented on every readTableFile call, including calls for another name that then fail.
    int loads = 0;

    // The two storage buffers the reader alternates between; comparing the pair shows whether
    // storage was reallocated.
    std::pair<const float*, const float*> buffers() const { return {this->storage.bufferA.get(), this->storage.bufferB.get()}; }

    // Any table other than Probe reports length 0; otherwise the length is the point count read
    // from the image.
    int getTableLength() override
    {
        if (this->getTableName() != "Probe")
            return 0;

        return NL1TableStorage::imageCount (image.data(), image.size());
    }

    // Counts the attempt first, then refuses any name but Probe, and otherwise hands the image to
    // loadImage to check it and copy it into dest.
    bool readTableFile (juce::String name, float* dest) override
    {
        ++loads;

        if (name != "Probe")
            return false;

        return this->loadImage (image.data(), image.size(), name, dest);
    }
};

using Probe1D = ProbeReader<NL1TableReader, 1>;
using Probe2D = ProbeReader<NL1TableReaderB, 2>;

// What every owner does whenever its own rate is set.
template <typename Reader>
bool prepare (Reader& reader, const juce::String& name, float rate)
{
    // The order matters: the table and the oversampling settle before calc loads, and
    // fillTableData then makes the new buffer active.
    reader.setSampleRate (rate);
    const bool found = reader.setTable (name, false);
    reader.setOversampling (0);
    reader.calc();
    reader.fillTableData();
    return found;
}

// -2..2 in four steps: inputs -2, -1, 0, 1, 2 hold 0, 1, 4, 9, 16.
Image squares (float offset = 0.0f)
{
    return tablegen::makeTableImage ("Probe", 5, -2.0f, 2.0f, {0.0f + offset, 1.0f + offset, 4.0f + offset, 9.0f + offset, 16.0f + offset});
}

// -1..1 on both axes, three points each: T(row i, column j) = 10 i + j.
Image grid3x3()
{
    std::vector<float> values;

    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            values.push_back ((float) (10 * i + j));

    return tablegen::makeTableImage ("Probe", 3, -1.0f, 1.0f, values);
}

// Writes four raw bytes in host order at a byte offset, to damage one header or value field of an
// image.
void putFloat (Image& image, size_t offset, float value)
{
    std::memcpy (image.data() + offset, &value, 4);
}

void putInt (Image& image, size_t offset, int value)
{
    std::memcpy (image.data() + offset, &value, 4);
}

// The reader overwrites the sample in place with the looked-up value.
double lookup1D (NL1TableReader& reader, double x)
{
    reader.process (x);
    return x;
}

// The result replaces a; b is only read.
double lookup2D (NL1TableReaderB& reader, double a, double b)
{
    reader.getOutput (a, b);
    return a;
}

// Reads a committed table file as raw bytes, skips the 164-byte header and reads each further 4
// bytes as a host-order float; a missing file gives an empty vector.
std::vector<float> committedValues (const std::string& tableName)
{
    std::ifstream file (std::string (RM4812_SOURCE_DIR) + "/resources/tables/" + tableName + "Output.dat", std::ios::binary);
    const std::vector<char> bytes ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());
    std::vector<float> values;

    for (size_t offset = 164; offset + 4 <= bytes.size(); offset += 4)
    {
        float v;
        std::memcpy (&v, bytes.data() + offset, 4);
        values.push_back (v);
    }

    return values;
}
} // namespace

TEST (NL1TableReader, InterpolatesAndHoldsTheEndValuesOffTheGrid)
{
    Probe1D reader;
    reader.image = squares();
    ASSERT_TRUE (prepare (reader, "Probe", 44100.0f));

    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        double input, expected;
    } cases[] = {
        {-2.0, 0.0}, // exactly the first grid point
        {-1.5, 0.5}, // interpolated in the first cell
        {0.0, 4.0},
        {0.25, 5.25},  // a quarter into the cell 4..9
        {1.75, 14.25}, // last cell
        {2.0, 16.0},   // exactly the last grid point
        {2.0001, 16.0},
        {-2.0001, 0.0},
        {1e12, 16.0}, // far off the grid: no integer overflow
        {-1e12, 0.0},
        {inf, 16.0},
        {-inf, 0.0},
    };

    // The grid runs from -2 to 2 in steps of 1: 0.25 lies a quarter into the cell from 4 to 9,
    // giving 4 + 0.25 × 5 = 5.25, and 1.75 gives 9 + 0.75 × 7 = 14.25. Inputs off the grid, even
    // infinite ones, hold the end values.
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (lookup1D (reader, c.input), c.expected) << "input " << c.input;

    // For NaN only a finite result is required, not a particular value.
    EXPECT_TRUE (std::isfinite (lookup1D (reader, std::nan (""))));
}

TEST (NL1TableReader, MonoAndStereoLookupsAgreePerChannel)
{
    BossTransistorBTableReader reader;
    ASSERT_TRUE (prepare (reader, "TransistorB", 88200.0f));

    const double inputs[] = {-12.0, -9.0, -0.3, 0.0, 0.1234, 2.5, 5.0537109375, 7.7, 9.0, 30.0};

    for (double left : inputs)
    {
        // Each left value is paired with its negation, its half and a fixed value, so the two
        // channels usually fall in different cells.
        for (double right : {-left, left * 0.5, 4.4})
        {
            double l = left, r = right;
            // The stereo call must match two mono calls exactly, channel by channel.
            reader.process (l, r);
            EXPECT_EQ (l, lookup1D (reader, left)) << left << ", " << right;
            EXPECT_EQ (r, lookup1D (reader, right)) << left << ", " << right;
        }
    }
}

TEST (NL1TableReaderB, OffGridAxisHoldsItsEndWhileTheOtherInterpolates)
{
    Probe2D reader;
    reader.image = grid3x3();
    ASSERT_TRUE (prepare (reader, "Probe", 44100.0f));

    const struct
    {
        double a, b, expected;
    } cases[] = {
        {-1.0, -1.0, 0.0}, // first grid point
        {1.0, 1.0, 22.0},  // last grid point, index N*N-1
        {0.5, -0.5, 15.5}, // interpolated on both axes
        {0.0, 0.0, 11.0},  // centre
        {5.0, 0.5, 21.5},  // row beyond the top: last row, columns interpolate
        {-5.0, -0.5, 0.5}, // row below the bottom: first row
        {0.5, 7.0, 17.0},  // column beyond: last column, rows interpolate
        {-0.5, -7.0, 5.0}, // column below: first column
        {9.0, -9.0, 20.0}, // both off the grid
        {-9.0, 9.0, 2.0},
    };

    // At (0.5, -0.5) the row coordinate is 1.5 and the column coordinate 0.5, giving 10 × 1.5 +
    // 0.5 = 15.5.
    for (const auto& c : cases)
    {
        double a = c.a, b = c.b;
        reader.getOutput (a, b);
        EXPECT_DOUBLE_EQ (a, c.expected) << "(" << c.a << ", " << c.b << ")";
        EXPECT_EQ (b, c.b) << "the second input is left unchanged";
    }

    // The stereo form is the mono form per channel pair: a1 with b1, a2 with b2.
    double a1 = 0.5, a2 = -5.0, b1 = -0.5, b2 = -0.5;
    reader.getOutput (a1, a2, b1, b2);
    EXPECT_DOUBLE_EQ (a1, 15.5);
    EXPECT_DOUBLE_EQ (a2, 0.5);
    EXPECT_EQ (b1, -0.5);
    EXPECT_EQ (b2, -0.5);

    // The sample-level calls of the two-dimensional reader leave samples alone.
    double x = 0.3, l = 0.1, r = -0.2;
    reader.process (x);
    reader.process (l, r);
    EXPECT_EQ (x, 0.3);
    EXPECT_EQ (l, 0.1);
    EXPECT_EQ (r, -0.2);
}

TEST (NL1TableReader, ReloadsOnlyWhenTheRateChangesIntoTheIdleBuffer)
{
    Probe1D reader;
    reader.image = squares();

    ASSERT_TRUE (prepare (reader, "Probe", 44100.0f));
    EXPECT_EQ (reader.loads, 1);
    EXPECT_EQ (reader.getLoadedRate(), 44100.0f);
    const float* first = reader.getActiveTable();
    ASSERT_NE (first, nullptr);
    const auto storage = reader.buffers();
    EXPECT_EQ (first, storage.second) << "the first load goes into the second buffer";

    // Same rate again, as owners do on every setSampleRate: no new storage, no load.
    EXPECT_TRUE (prepare (reader, "Probe", 44100.0f));
    EXPECT_EQ (reader.buffers(), storage);
    EXPECT_EQ (reader.loads, 1);
    EXPECT_EQ (reader.getActiveTable(), first);
    reader.calc();
    // isTableLoaded reports a load waiting for activation, and after a calc at the same rate there
    // is none.
    EXPECT_FALSE (reader.isTableLoaded());
    EXPECT_EQ (reader.loads, 1);

    // A new rate loads into the other buffer, which becomes active only in
    // fillTableData; the next one goes back to the first buffer.
    reader.image = squares (100.0f);
    reader.setSampleRate (48000.0f);
    reader.calc();
    // The load went into the idle buffer; lookups keep reading the active one until fillTableData
    // runs.
    EXPECT_TRUE (reader.isTableLoaded());
    EXPECT_EQ (reader.getActiveTable(), first);
    EXPECT_DOUBLE_EQ (lookup1D (reader, 0.0), 4.0) << "lookups keep the active data until the switch";
    reader.fillTableData();
    const float* second = reader.getActiveTable();
    EXPECT_NE (second, first);
    EXPECT_DOUBLE_EQ (lookup1D (reader, 0.0), 104.0);
    // Activation clears the pending flag.
    EXPECT_FALSE (reader.isTableLoaded());

    reader.fillTableData(); // nothing pending: no switch
    EXPECT_EQ (reader.getActiveTable(), second);

    prepare (reader, "Probe", 96000.0f);
    EXPECT_EQ (reader.getActiveTable(), first);
    // 96000 Hz is the third load, and it goes back into the first buffer, so the storage pair is
    // the same as at the start.
    EXPECT_EQ (reader.loads, 3);
    EXPECT_EQ (reader.buffers(), storage);

    // resetCoeffs drops a load that was not activated yet; the rate still
    // counts as loaded, so it is not retried at that rate.
    reader.image = squares (7.0f);
    reader.setSampleRate (44100.0f);
    reader.calc();
    EXPECT_TRUE (reader.isTableLoaded());
    // reset runs resetCoeffs, which drops the pending load before fillTableData can activate it,
    // so the offset-100 table stays active.
    reader.reset();
    reader.fillTableData();
    EXPECT_EQ (reader.getActiveTable(), first);
    EXPECT_DOUBLE_EQ (lookup1D (reader, 0.0), 104.0);
    reader.calc();
    // calc at 44100 Hz does not load again, because the dropped load still counts for that rate;
    // loads stays at 4.
    EXPECT_EQ (reader.loads, 4);
}

TEST (NL1TableReader, OversamplingFactorIsCappedAtHighRates)
{
    const struct
    {
        float rate;
        int exponent;
        float loadedRate;
    } cases[] = {
        {44100.0f, 0, 44100.0f},
        {44100.0f, 3, 352800.0f},
        {68100.0f, 3, 544800.0f}, // at the threshold: not capped
        {88200.0f, 3, 352800.0f}, // capped to 4
        {88200.0f, 1, 176400.0f},
        {136200.0f, 2, 544800.0f}, // at the second threshold: still 4
        {192000.0f, 3, 384000.0f}, // capped to 2
        {192000.0f, 0, 192000.0f},
    };

    // The loaded rate is the rate times two to the exponent, with the factor capped: 44100 Hz with
    // exponent 3 gives 8 × 44100 = 352800, 88200 Hz is limited to 4 (352800 again) and 192000 Hz
    // to 2 (384000).
    for (const auto& c : cases)
    {
        Probe2D reader;
        reader.image = grid3x3();
        reader.setSampleRate (c.rate);
        reader.setTable ("Probe", false);
        reader.setOversampling (c.exponent);
        reader.calc();
        EXPECT_EQ (reader.getLoadedRate(), c.loadedRate) << c.rate << " Hz, exponent " << c.exponent;
        EXPECT_TRUE (reader.isTableLoaded());
    }
}

TEST (NL1TableReader, UnknownTableGivesZeroEverywhere)
{
    const double inputs[] = {-100.0, -9.0, -1.0, -0.5, 0.0, 0.7, 1.0, 9.0, 100.0};

    BossTransistorBTableReader wrongName;
    EXPECT_FALSE (prepare (wrongName, "TransistorC", 44100.0f)) << "each reader serves its own table only";
    BossTransistorCTableReader empty;
    EXPECT_FALSE (prepare (empty, "", 44100.0f));
    NL1TableReader base;
    EXPECT_FALSE (prepare (base, "TransistorB", 44100.0f));

    // None of the three found a table; with none found a reader reports two points and returns 0
    // at every input, including far off any grid.
    for (NL1TableReader* reader : {(NL1TableReader*) &wrongName, (NL1TableReader*) &empty, &base})
    {
        EXPECT_FALSE (reader->isTableFound());
        EXPECT_FALSE (reader->isTableLoaded());
        EXPECT_EQ (reader->getNumPoints(), 2);

        for (double x : inputs)
            EXPECT_EQ (lookup1D (*reader, x), 0.0) << x;
    }

    DODTABBDTableReader wrong2D;
    EXPECT_FALSE (prepare (wrong2D, "TransistorB", 44100.0f));
    NL1TableReaderB base2D;
    EXPECT_FALSE (prepare (base2D, "TABBD", 44100.0f));

    for (NL1TableReaderB* reader : {(NL1TableReaderB*) &wrong2D, &base2D})
        for (double a : inputs)
            for (double b : inputs)
                EXPECT_EQ (lookup2D (*reader, a, b), 0.0) << a << ", " << b;
}

TEST (NL1TableReader, MissAfterALoadedTableFallsBackToZerosUnlessKeepingIt)
{
    Probe1D reader;
    reader.image = squares();
    ASSERT_TRUE (prepare (reader, "Probe", 44100.0f));

    // keepCurrent: the loaded table stays in use.
    EXPECT_FALSE (reader.setTable ("Other", true));
    EXPECT_DOUBLE_EQ (lookup1D (reader, 0.25), 5.25);

    // Without keepCurrent a miss replaces the loaded table with zeros, both on the grid and far
    // off it.
    EXPECT_FALSE (reader.setTable ("Other", false));
    EXPECT_EQ (lookup1D (reader, 0.25), 0.0);
    EXPECT_EQ (lookup1D (reader, 50.0), 0.0);
}

TEST (NL1TableReader, UnusableImageLeavesTheActiveTableInUse)
{
    const std::vector<std::pair<const char*, std::function<void (Image&)>>> corruptions = {
        {"wrong image name", [] (Image& im)
         { im[0] = 'Q'; }},
        {"name without suffix", [] (Image& im)
         { std::memset (im.data() + 5, 0, 10); }},
        {"name not terminated", [] (Image& im)
         { std::memset (im.data(), 'P', 128); }},
        {"non-zero marker", [] (Image& im)
         { putFloat (im, 132, 1.0f); }},
        {"tiny marker", [] (Image& im)
         { putFloat (im, 132, 1e-30f); }},
        {"NaN marker", [] (Image& im)
         { putFloat (im, 132, std::nanf ("")); }},
        {"count not N", [] (Image& im)
         { putInt (im, 144, 4); }},
        {"count beyond the storage", [] (Image& im)
         { putInt (im, 136, 7); putInt (im, 144, 7); }},
        {"single point", [] (Image& im)
         { putInt (im, 136, 1); putInt (im, 144, 1); }},
        {"empty range", [] (Image& im)
         { putFloat (im, 152, -2.0f); }},
        {"infinite maximum", [] (Image& im)
         { putFloat (im, 152, std::numeric_limits<float>::infinity()); }},
        {"NaN value", [] (Image& im)
         { putFloat (im, 164 + 8, std::nanf ("")); }},
        {"truncated values", [] (Image& im)
         { im.resize (im.size() - 1); }},
        {"truncated header", [] (Image& im)
         { im.resize (100); }},
    };

    // Each damaged image is an offset-50 table offered at a new rate while a good table is active;
    // had it loaded, lookups would have shifted by 50.
    for (const auto& [what, corrupt] : corruptions)
    {
        Probe1D reader;
        reader.image = squares();
        ASSERT_TRUE (prepare (reader, "Probe", 44100.0f));
        const float* active = reader.getActiveTable();

        Image bad = squares (50.0f);
        corrupt (bad);
        reader.image = bad;
        reader.setSampleRate (48000.0f);
        reader.calc();
        EXPECT_FALSE (reader.isTableLoaded()) << what;
        // The rate counts as loaded although the image was refused, so calc at 48000 Hz does not
        // try again.
        EXPECT_EQ (reader.getLoadedRate(), 48000.0f) << what << ": not retried at this rate";
        reader.fillTableData();

        // The previous table remains in use in full: the same buffer, 5 points, a maximum of 2 and
        // the old values.
        EXPECT_EQ (reader.getActiveTable(), active) << what;
        EXPECT_EQ (reader.getNumPoints(), 5) << what;
        EXPECT_EQ (reader.getMaxValue(), 2.0f) << what;
        EXPECT_DOUBLE_EQ (lookup1D (reader, 0.25), 5.25) << what;
        EXPECT_DOUBLE_EQ (lookup1D (reader, 3.0), 16.0) << what;
    }

    // A two-dimensional reader refuses a count that is not N * N.
    Probe2D reader2D;
    reader2D.image = grid3x3();
    ASSERT_TRUE (prepare (reader2D, "Probe", 44100.0f));
    // Nine values for nine points: a two-dimensional table of nine points per axis needs 81
    // values, so the image is refused and the 3 × 3 grid stays active.
    reader2D.image = tablegen::makeTableImage ("Probe", 9, -1.0f, 1.0f, std::vector<float> (9, 1.0f));
    prepare (reader2D, "Probe", 48000.0f);
    EXPECT_EQ (reader2D.getNumPoints(), 3);
    EXPECT_DOUBLE_EQ (lookup2D (reader2D, 0.5, -0.5), 15.5);
}

TEST (CompiledTables, ReadersServeTheCommittedImages)
{
    const struct
    {
        const char* name;
        int points;
    } oneDimensional[] = {{"TransistorB", 2049}, {"TransistorC", 2049}};

    BossTransistorBTableReader readerB;
    BossTransistorCTableReader readerC;
    NL1TableReader* readers[] = {&readerB, &readerC};

    for (int t = 0; t < 2; ++t)
    {
        auto& reader = *readers[t];
        const auto& table = oneDimensional[t];
        ASSERT_TRUE (prepare (reader, table.name, 44100.0f)) << table.name;
        EXPECT_EQ (reader.getNumPoints(), table.points) << table.name;
        EXPECT_EQ (reader.getMinValue(), -9.0f);
        EXPECT_EQ (reader.getMaxValue(), 9.0f);

        const auto values = committedValues (table.name);
        ASSERT_EQ ((int) values.size(), table.points) << table.name;

        // The ends are exact; interior grid points agree up to the rounding
        // of the single-precision scale.
        EXPECT_EQ (lookup1D (reader, -9.0), (double) values.front()) << table.name;
        EXPECT_EQ (lookup1D (reader, 9.0), (double) values.back()) << table.name;
        EXPECT_EQ (lookup1D (reader, -40.0), (double) values.front()) << table.name;
        EXPECT_EQ (lookup1D (reader, 40.0), (double) values.back()) << table.name;

        // Every seventh of the 2049 grid points, with inputs placed by tablegen::gridInput.
        for (int i = 0; i < table.points; i += 7)
        {
            const double x = tablegen::gridInput (i, table.points, -9.0, 9.0);
            EXPECT_NEAR (lookup1D (reader, x), values[(size_t) i], 1e-5) << table.name << " at " << x;
        }
    }

    DODTABBDTableReader tabbd;
    ASSERT_TRUE (prepare (tabbd, "TABBD", 44100.0f));
    // 513 points per axis, so 263169 values stored row by row, as the indexing below reads them.
    EXPECT_EQ (tabbd.getNumPoints(), 513);
    const auto values = committedValues ("TABBD");
    ASSERT_EQ (values.size(), (size_t) 513 * 513);

    EXPECT_EQ (lookup2D (tabbd, -9.0, -9.0), (double) values.front());
    EXPECT_EQ (lookup2D (tabbd, 9.0, 9.0), (double) values.back());
    // An a beyond the range holds the last row (512) and a b below it holds the first column, so
    // the value sits at 512 × 513; the next line is the mirror case, row 0 and column 512.
    EXPECT_EQ (lookup2D (tabbd, 20.0, -20.0), (double) values[512 * 513]);
    EXPECT_EQ (lookup2D (tabbd, -20.0, 20.0), (double) values[512]);

    for (int i = 0; i < 513; i += 31)
    {
        for (int j = 0; j < 513; j += 37)
        {
            const double a = tablegen::gridInput (i, 513, -9.0, 9.0);
            const double b = tablegen::gridInput (j, 513, -9.0, 9.0);
            const double expected = values[(size_t) i * 513 + (size_t) j];
            // The tolerance scales with the value, with a tiny absolute floor so that zero values
            // still compare.
            EXPECT_NEAR (lookup2D (tabbd, a, b), expected, 1e-4 * std::abs (expected) + 1e-20) << a << ", " << b;
        }
    }
}
