#include "AudioTestKit.h"

#include <gtest/gtest.h>

#include <string>

using namespace AudioTestKit;

namespace
{
const double sampleRates[] = {22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0};
const int blockSizes[] = {1, 2, 7, 31, 64, 333, 4096, 16384, 20000};

// At full level the loudest circuit (the FET amplifier, clamped at +/-9 V and
// scaled by 1.5 on the way out) can reach about +22.6 dBFS; the decimation
// filter may overshoot that a little. Anything beyond +24 dBFS is a runaway.
constexpr float peakBound = 16.0f;

struct SweepCase
{
    double sampleRate;
    int type;
};

void PrintTo (const SweepCase& c, std::ostream* os)
{
    *os << typeName (c.type) << " at " << c.sampleRate << " Hz";
}

std::string caseName (const ::testing::TestParamInfo<SweepCase>& info)
{
    return std::string (typeName (info.param.type)) + "_" + std::to_string ((int) info.param.sampleRate);
}

std::vector<SweepCase> sweepCases()
{
    std::vector<SweepCase> cases;
    for (double rate : sampleRates)
        for (int type = 0; type < numTypes; ++type)
            cases.push_back ({rate, type});
    return cases;
}

class RateAndType : public ::testing::TestWithParam<SweepCase>
{
};
} // namespace

// One test per rate and type so that ctest spreads the sweep over its workers;
// each runs every block size with the link off and on: heavy compression of
// music-like input, then silence, so that the decaying tails are checked for
// subnormals as well.
TEST_P (RateAndType, EveryBlockSizeAndLinkStaysClean)
{
    const auto [rate, type] = GetParam();

    for (int blockSize : blockSizes)
    {
        for (bool link : {false, true})
        {
            SCOPED_TRACE ("block " + std::to_string (blockSize) + (link ? ", link on" : ", link off"));

            LumidorRM4812AudioProcessor p;
            ASSERT_TRUE (setChannels (p, 2, 2));
            Settings s;
            s.compressor = 0.8f;
            s.release = 0.3f;
            s.level = 1.0f;
            s.link = link;
            setHostParameters (p, type, s);
            p.prepareToPlay (rate, blockSize);

            const int length = std::max ((int) (0.3 * rate), 3 * blockSize);
            const int loud = length / 2;
            auto io = tremoloPinkNoise (rate, length, -1.0f, (uint32_t) blockSize);
            std::fill (io.left.begin() + loud, io.left.end(), 0.0f);
            std::fill (io.right.begin() + loud, io.right.end(), 0.0f);

            renderProcessor (p, io, blockSize);

            SampleCensus census;
            census.add (io);
            EXPECT_TRUE (census.clean()) << census;
            EXPECT_LE (census.peak, peakBound) << census;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Sweep, RateAndType, ::testing::ValuesIn (sweepCases()), caseName);
