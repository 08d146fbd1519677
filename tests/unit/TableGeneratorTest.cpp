/*
 * Tests the table generator in three ways. writeAllTables writes every table into a new temporary
 * folder, and the output must match the committed images byte for byte. makeTableImage's header
 * layout is read back field by field. The transistor-stage tables are compared with reference
 * points, the forward-active equations and the shape of the saturation region.
 */
#include "tools/tablegen/TableGenerator.h"
#include "tools/tablegen/TableImageWriter.h"
#include "tools/tablegen/TransistorTables.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

TEST (TableGenerator, RegeneratesTheCommittedImagesByteForByte)
{
    // A new, unused folder name, so leftovers from earlier runs cannot be mistaken for fresh
    // output.
    const auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("rm4812-tables", "");
    ASSERT_TRUE (dir.createDirectory());

    std::string error;
    ASSERT_TRUE (tablegen::writeAllTables (dir.getFullPathName().toStdString(), error)) << error;

    const auto committed = juce::File (RM4812_SOURCE_DIR).getChildFile ("resources/tables");

    for (const char* name : {"TransistorBOutput.dat", "TransistorCOutput.dat", "TABBDOutput.dat"})
    {
        juce::MemoryBlock fresh, stored;
        ASSERT_TRUE (dir.getChildFile (name).loadFileAsData (fresh)) << name;
        ASSERT_TRUE (committed.getChildFile (name).loadFileAsData (stored)) << name;
        EXPECT_EQ (fresh.getSize(), stored.getSize()) << name;
        // Any change to the generator or its constants must come with regenerated resources.
        EXPECT_TRUE (fresh == stored) << name << " differs from the committed image: rerun tablegen";
    }

    dir.deleteRecursively();
}

TEST (TableGenerator, ImageLayout)
{
    const auto image = tablegen::makeTableImage ("Ab", 2, -9.0f, 9.0f, {1.5f, -2.0f});
    // A 164-byte header (a 128-byte name field plus nine 4-byte fields) followed by the two 4-byte
    // floats.
    ASSERT_EQ (image.size(), 164u + 8u);

    // JUCE's readInt and readFloat read little-endian values, in the order the image writes them.
    juce::MemoryInputStream in (image.data(), image.size(), false);
    char name[128];
    in.read (name, 128);
    EXPECT_STREQ (name, "AbOutput.dat");
    // "AbOutput.dat" is 12 characters; STREQ covers the terminator at index 12, and every byte
    // after it must be zero too.
    EXPECT_TRUE (std::all_of (name + 13, name + 128, [] (char c)
                              { return c == 0; }));

    EXPECT_EQ (in.readInt(), 1);
    EXPECT_EQ (in.readFloat(), 0.0f);
    EXPECT_EQ (in.readInt(), 2);
    EXPECT_EQ (in.readInt(), 1);
    EXPECT_EQ (in.readInt(), 2);
    EXPECT_EQ (in.readFloat(), -9.0f);
    EXPECT_EQ (in.readFloat(), 9.0f);
    EXPECT_EQ (in.readFloat(), 0.0f);
    EXPECT_EQ (in.readFloat(), 0.0f);
    EXPECT_EQ (in.readFloat(), 1.5f);
    EXPECT_EQ (in.readFloat(), -2.0f);
}

TEST (TransistorTables, MatchTheMeasuredStage)
{
    const tablegen::TransistorStage stage;
    const auto t = tablegen::computeTransistorTables (stage);
    const auto& b = t.collector;
    const auto& c = t.emitter;
    // Both tables must have this many points, one per grid input.
    constexpr int n = tablegen::transistorPoints;
    ASSERT_EQ ((int) b.size(), n);
    ASSERT_EQ ((int) c.size(), n);

    const auto input = [] (int i)
    { return tablegen::gridInput (i, n, -9.0, 9.0); };
    const auto index = [] (double v)
    { return (int) std::lround ((v + 9.0) / 0.0087890625); };

    // Reference curves: (input, collector, emitter).
    const struct
    {
        double v, collector, emitter;
    } rows[] = {
        {-9.0, 9.0, -1.80666669e-12},
        {0.0, 9.0, 5.42e-10},
        {0.3164, 8.9998312, 0.000169449559},
        {0.4219, 8.99171448, 0.00831292104},
        {0.6680, 8.82275963, 0.177831039},
        {1.5469, 7.9901309, 1.01323521},
        {3.3047, 6.26300192, 2.74612117},
        {4.6230, 4.95873308, 4.05473757},
        {5.0537, 4.55508327, 4.4815464},
        {5.9414, 5.3344574, 5.32831192},
        {7.6992, 7.06363201, 7.06086159},
        {9.0, 8.35393238, 8.35174656},
    };

    for (const auto& r : rows)
    {
        const int i = index (r.v);
        // Off saturation the stage is exactly determined; in saturation the
        // fitted reverse junction reproduces the measurements to a fraction of a millivolt.
        const double tolerance = r.v < 4.6 ? 1.5e-6 : 5e-4;
        EXPECT_NEAR (b[(size_t) i], r.collector, tolerance) << "collector at " << r.v;
        EXPECT_NEAR (c[(size_t) i], r.emitter, tolerance) << "emitter at " << r.v;
    }

    // The bottom end and the middle are exactly the reference values.
    EXPECT_EQ (b.front(), 9.0f);
    EXPECT_EQ (c.front(), -1.80666669e-12f);
    EXPECT_EQ (b[n / 2], 9.0f);
    EXPECT_EQ (c[n / 2], 5.42e-10f);

    // Below saturation both follow the forward-active equations.
    const double alphaF = stage.alphaF;
    const double k = stage.saturationDrop;

    for (int i = 0; input (i) <= 4.5; ++i)
    {
        const double ve = tablegen::forwardActiveEmitter (stage, input (i));
        ASSERT_NEAR (c[(size_t) i], ve, 1.5e-6) << input (i);
        // Collector voltage equals the 9 V supply less alphaF times the emitter voltage minus the
        // saturation drop.
        ASSERT_NEAR (b[(size_t) i], 9.0 - alphaF * (ve - k), 1.5e-6) << input (i);
    }

    // The collector stays at exactly the supply up to 0.1670 V.
    const int lastAtSupply = index (0.1669921875);

    for (int i = 0; i <= lastAtSupply; ++i)
        ASSERT_EQ (b[(size_t) i], 9.0f) << input (i);

    // The first point past it must already fall below the supply.
    EXPECT_LT (b[(size_t) lastAtSupply + 1], 9.0f);

    // The stage saturates where the collector bottoms out.
    const auto lowest = std::min_element (b.begin(), b.end()) - b.begin();
    // The lowest collector value marks saturation, at the grid input 5.0537109375.
    EXPECT_EQ (input ((int) lowest), 5.0537109375);

    // The emitter never falls; it is flat below about -0.5 V; in saturation
    // the collector sits just above it.
    for (int i = 1; i < n; ++i)
        ASSERT_GE (c[(size_t) i], c[(size_t) i - 1]) << input (i);

    // Below -0.5 V the emitter stays within 2e-18 of its first value.
    for (int i = 0; input (i) < -0.5; ++i)
        ASSERT_NEAR (c[(size_t) i], c.front(), 2e-18) << input (i);

    // From 5.16 V upward the collector stays above the emitter, by less than 30 mV.
    for (int i = index (5.16); i < n; ++i)
    {
        ASSERT_GT (b[(size_t) i], c[(size_t) i]) << input (i);
        ASSERT_LT (b[(size_t) i] - c[(size_t) i], 0.03) << input (i);
    }
}
