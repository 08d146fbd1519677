#include "AudioTestKit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace AudioTestKit;

// Fixed renders of each model, summarised per block (RMS and peak of every
// channel) and compared with the summaries checked in under tests/golden.
// They guard the models' sound while code is optimised or reorganised.
//
// After a deliberate change of a model's sound, regenerate them with
//     RM4812_UPDATE_GOLDEN=1 build/tests/rm4812_tests --gtest_filter='Models/GoldenRender.*'
// and say in the commit message why the sound changed.

namespace
{
constexpr int summaryBlock = 1024;
constexpr double tolerance = 1.0e-6;

struct GoldenSetting
{
    const char* name;
    float sampleRate;
    int blockSize;
    bool stereo;
    Settings settings;
    float levelLater; // "Level" moved to this half-way through (ramp), or < 0 for no change
};

const GoldenSetting goldenSettings[] = {
    {"gentle_44k", 44100.0f, 512, true, {0.3f, 0.5f, 0.5f, false}, -1.0f},
    {"heavy_linked_48k", 48000.0f, 64, true, {0.9f, 0.2f, 0.7f, true}, 0.3f},
    {"slow_mono_96k", 96000.0f, 333, false, {0.6f, 0.9f, 0.9f, false}, -1.0f},
};

/** Left: music-like noise. Right: a 220 Hz tone in quarter-second bursts, so
    that the link has different channels to couple. Then 0.4 s of silence for
    the release. */
StereoSignal goldenInput (double rate)
{
    const int loud = (int) (0.8 * rate);
    const int total = (int) (1.2 * rate);
    auto s = tremoloPinkNoise (rate, total, -1.0f, 42);

    for (int i = 0; i < total; ++i)
    {
        const bool burst = i < loud && ((int) (4.0 * i / rate)) % 2 == 0;
        s.right[(size_t) i] = burst ? 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * i / rate) : 0.0f;
        if (i >= loud)
            s.left[(size_t) i] = 0.0f;
    }
    return s;
}

using Summary = std::vector<std::vector<double>>; // per block: rms, peak for each channel

Summary summarise (const StereoSignal& s, int numChannels)
{
    Summary summary;
    for (int start = 0; start < s.size(); start += summaryBlock)
    {
        const int n = std::min (summaryBlock, s.size() - start);
        std::vector<double> row;
        for (int ch = 0; ch < numChannels; ++ch)
        {
            double sumSquares = 0.0, peak = 0.0;
            for (int i = start; i < start + n; ++i)
            {
                const double x = s.channel (ch)[i];
                sumSquares += x * x;
                peak = std::max (peak, std::abs (x));
            }
            row.push_back (std::sqrt (sumSquares / n));
            row.push_back (peak);
        }
        summary.push_back (row);
    }
    return summary;
}

juce::String describe (int type, const GoldenSetting& g)
{
    const auto& s = g.settings;
    juce::String text;
    text << typeName (type) << " model, " << juce::String ((int) g.sampleRate) << " Hz, blocks of " << g.blockSize
         << (g.stereo ? ", stereo" : ", mono") << ", compressor " << s.compressor << ", release " << s.release
         << ", level " << s.level << (s.link ? ", link on" : ", link off");
    if (g.levelLater >= 0.0f)
        text << ", level to " << g.levelLater << " half-way";
    return text;
}

juce::String formatSummary (int type, const GoldenSetting& g, const Summary& summary)
{
    juce::String text;
    text << "# " << describe (type, g) << "\n";
    text << "# per " << summaryBlock << "-sample block: RMS and peak of each channel\n";
    for (const auto& row : summary)
    {
        juce::StringArray fields;
        for (double v : row)
            fields.add (juce::String::formatted ("%.9e", v));
        text << fields.joinIntoString (" ") << "\n";
    }
    return text;
}

Summary parseSummary (const juce::String& text)
{
    Summary summary;
    for (const auto& line : juce::StringArray::fromLines (text))
    {
        if (line.startsWith ("#") || line.trim().isEmpty())
            continue;
        std::vector<double> row;
        for (const auto& field : juce::StringArray::fromTokens (line, " ", ""))
            if (field.isNotEmpty())
                row.push_back (field.getDoubleValue());
        summary.push_back (row);
    }
    return summary;
}

Summary render (int type, const GoldenSetting& g)
{
    auto model = makeModel (type);
    prepareModel (*model, type, g.sampleRate, g.blockSize, g.settings);
    auto io = goldenInput (g.sampleRate);
    const int halfWay = io.size() / 2;

    for (int pos = 0; pos < io.size(); pos += g.blockSize)
    {
        if (g.levelLater >= 0.0f && pos <= halfWay && halfWay < pos + g.blockSize)
        {
            model->setParameter (modelIndex (type, HostParameter::level), g.levelLater);
            model->calcParameter (modelIndex (type, HostParameter::level));
        }
        const int n = std::min (g.blockSize, io.size() - pos);
        if (g.stereo)
            model->process (io.left.data() + pos, io.right.data() + pos, n);
        else
            model->process (io.left.data() + pos, n);
    }
    return summarise (io, g.stereo ? 2 : 1);
}

struct GoldenCase
{
    int type;
    const GoldenSetting* setting;
};

void PrintTo (const GoldenCase& c, std::ostream* os)
{
    *os << typeName (c.type) << " " << c.setting->name;
}

std::vector<GoldenCase> goldenCases()
{
    std::vector<GoldenCase> cases;
    for (int type = 0; type < numTypes; ++type)
        for (const auto& g : goldenSettings)
            cases.push_back ({type, &g});
    return cases;
}

std::string fileStem (const GoldenCase& c)
{
    return std::string (typeName (c.type)) + "_" + c.setting->name;
}

class GoldenRender : public ::testing::TestWithParam<GoldenCase>
{
};
} // namespace

TEST_P (GoldenRender, MatchesCheckedInSummary)
{
    const auto& c = GetParam();
    const auto file = juce::File (RM4812_SOURCE_DIR).getChildFile ("tests/golden").getChildFile (fileStem (c) + ".txt");
    const auto actual = render (c.type, *c.setting);

    if (const char* update = std::getenv ("RM4812_UPDATE_GOLDEN"); update != nullptr && std::string (update) == "1")
    {
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithText (formatSummary (c.type, *c.setting, actual)));
        std::cout << "rewrote " << file.getFullPathName() << "\n";
        return;
    }

    // A missing summary is a failure, not a skip: deleting the file must not
    // switch the check off.
    ASSERT_TRUE (file.existsAsFile()) << "no summary " << file.getFullPathName()
                                      << " (write it with RM4812_UPDATE_GOLDEN=1 after a deliberate change)";

    const auto expected = parseSummary (file.loadFileAsString());
    ASSERT_EQ (expected.size(), actual.size()) << "number of blocks";

    for (size_t block = 0; block < actual.size(); ++block)
    {
        ASSERT_EQ (expected[block].size(), actual[block].size()) << "values in block " << block;
        for (size_t k = 0; k < actual[block].size(); ++k)
            ASSERT_NEAR (actual[block][k], expected[block][k], tolerance)
                << "block " << block << ", channel " << k / 2 << (k % 2 == 0 ? " RMS" : " peak")
                << " (" << describe (c.type, *c.setting) << "). If the model's sound changed on purpose, regenerate "
                << "with RM4812_UPDATE_GOLDEN=1 and say why in the commit message.";
    }
}

INSTANTIATE_TEST_SUITE_P (Models, GoldenRender, ::testing::ValuesIn (goldenCases()), [] (const auto& info)
                          { return fileStem (info.param); });

// Changes made for speed that move the arithmetic off the plainly written
// path (the VCA detector's predicted Newton start) must leave every model
// where that path puts it: outputs within 1e-6 of the output RMS and control
// values within 1e-9 relative, at every block.
namespace
{
struct PathComparison
{
    double worstOutput[2] = {0.0, 0.0}; // largest difference over the plain path's RMS, per channel
    double worstControl = 0.0;
    BossTransistorRectifier::BoundStops plainBoundStops;
};

PathComparison compareVcaStarts (const StereoSignal& input, float sampleRate, int blockSize, bool stereo, const Settings& settings)
{
    BossCompressor predicted, plain;
    plain.getRectifier().setPredictedStart (false);
    for (auto* m : {&predicted, &plain})
        prepareModel (*m, 0, sampleRate, blockSize, settings);
    const auto stopsBefore = plain.getRectifier().getBoundStops();

    auto a = input;
    auto b = input;
    PathComparison result;
    for (int pos = 0; pos < a.size(); pos += blockSize)
    {
        const int n = std::min (blockSize, a.size() - pos);
        if (stereo)
        {
            predicted.process (a.left.data() + pos, a.right.data() + pos, n);
            plain.process (b.left.data() + pos, b.right.data() + pos, n);
        }
        else
        {
            predicted.process (a.left.data() + pos, n);
            plain.process (b.left.data() + pos, n);
        }
        for (int ch = 0; ch < 2; ++ch)
            result.worstControl = std::max (result.worstControl, std::abs (predicted.getControl (ch) - plain.getControl (ch)) / plain.getControl (ch));
    }

    for (int ch = 0; ch < (stereo ? 2 : 1); ++ch)
    {
        double sumSquares = 0.0, worst = 0.0;
        for (int i = 0; i < a.size(); ++i)
        {
            sumSquares += (double) b.channel (ch)[i] * b.channel (ch)[i];
            worst = std::max (worst, (double) std::abs (a.channel (ch)[i] - b.channel (ch)[i]));
        }
        result.worstOutput[ch] = worst / std::sqrt (sumSquares / a.size());
    }
    result.plainBoundStops.node = plain.getRectifier().getBoundStops().node - stopsBefore.node;
    result.plainBoundStops.control = plain.getRectifier().getBoundStops().control - stopsBefore.control;
    return result;
}

/** Loud material in quarter-second bursts, so that the detector is hit from
    rest again and again: full-scale white noise under a slow tremolo, or a
    full-scale 100 Hz square wave; the two channels differ. */
StereoSignal loudBursts (double rate, int numSamples, bool square)
{
    StereoSignal s;
    WhiteNoise noise[2] = {WhiteNoise (11), WhiteNoise (23)};
    for (int i = 0; i < numSamples; ++i)
    {
        const double t = i / rate;
        const float gate = std::fmod (t, 0.5) < 0.25 ? 1.0f : 0.0f;
        for (int ch = 0; ch < 2; ++ch)
        {
            const double tremolo = 0.55 + 0.45 * std::sin (2.0 * juce::MathConstants<double>::pi * (0.5 + 0.2 * ch) * t);
            const float x = square ? (std::fmod (100.0 * t + 0.25 * ch, 1.0) < 0.5 ? 1.0f : -1.0f) : (float) tremolo * noise[ch].next();
            (ch == 0 ? s.left : s.right).push_back (gate * x);
        }
    }
    return s;
}
} // namespace

TEST (GoldenRenderReference, VcaPredictedStartStaysOnThePlainPath)
{
    for (const auto& g : goldenSettings)
    {
        SCOPED_TRACE (g.name);
        const auto c = compareVcaStarts (goldenInput (g.sampleRate), g.sampleRate, g.blockSize, g.stereo, g.settings);
        EXPECT_LE (c.worstOutput[0], 1e-6);
        EXPECT_LE (c.worstOutput[1], 1e-6);
        EXPECT_LE (c.worstControl, 1e-9);
    }
}

// Loud material at the strongest compression drives the detector's solves
// into their iteration bound, where the value a solve returns depends on
// where it started; the predicted start must still give the plain path's.
TEST (GoldenRenderReference, VcaSolvesStoppedByTheirBoundStayOnThePlainPath)
{
    for (bool square : {false, true})
        for (float rate : {44100.0f, 48000.0f})
            for (bool link : {false, true})
                for (float release : {0.0f, 1.0f})
                {
                    SCOPED_TRACE (testing::Message() << (square ? "100 Hz square" : "noise") << ", " << rate << " Hz, link "
                                                     << (link ? "on" : "off") << ", release " << release);
                    const Settings settings{1.0f, release, 0.5f, link};
                    const auto c = compareVcaStarts (loudBursts (rate, (int) (2.0f * rate), square), rate, 64, true, settings);
                    EXPECT_LE (c.worstOutput[0], 1e-6);
                    EXPECT_LE (c.worstOutput[1], 1e-6);
                    EXPECT_LE (c.worstControl, 1e-9);

                    // The plain path itself stops at the bound here, in both solves.
                    EXPECT_GT (c.plainBoundStops.node, 0);
                    EXPECT_GT (c.plainBoundStops.control, 0);
                }
}
