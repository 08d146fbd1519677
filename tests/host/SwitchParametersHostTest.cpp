#include "../support/TestSupport.h"
#include "HostFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// What a host learns about the six parameters through each built format, and
// that every value it can set comes back from a saved project. The three
// switches are stepped, so a host offers only the values that the plug-in's
// state keeps (on/off, and the three models).

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

const char* const names[] = {"onBypass", "compressorType", "linkOn", "compressor", "release", "level"};

struct Declared
{
    const char* name;
    std::vector<const char*> stepTexts; // empty for a continuous parameter
    bool onOff;
};

const Declared declared[] = {
    {"onBypass", {"Off", "On"}, true},
    {"compressorType", {"VCA", "FET", "Opto"}, false},
    {"linkOn", {"Off", "On"}, true},
    {"compressor", {}, false},
    {"release", {}, false},
    {"level", {}, false},
};

class SwitchesInHost : public ::testing::TestWithParam<HostFixture::Format>
{
protected:
    std::unique_ptr<juce::AudioPluginInstance> loadPrepared()
    {
        return HostFixture::loadPrepared (GetParam().load, sampleRate, blockSize);
    }

    /** Saves the plug-in's state and restores it into a new instance, as a
        host reopening the project does; `saved` receives the state. */
    std::unique_ptr<juce::AudioPluginInstance> reopened (juce::AudioPluginInstance& plugin, juce::MemoryBlock& saved)
    {
        plugin.getStateInformation (saved);

        auto copy = loadPrepared();
        if (copy != nullptr)
        {
            copy->setStateInformation (saved.getData(), (int) saved.getSize());
            HostFixture::deliverChanges (*copy, blockSize);
        }
        return copy;
    }

    bool isLv2() const { return juce::String (GetParam().name) == "LV2"; }
};
} // namespace

TEST_P (SwitchesInHost, SwitchesAreSteppedWithTheirTextsAndTheRestIsContinuous)
{
    auto plugin = loadPrepared();
    ASSERT_NE (plugin, nullptr);

    for (const auto& expected : declared)
    {
        SCOPED_TRACE (expected.name);
        auto* parameter = HostFixture::findParameter (*plugin, expected.name);
        ASSERT_NE (parameter, nullptr);

        const int steps = (int) expected.stepTexts.size();
        EXPECT_EQ (parameter->isDiscrete(), steps > 0);
        EXPECT_EQ (parameter->getNumSteps(), steps > 0 ? steps : juce::AudioProcessor::getDefaultNumParameterSteps());

        // Only the LV2 description can say "on/off switch"; the VST3 host
        // interface has no such flag.
        if (isLv2())
        {
            EXPECT_EQ (parameter->isBoolean(), expected.onOff);
        }

        const auto stepValue = [steps] (int i)
        { return (float) i / (float) (steps - 1); };

        for (int current = 0; current < steps; ++current)
        {
            parameter->setValueNotifyingHost (stepValue (current));
            HostFixture::deliverChanges (*plugin, blockSize);

            // The step that the host has set shows the plug-in's own text...
            EXPECT_EQ (parameter->getCurrentValueAsText(), juce::String (expected.stepTexts[(size_t) current])) << "step " << current;

            // ...and so does every other step when a host lists them by
            // asking each one's text (the VST3 host asks the plug-in for the
            // text of a value that need not be its current one).
            for (int i = 0; i < steps; ++i)
                EXPECT_EQ (parameter->getText (stepValue (i), 64), juce::String (expected.stepTexts[(size_t) i]))
                    << "step " << i << " asked while step " << current << " is set";

            // Asking does not move the parameter.
            EXPECT_EQ (parameter->getValue(), stepValue (current));
        }
    }

    // A VST3 host may ask the text of a value between steps (an automation
    // lane's point): it shows what the plug-in makes of that value. An LV2
    // host labels such a value itself from the listed steps.
    if (! isLv2())
    {
        const struct
        {
            const char* name;
            float value;
            const char* text;
        } between[] = {
            {"onBypass", 0.42f, "On"},
            {"onBypass", 0.0001f, "On"},
            {"linkOn", 0.7f, "On"},
            {"compressorType", 0.3f, "FET"},
            {"compressorType", 0.5001f, "Opto"},
            {"compressor", 0.123f, "1.23"},
        };

        for (const auto& row : between)
            EXPECT_EQ (HostFixture::findParameter (*plugin, row.name)->getText (row.value, 64), juce::String (row.text)) << row.name << " at " << row.value;
    }

    plugin->releaseResources();
}

TEST_P (SwitchesInHost, EveryStepAndExactContinuousValuesComeBackFromASavedProject)
{
    // Between them the rows set every step of each switch; the continuous
    // values lie on the five-decimal grid that the state keeps, so they must
    // come back bit for bit.
    const float rows[][6] = {
        {0.0f, 0.0f, 1.0f, 0.31f, 0.125f, 0.9f},
        {1.0f, 0.5f, 0.0f, 0.73001f, 0.0f, 1.0f},
        {0.0f, 1.0f, 1.0f, 0.99999f, 0.5f, 0.00001f},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE ("row starting " + juce::String (row[0]) + ", " + juce::String (row[1]) + ", " + juce::String (row[2]));
        auto first = loadPrepared();
        ASSERT_NE (first, nullptr);

        for (int i = 0; i < 6; ++i)
        {
            auto* parameter = HostFixture::findParameter (*first, names[i]);
            ASSERT_NE (parameter, nullptr) << names[i];
            parameter->setValueNotifyingHost (row[i]);
        }
        HostFixture::deliverChanges (*first, blockSize);

        juce::MemoryBlock saved;
        auto second = reopened (*first, saved);
        ASSERT_NE (second, nullptr);

        for (int i = 0; i < 6; ++i)
            EXPECT_EQ (HostFixture::findParameter (*second, names[i])->getValue(), row[i]) << names[i];

        // Saving the restored project again gives the same bytes.
        juce::MemoryBlock savedAgain;
        second->getStateInformation (savedAgain);
        EXPECT_TRUE (savedAgain == saved) << "the restored state saves differently";

        first->releaseResources();
        second->releaseResources();
    }
}

TEST_P (SwitchesInHost, AnyValuesReadTheSameBeforeASaveAndAfterTheRestore)
{
    // Validators and some hosts ignore the declared steps and set any value:
    // a switch then reads back the value it acts as, and so does the restored
    // project. The continuous values come back on the state's five-decimal grid.
    juce::Random random (2405);

    for (int trial = 0; trial < 6; ++trial)
    {
        auto first = loadPrepared();
        ASSERT_NE (first, nullptr);

        float set[6];
        for (int i = 0; i < 6; ++i)
        {
            set[i] = random.nextFloat();
            HostFixture::findParameter (*first, names[i])->setValueNotifyingHost (set[i]);
        }
        HostFixture::deliverChanges (*first, blockSize);
        // The plug-in tells the host of a switch's kept value from its timer.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (150);

        float before[6];
        for (int i = 0; i < 6; ++i)
            before[i] = HostFixture::findParameter (*first, names[i])->getValue();

        juce::MemoryBlock saved;
        auto second = reopened (*first, saved);
        ASSERT_NE (second, nullptr);
        TestSupport::waitUntil ([&]
                                {
                                    for (int i = 0; i < 6; ++i)
                                        if (std::abs (HostFixture::findParameter (*second, names[i])->getValue() - before[i]) > 0.5e-5f + 1e-7f)
                                            return false;
                                    return true; });

        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (HostFixture::findParameter (*second, names[i])->getValue(), before[i])
                << names[i] << " set to " << set[i] << " in trial " << trial;

        for (int i = 3; i < 6; ++i)
            EXPECT_NEAR (HostFixture::findParameter (*second, names[i])->getValue(), before[i], 0.5e-5f + 1e-7f)
                << names[i] << " set to " << set[i] << " in trial " << trial;

        first->releaseResources();
        second->releaseResources();
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, SwitchesInHost, ::testing::ValuesIn (HostFixture::formats), [] (const auto& info)
                          { return std::string (info.param.name); });

namespace
{
juce::String bundleFile (const char* name)
{
    return HostFixture::bundleFromEnvironment ("RM4812_LV2", RM4812_LV2_BUNDLE).getChildFile (name).loadFileAsString();
}
} // namespace

// LV2 hosts file plug-ins by the class that the bundle's description names.
TEST (SwitchesInLv2Description, NamesTheCompressorClass)
{
    const auto manifest = bundleFile ("manifest.ttl");
    const auto dsp = bundleFile ("dsp.ttl");
    ASSERT_TRUE (manifest.isNotEmpty() && dsp.isNotEmpty()) << "the built bundle has no description";

    // The manifest keeps lv2:Plugin: hosts find plug-ins by it.
    const juce::String subject = "<" RM4812_LV2_URI ">\n";
    EXPECT_TRUE (manifest.contains (subject + "\ta lv2:Plugin, lv2:CompressorPlugin ;\n"));
    EXPECT_TRUE (dsp.contains ("\ta lv2:Plugin, lv2:CompressorPlugin, doap:Project ;\n"));
}

// Validators set random values on every parameter and read them back at once,
// from the host's own copy: the host must hold the value the plug-in keeps
// from the moment it is set, or what it read disagrees with the saved project
// that is restored later.
TEST (SwitchesInVst3Host, ValuesReadBackAtOnceAreWhatARestoredProjectHolds)
{
    auto plugin = HostFixture::loadPrepared (HostFixture::loadVst3, sampleRate, blockSize);
    ASSERT_NE (plugin, nullptr);
    juce::AudioProcessorParameter* parameters[6];
    for (int i = 0; i < 6; ++i)
    {
        parameters[i] = HostFixture::findParameter (*plugin, names[i]);
        ASSERT_NE (parameters[i], nullptr) << names[i];
    }

    for (const juce::int64 seed : {1, 7, 2405, 90210})
    {
        juce::Random random (seed);
        float read[6];
        for (int i = 0; i < 6; ++i)
        {
            parameters[i]->setValue (random.nextFloat());
            read[i] = parameters[i]->getValue();
        }

        juce::MemoryBlock saved;
        plugin->getStateInformation (saved);

        for (auto* parameter : parameters)
            parameter->setValue (random.nextFloat());
        plugin->setStateInformation (saved.getData(), (int) saved.getSize());

        for (int i = 0; i < 6; ++i)
        {
            if (i < 3)
                EXPECT_EQ (parameters[i]->getValue(), read[i]) << names[i] << ", seed " << seed;
            else
                EXPECT_NEAR (parameters[i]->getValue(), read[i], 0.5e-5f + 1e-7f) << names[i] << ", seed " << seed;
        }
    }

    plugin->releaseResources();
}
