#pragma once

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdlib>
#include <memory>
#include <ostream>
#include <utility>

/** Loads the built plug-in bundles the way a host does, through the
    framework's hosting classes. The build passes the bundle paths in; the
    environment (RM4812_VST3, RM4812_LV2) can point elsewhere. */
namespace HostFixture
{
inline juce::File bundleFromEnvironment (const char* variable, const char* builtPath)
{
    const char* path = std::getenv (variable);
    return juce::File (juce::String::fromUTF8 (path != nullptr ? path : builtPath));
}

inline std::unique_ptr<juce::AudioPluginInstance> createInstance (juce::AudioPluginFormat& format,
                                                                  const juce::String& fileOrIdentifier,
                                                                  double sampleRate,
                                                                  int blockSize,
                                                                  juce::String& error)
{
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, fileOrIdentifier);

    if (types.isEmpty())
    {
        error = "no plug-in found in " + fileOrIdentifier;
        return nullptr;
    }

    return format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);
}

/** The built VST3 bundle, loaded as a host would. */
inline std::unique_ptr<juce::AudioPluginInstance> loadVst3 (double sampleRate, int blockSize, juce::String& error)
{
    static juce::VST3PluginFormat format;
    const auto bundle = bundleFromEnvironment ("RM4812_VST3", RM4812_VST3_BUNDLE);

    if (! bundle.exists())
    {
        error = "RM4812_VST3 does not name a built bundle";
        return nullptr;
    }

    return createInstance (format, bundle.getFullPathName(), sampleRate, blockSize, error);
}

/** The LV2 host only scans its search paths: the built bundle is copied into
    ~/.lv2 below the temporary HOME that the test program set up. */
inline std::unique_ptr<juce::AudioPluginInstance> loadLv2 (double sampleRate, int blockSize, juce::String& error)
{
    const auto bundle = bundleFromEnvironment ("RM4812_LV2", RM4812_LV2_BUNDLE);

    if (! bundle.exists())
    {
        error = "RM4812_LV2 does not name a built bundle";
        return nullptr;
    }

    const auto lv2Folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".lv2");
    const auto installed = lv2Folder.getChildFile (bundle.getFileName());

    if (! installed.exists())
    {
        lv2Folder.createDirectory();
        bundle.copyDirectoryTo (installed);
    }

    static juce::LV2PluginFormat format;
    format.searchPathsForPlugins (juce::FileSearchPath (lv2Folder.getFullPathName()), true, false);
    return createInstance (format, RM4812_LV2_URI, sampleRate, blockSize, error);
}

using Loader = std::unique_ptr<juce::AudioPluginInstance> (*) (double, int, juce::String&);

/** The formats built here, for tests that run the same checks through each. */
struct Format
{
    const char* name;
    Loader load;
};

inline void PrintTo (const Format& format, std::ostream* os)
{
    *os << format.name;
}

inline const Format formats[] = {
    {"VST3", loadVst3},
    {"LV2", loadLv2},
};

/** An instance prepared to play the way a host prepares it (all buses on);
    a load failure is reported as a test failure and gives nullptr. */
inline std::unique_ptr<juce::AudioPluginInstance> loadPrepared (Loader load, double sampleRate, int blockSize)
{
    juce::String error;
    auto plugin = load (sampleRate, blockSize, error);
    EXPECT_NE (plugin, nullptr) << error;

    if (plugin != nullptr)
    {
        plugin->enableAllBuses();
        plugin->prepareToPlay (sampleRate, blockSize);
    }

    return plugin;
}

inline juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (64) == name)
            return p;
    return nullptr;
}

/** A host's parameter changes reach the plug-in's processor with the next
    processing call and its controller side when the message thread runs; both
    happen here, so the next change cannot land before this one. */
inline void deliverChanges (juce::AudioPluginInstance& plugin, int blockSize)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    buffer.clear();
    juce::MidiBuffer midi;
    plugin.processBlock (buffer, midi);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
}
/** Sets a few parameters away from their defaults and delivers the changes,
    so that a state reset to the defaults shows as a change. Fails the test
    when a parameter is missing (call it inside ASSERT_NO_FATAL_FAILURE). */
inline void setAwayFromDefaults (juce::AudioPluginInstance& plugin, int blockSize)
{
    for (const auto& [name, value] : {std::pair{"compressor", 0.77f}, {"level", 0.31f}, {"linkOn", 1.0f}})
    {
        auto* parameter = findParameter (plugin, name);
        ASSERT_NE (parameter, nullptr) << name;
        parameter->setValueNotifyingHost (value);
    }
    deliverChanges (plugin, blockSize);
}
} // namespace HostFixture
